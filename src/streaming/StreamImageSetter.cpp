/*
 * Loads the sprite at path and makes it the override sprite of img, resolving the handle only when
 * the sprite arrives.
 */
#include "streaming/StreamImageSetter.h"

#include "platform/core/Log.h"
#include "streaming/StreamSpriteLoader.h"

namespace tess {

Routine StreamImageSetter::LoadAndSet() {
    Log::Info(path);
    Routine load = StreamSpriteLoader::Load(path, [this](std::shared_ptr<Sprite> sprite) {
        if (Image* image = img.Get()) image->overrideSprite = std::move(sprite);
    });
    co_await load;
}

}  // namespace tess
