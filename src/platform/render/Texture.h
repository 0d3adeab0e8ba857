#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tess {

// Pixels in CPU memory (RGBA, 8 bits each, rows top to bottom). Render backends upload a texture when
// they first draw it and again whenever its version changes (a growing glyph atlas, say). Texture
// coordinates follow the rows: (0, 0) is the top left pixel, v grows downwards.
//
// A deferred texture knows its size up front and makes its pixels the first time anyone asks for them:
// a run that never draws (headless, the none backend) never pays for generating or decoding them.
class Texture {
public:
    // Makes the pixels of a deferred texture: width x height x 4 bytes (anything else is padded or cut).
    using PixelSource = std::function<std::vector<uint8_t>()>;

    Texture(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 4, 0) {}
    Texture(int width, int height, std::vector<uint8_t> rgba)
        : width_(width), height_(height), pixels_(std::move(rgba)) {}

    static std::shared_ptr<Texture> Create(int width, int height, std::vector<uint8_t> rgba) {
        return std::make_shared<Texture>(width, height, std::move(rgba));
    }
    static std::shared_ptr<Texture> CreateDeferred(int width, int height, PixelSource source);
    // Pixels there from the start that the source makes again once given back (ReleasePixels).
    static std::shared_ptr<Texture> CreateRemakeable(int width, int height, std::vector<uint8_t> rgba,
                                                     PixelSource source);
    // A 1 x 1 white texture: untextured graphics draw with it so everything batches the same way.
    static const std::shared_ptr<Texture>& White();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Told the id of every texture that goes away, on whatever thread it dies: a backend drops its
    // uploaded copy then instead of holding it until it would be evicted as unused.
    class Watcher {
    public:
        virtual void TextureRetired(uint64_t id) = 0;

    protected:
        ~Watcher() = default;
    };
    static void AddWatcher(Watcher* watcher);
    static void RemoveWatcher(Watcher* watcher);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const {
        if (pending_.load(std::memory_order_acquire)) Materialize();
        return pixels_;
    }
    std::vector<uint8_t>& MutablePixels() {
        if (pending_.load(std::memory_order_acquire)) Materialize();
        ForgetSource();
        ++version_;
        return pixels_;
    }
    // A deferred texture whose pixels are still those its source makes can hand its CPU copy back once
    // a backend holds them (a GPU upload): they are made again if anyone reads them later. Textures
    // changed in place, or made with pixels, keep theirs. Main thread only.
    void ReleasePixels() const;
    // False for a deferred texture whose pixels nobody has asked for yet.
    bool HasPixels() const;
    // Changes the size, keeping the old pixels at the top left and filling the rest with one RGBA value
    // (a glyph atlas grows this way); bumps the version.
    void Resize(int width, int height, const uint8_t fill[4]);
    uint64_t Id() const { return id_; }
    uint64_t Version() const { return version_; }
    void Touch() { ++version_; }
    // Nearest-neighbour sampling instead of linear (pixel art); linear by default.
    bool pointFilter = false;

private:
    struct DeferredTag {};
    void Materialize() const;
    void ForgetSource();

public:
    Texture(DeferredTag, int width, int height, PixelSource source)
        : width_(width), height_(height), source_(std::move(source)), pending_(true) {}
    Texture(DeferredTag, int width, int height, std::vector<uint8_t> rgba, PixelSource source)
        : width_(width), height_(height), pixels_(std::move(rgba)), source_(std::move(source)) {
        pixels_.resize(size_t(width) * height * 4, 0);
    }

private:
    static uint64_t NextId();
    int width_, height_;
    mutable std::vector<uint8_t> pixels_;
    // The deferred pixels' maker, kept while the pixels are what it makes (so they can be made again).
    mutable PixelSource source_;
    mutable std::mutex sourceMutex_;
    mutable std::atomic<bool> pending_{false};
    uint64_t id_ = NextId();
    uint64_t version_ = 1;
};

}  // namespace tess
