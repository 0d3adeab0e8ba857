#include "platform/io/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace tess {

namespace {

constexpr const char* kFolderName = "tessaroo";

std::optional<fs::path> AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    // The XDG base directory rules say relative values are to be ignored.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

fs::path HomeFolder() {
    if (auto home = AbsoluteEnv("HOME")) return *home;
    // Services and some sandboxes run without $HOME; the passwd entry still knows it.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    Log::Error("No home folder found; keeping player data under " + temp.string());
    return temp;
}

fs::path DefaultFolder() {
    if (auto xdg = AbsoluteEnv("XDG_DATA_HOME")) return *xdg / kFolderName;
    return HomeFolder() / ".local" / "share" / kFolderName;
}

}  // namespace

fs::path DataFolder::Resolve(std::optional<fs::path> override) {
    fs::path folder;
    if (override && !override->empty()) {
        std::error_code ec;
        // Absolute so that log lines are unambiguous and a later chdir cannot move the folder.
        folder = fs::absolute(*override, ec);
        if (ec) folder = *override;
    } else {
        folder = DefaultFolder();
    }

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        Log::Error("Cannot create data folder " + folder.string() +
                   (ec ? ": " + ec.message() : std::string()));
    return folder;
}

fs::path DataFolder::PreferencesFile(const fs::path& dataFolder) {
    return dataFolder / "preferences.db";
}

}  // namespace tess
