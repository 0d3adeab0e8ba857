#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/ui/Sprite.h"

namespace tess {

// Sprites by name, for content that groups streamed sprites by category.
using CategoryAssets = std::unordered_map<std::string, std::shared_ptr<Sprite>>;

// Turns image files of the streamed-assets folder (AssetPaths::StreamingDir()) into sprites at run
// time. Both loads are routines that a behaviour starts or awaits; their callbacks run from inside the
// routine, on the main thread.
//
// Every sprite made is remembered under its full path without being kept alive: while some user still
// holds it, loading the same path again hands it out at once without touching the file.
//
// Paths are relative to the folder and must stay inside it: an absolute path, ".." parts that climb
// out of it or a symbolic link that leads out of it is refused like a missing file. When the folder is
// a web address (https only) the file is downloaded on a worker thread and picked up in a
// later frame; a local file is read and decoded within the step. Anything that does not give a sprite
// (missing or refused, unreadable, not a PNG or JPEG, larger than MaxImageSide, a failed download) is
// logged as an error and reported through onFailed; nothing is cached for it.
//
// Awaiting: keep the routine in a named variable (`Routine load = Load(...); co_await load;`). GCC 12
// destroys the temporaries of a co_await operand twice, which breaks callbacks that capture anything
// with a destructor.
class StreamSpriteLoader {
public:
    using LoadedCallback = std::function<void(std::shared_ptr<Sprite>)>;
    using BatchCallback = std::function<void(std::vector<std::shared_ptr<Sprite>>)>;
    using FailedCallback = std::function<void()>;

    // Bounds what a file or a hostile download can make us allocate.
    static constexpr int MaxImageSide = 4096;
    static constexpr size_t MaxFileBytes = size_t(16) * 1024 * 1024;
    static constexpr double DownloadTimeoutSeconds = 20.0;

    // Ends after exactly one callback, or after none when the load fails and onFailed is empty.
    static Routine Load(std::string path, LoadedCallback onLoaded, FailedCallback onFailed = {});
    // One load after the other, in order; onLoaded gets the sprites that loaded (failures left out).
    static Routine Load(std::vector<std::string> paths, BatchCallback onLoaded);

    // The folder, "/", then the relative path: what is read or fetched, and the cache key.
    static std::string FullPath(const std::string& path);
    // The cached sprite of a relative path while it is alive; null otherwise.
    static std::shared_ptr<Sprite> Cached(const std::string& path);
    static void ResetProcessState();
};

}  // namespace tess
