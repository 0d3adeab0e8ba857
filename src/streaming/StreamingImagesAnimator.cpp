#include "streaming/StreamingImagesAnimator.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "streaming/StreamSpriteLoader.h"

namespace tess {

void StreamingImagesAnimator::OnEnable() {
    if (!initialized_) {
        // The running animation (if any) goes on while the new sprites load; a load already under way
        // is replaced, as its paths may be out of date.
        StopCoroutine("Init");
        StartCoroutine(Init(true), "Init");
    } else {
        StopAllCoroutines();
        StartProcess();
    }
}

void StreamingImagesAnimator::UpdateFirstFramePath(std::string path) {
    initialized_ = false;
    index_ = 0;
    WriteFirstItemPath(index_, std::move(path));
}

void StreamingImagesAnimator::UpdateNextFramePath(std::string path) {
    initialized_ = false;
    ++index_;
    WriteFirstItemPath(index_, std::move(path));
}

void StreamingImagesAnimator::WriteFirstItemPath(int frame, std::string path) {
    if (frame < 0 || size_t(frame) >= frames.size() || frames[size_t(frame)].items.empty()) {
        Log::Error("StreamingImagesAnimator " + gameObject().name + ": no frame " + std::to_string(frame) +
                   " with an item for " + path);
        return;
    }
    frames[size_t(frame)].items.front().path = std::move(path);
}

void StreamingImagesAnimator::ReInit() {
    StopAllCoroutines();
    StartCoroutine(Init(true), "Init");
}

void StreamingImagesAnimator::Restart() {
    StopAllCoroutines();
    StartProcess();
}

void StreamingImagesAnimator::StartProcess() {
    // Never two animations at once: they would fight over the same images.
    StopCoroutine("Process");
    StartCoroutine(Process(), "Process");
}

Routine StreamingImagesAnimator::Init(bool processOnStart) {
    initialized_ = false;
    // Indices, not references: frames is public and a download spans frames.
    for (size_t f = 0; f < frames.size(); ++f) {
        for (size_t i = 0; i < frames[f].items.size(); ++i) {
            frames[f].items[i].sprite.reset();  // a failed load leaves the item empty, not stale
            std::string path = frames[f].items[i].path;
            Routine load =
                StreamSpriteLoader::Load(std::move(path), [this, f, i](std::shared_ptr<Sprite> sprite) {
                    if (f < frames.size() && i < frames[f].items.size())
                        frames[f].items[i].sprite = std::move(sprite);
                });
            co_await load;
        }
    }
    initialized_ = true;
    if (processOnStart) StartProcess();
}

Routine StreamingImagesAnimator::Process() {
    size_t f = 0;
    while (!frames.empty()) {
        if (f >= frames.size()) f = 0;
        currentFrame_ = int(f);
        for (auto& item : frames[f].items)
            if (Image* view = item.view.Get()) view->overrideSprite = item.sprite;
        co_await WaitForSeconds(frames[f].duration);
        ++f;
    }
    currentFrame_ = -1;
}

}  // namespace tess
