/*
 * Holds CPU pixels that may be made late, given back and made again, and tells registered watchers
 * when a texture dies. The pending_ flag says whether pixels_ still has to be filled: readers
 * check it first, and Materialize fills the pixels under sourceMutex_. Changing the size drops the
 * source, since its output would no longer match. The watcher list is shared by all textures under
 * a mutex of its own.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tess {

namespace {
struct Watchers {
    std::mutex mutex;
    std::vector<Texture::Watcher*> list;
};
Watchers& TheWatchers() {
    static Watchers* watchers = new Watchers;  // never destroyed: textures die during static teardown too
    return *watchers;
}
}  // namespace

void Texture::AddWatcher(Watcher* watcher) {
    Watchers& w = TheWatchers();
    std::lock_guard lock(w.mutex);
    w.list.push_back(watcher);
}

void Texture::RemoveWatcher(Watcher* watcher) {
    Watchers& w = TheWatchers();
    std::lock_guard lock(w.mutex);
    std::erase(w.list, watcher);
}

Texture::~Texture() {
    Watchers& w = TheWatchers();
    std::lock_guard lock(w.mutex);
    // Watchers are called with the list mutex held, so TextureRetired must not add or remove a
    // watcher, which would deadlock. In return, once RemoveWatcher returns, no call into that
    // watcher is still running.
    for (Watcher* watcher : w.list) watcher->TextureRetired(id_);
}

uint64_t Texture::NextId() {
    // Art is made on a worker thread while the window opens: ids must stay unique across threads.
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough: the atomic add alone makes ids unique, and no other data is
    // published through it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Texture> Texture::CreateDeferred(int width, int height, PixelSource source) {
    if (!source) return std::make_shared<Texture>(width, height);
    return std::make_shared<Texture>(DeferredTag{}, width, height, std::move(source));
}

std::shared_ptr<Texture> Texture::CreateRemakeable(int width, int height, std::vector<uint8_t> rgba,
                                                   PixelSource source) {
    if (!source) return Create(width, height, std::move(rgba));
    return std::make_shared<Texture>(DeferredTag{}, width, height, std::move(rgba), std::move(source));
}

bool Texture::HasPixels() const {
    return !pending_.load(std::memory_order_acquire);
}

void Texture::Materialize() const {
    std::lock_guard lock(sourceMutex_);
    // Checked again under the lock, because another thread may have made the pixels while this one
    // waited.
    if (!pending_.load(std::memory_order_relaxed)) return;
    std::vector<uint8_t> made = source_();
    made.resize(size_t(width_) * height_ * 4, 0);
    pixels_ = std::move(made);
    // Stored last, with release order: a reader that sees false through its acquire load also sees
    // the finished pixels_.
    pending_.store(false, std::memory_order_release);
}

void Texture::ForgetSource() {
    std::lock_guard lock(sourceMutex_);
    source_ = nullptr;
}

void Texture::ReleasePixels() const {
    std::lock_guard lock(sourceMutex_);
    if (!source_ || pending_.load(std::memory_order_relaxed)) return;
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(pixels_);
    pending_.store(true, std::memory_order_release);
}

void Texture::Resize(int width, int height, const uint8_t fill[4]) {
    if (pending_.load(std::memory_order_acquire)) Materialize();
    ForgetSource();
    std::vector<uint8_t> grown(size_t(width) * height * 4);
    for (size_t i = 0; i < grown.size(); i += 4) std::copy(fill, fill + 4, grown.begin() + i);
    const int keepW = std::min(width, width_), keepH = std::min(height, height_);
    // Rows are copied one at a time because the stride changes. Growing 2 x 2 to 4 x 3 moves row 1
    // from byte 8 to byte 16.
    for (int y = 0; y < keepH; ++y)
        std::copy_n(pixels_.begin() + size_t(y) * width_ * 4, size_t(keepW) * 4,
                    grown.begin() + size_t(y) * width * 4);
    width_ = width;
    height_ = height;
    pixels_ = std::move(grown);
    ++version_;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = Create(1, 1, {255, 255, 255, 255});
    return white;
}

}  // namespace tess
