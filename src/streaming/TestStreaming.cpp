/*
 * Start launches Show as a coroutine, which awaits one streamed load and handles the result in a
 * callback.
 */
#include "streaming/TestStreaming.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "streaming/StreamSpriteLoader.h"

namespace tess {

void TestStreaming::Start() {
    StartCoroutine(Show(), "Show");
}

Routine TestStreaming::Show() {
    Routine load = StreamSpriteLoader::Load(path, [this](std::shared_ptr<Sprite> sprite) {
        // An object without an Image still gets its sprite's size logged.
        if (auto* image = gameObject().GetComponent<Image>()) image->overrideSprite = sprite;
        const Vec2 size = sprite->Size();
        Log::Info("TestStreaming " + path + ": sprite " + std::to_string(int(size.x)) + " x " +
                  std::to_string(int(size.y)));
    });
    // Waiting here keeps the local routine alive until the load ends.
    co_await load;
}

}  // namespace tess
