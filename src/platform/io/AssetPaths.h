#pragma once

#include <filesystem>
#include <optional>

namespace tess {

// Where the game's generated assets live: under the installation prefix (share/tessaroo/assets beside
// bin/), or the assets/ folder the build writes beside the binaries.
class AssetPaths {
public:
    // $TESS_ASSETS_DIR if set; otherwise ForExecutable of the running binary; otherwise ./assets.
    static std::filesystem::path AssetsDir();
    // For a binary at `executable`: the installed assets beside its bin/ folder if they are there, else
    // the first assets/ folder from the binary's folder upwards (so test programs deep in the build tree
    // find it too).
    static std::optional<std::filesystem::path> ForExecutable(const std::filesystem::path& executable);
    // <assets>/audio
    static std::filesystem::path AudioDir();
    // <assets>/streaming: raw files the game loads at run time (promotion artwork). When
    // $TESS_ASSETS_DIR is a web address this is one too.
    static std::filesystem::path StreamingDir();
    // The nearest assets/ folder in dir or one of its parents.
    static std::optional<std::filesystem::path> FindAbove(const std::filesystem::path& dir);
};

}  // namespace tess
