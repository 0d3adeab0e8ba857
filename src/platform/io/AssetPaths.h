#pragma once

#include <filesystem>
#include <optional>

namespace tess {

// Where the game's generated assets live: the assets/ folder the build writes beside the binaries.
class AssetPaths {
public:
    // $TESS_ASSETS_DIR if set; otherwise the first assets/ folder found from the running binary's folder
    // upwards (so test programs deep in the build tree find it too); otherwise ./assets.
    static std::filesystem::path AssetsDir();
    // <assets>/audio
    static std::filesystem::path AudioDir();
    // <assets>/streaming: raw files the game loads at run time (promotion artwork). When
    // $TESS_ASSETS_DIR is a web address this is one too.
    static std::filesystem::path StreamingDir();
    // The nearest assets/ folder in dir or one of its parents.
    static std::optional<std::filesystem::path> FindAbove(const std::filesystem::path& dir);
};

}  // namespace tess
