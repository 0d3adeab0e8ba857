#pragma once

#include <filesystem>
#include <optional>

namespace tess {

// Where the player's own files (preferences, saves) live.
class DataFolder {
public:
    // The override (from --data-dir) if given, else $XDG_DATA_HOME/tessaroo, else
    // $HOME/.local/share/tessaroo. The folder is created if missing; a failure is logged and the path is
    // still returned, so callers carry on (the preferences store then falls back to memory).
    static std::filesystem::path Resolve(std::optional<std::filesystem::path> override);

    // <data folder>/preferences.db
    static std::filesystem::path PreferencesFile(const std::filesystem::path& dataFolder);
};

}  // namespace tess
