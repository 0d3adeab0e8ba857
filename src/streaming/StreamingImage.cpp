/*
 * Start runs Init, which loads path and sets the override sprite in the loader's callback;
 * initialized_ is set there too, and stays false after a failure.
 */
#include "streaming/StreamingImage.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "streaming/StreamSpriteLoader.h"

namespace tess {

void StreamingImage::Start() {
    if (!initialized_) StartCoroutine(Init(), "Init");
}

Routine StreamingImage::Init() {
    Routine load = StreamSpriteLoader::Load(path, [this](std::shared_ptr<Sprite> sprite) {
        if (auto* image = gameObject().GetComponent<Image>()) image->overrideSprite = std::move(sprite);
        initialized_ = true;
    });
    co_await load;
}

}  // namespace tess
