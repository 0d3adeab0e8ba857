/*
 * Loads sprites and cycles them in a single coroutine chain. Each enable stops whatever was
 * running and starts Process, which awaits Init first if no load has completed yet. Because
 * initialized_ is set after the awaited load, an enable in the middle of a load begins that load
 * again.
 */
#include "streaming/StreamingImages.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "streaming/StreamSpriteLoader.h"

namespace tess {

void StreamingImages::OnEnable() {
    StopAllCoroutines();
    StartCoroutine(Process(), "Process");
}

Routine StreamingImages::Init() {
    Image* image = gameObject().GetComponent<Image>();
    if (!paths.empty()) Log::Info(paths.front());
    Routine load =
        StreamSpriteLoader::Load(paths, [this, image](std::vector<std::shared_ptr<Sprite>> loaded) {
            sprites = std::move(loaded);
            if (image && !sprites.empty()) image->overrideSprite = sprites.front();
        });
    co_await load;
    // Set even when no file loaded, so a later enable does not try the paths again.
    initialized_ = true;
}

Routine StreamingImages::Process() {
    Image* image = gameObject().GetComponent<Image>();
    if (!initialized_) co_await Init();
    int position = 0;
    // sprites is public and may change between frames, so it is checked before every use.
    while (!sprites.empty()) {
        position_ = position % int(sprites.size());
        if (image) image->overrideSprite = sprites[size_t(position_)];
        co_await WaitForSeconds(delay);
        if (sprites.empty()) break;
        // The size is read again after the wait: at position 4 with 3 sprites left, the next is 5
        // % 3 = 2.
        const int count = int(sprites.size());
        position = randomSprite ? engine().Rand().Range(0, count) : (position_ + 1) % count;
    }
}

}  // namespace tess
