#include "platform/io/AssetPaths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace fs = std::filesystem;

namespace {

#ifdef TESS_ASSETS_FROM_BIN
constexpr const char* AssetsFromBin = TESS_ASSETS_FROM_BIN;
#else
constexpr const char* AssetsFromBin = "../share/tessaroo/assets";
#endif

fs::path Resolve() {
    if (const char* env = std::getenv("TESS_ASSETS_DIR"); env && *env) return fs::path(env);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto found = AssetPaths::ForExecutable(exe)) return *found;
    return fs::path("assets");
}

}  // namespace

namespace {
// The folder said last (loads may ask from worker threads).
struct Told {
    std::mutex mutex;
    fs::path folder;
};
Told& TheTold() {
    static Told told;
    return told;
}
// A new run says its folder again.
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] {
    Told& told = TheTold();
    std::lock_guard lock(told.mutex);
    told.folder.clear();
});
}  // namespace

fs::path AssetPaths::AssetsDir() {
    fs::path dir = Resolve();
    // Said once per folder (the folder may change with the environment in tests).
    Told& told = TheTold();
    std::lock_guard lock(told.mutex);
    if (dir != told.folder) {
        told.folder = dir;
        Log::Info("assets from " + dir.string());
    }
    return dir;
}

std::optional<fs::path> AssetPaths::ForExecutable(const fs::path& executable) {
    std::error_code ec;
    const fs::path bin = executable.parent_path();
    // Installed: <prefix>/bin/tessaroo with <prefix>/share/tessaroo/assets.
    const fs::path installed = (bin / AssetsFromBin).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
    // A build tree: the assets/ folder the build writes, above the binary.
    return FindAbove(bin);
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
