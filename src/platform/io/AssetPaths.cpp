#include "platform/io/AssetPaths.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace tess {

namespace fs = std::filesystem;

fs::path AssetPaths::AssetsDir() {
    if (const char* env = std::getenv("TESS_ASSETS_DIR"); env && *env) return fs::path(env);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto found = FindAbove(exe.parent_path())) return *found;
    return fs::path("assets");
}

std::optional<fs::path> AssetPaths::FindAbove(const fs::path& dir) {
    std::error_code ec;
    for (fs::path d = dir; !d.empty(); d = d.parent_path()) {
        if (fs::is_directory(d / "assets", ec)) return d / "assets";
        if (d == d.parent_path()) break;
    }
    return std::nullopt;
}

fs::path AssetPaths::AudioDir() {
    return AssetsDir() / "audio";
}

fs::path AssetPaths::StreamingDir() {
    return AssetsDir() / "streaming";
}

}  // namespace tess
