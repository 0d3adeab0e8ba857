#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/SmallBlockPool.h"
#include "platform/render/RenderBackend.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace tess {

// The part shared by the backends that draw through an SDL_Renderer: textures uploaded once per
// version and kept by texture id, geometry through SDL_RenderGeometry, read-back and PNG output.
class SdlRenderBackend : public RenderBackend, private Texture::Watcher {
public:
    ~SdlRenderBackend() override;

    int Width() const override;
    int Height() const override;
    void BeginFrame(Color clear) override;
    void Draw(const Texture& texture, const Vertex2D* vertices, int vertexCount, const int* indices,
              int indexCount) override;
    void SetClipRect(int x, int y, int width, int height) override;
    void ResetClipRect() override;
    bool ReadPixels(std::vector<uint8_t>& rgba) override;
    bool WritePng(const std::string& path) override;

    // What the backend asks of SDL, kept for replaying a frame with nothing but SDL calls (the benchmark's
    // floor for this renderer): every texture as last uploaded, and the geometry calls of the last frame
    // with the blend mode each was drawn with.
    struct CallLog {
        struct Image {
            int width = 0, height = 0;
            uint32_t format = 0;          // SDL_PixelFormatEnum
            bool linear = true;           // scale mode
            std::vector<uint8_t> pixels;  // rows packed, 4 bytes a texel
        };
        struct Call {
            const SDL_Texture* texture;
            bool blend;
            std::vector<Vertex2D> vertices;
            std::vector<int> indices;
        };
        std::unordered_map<const SDL_Texture*, Image> textures;
        std::vector<Call> calls;
    };
    // Starts (or with nullptr stops) logging into `log`, which must outlive the logging.
    void LogSdlCalls(CallLog* log) { log_ = log; }

    // Number of texture uploads so far (first uploads and re-uploads after a version change).
    int64_t UploadCount() const { return uploads_; }
    size_t CachedTextureCount() const { return textures_.size(); }
    // Stretched (and tinted) copies kept for quads drawn at one size frame after frame.
    size_t StretchedCopyCount() const { return prescaled_.size(); }
    SDL_Renderer* Renderer() const { return renderer_; }

protected:
    SdlRenderBackend();
    // Takes ownership of the renderer.
    void SetRenderer(SDL_Renderer* renderer);
    // Drops the uploaded textures and the renderer (derived classes call it before freeing their target).
    void ReleaseRenderer();
    // Ends the frame's bookkeeping: textures unused for a while are dropped.
    void FinishFrame();

private:
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
        bool pointFilter = false;
        bool opaque = false;   // every texel has alpha 255
        bool blending = true;  // the blend mode last set on it
        int64_t lastUsedFrame = 0;
        // Stretched copies: the draw alpha last seen, and since which frame it has held.
        uint8_t lastAlpha = 255;
        int64_t alphaSinceFrame = 0;
        // Software renderer: the modulation class `texture` is drawn with (see DrawClass), fixed at its
        // first draw, and copies of the same texels for the other classes it is drawn with, each with
        // the version it holds.
        int8_t drawClass = -1;
        SDL_Texture* byClass[8] = {};
        uint64_t byClassVersion[8] = {};
    };
    // The texture to draw `entry` with under modulation class `drawClass`. A surface blit that finds
    // its source's colour, alpha or blend flags changed since the last one maps the source again, and
    // SDL allocates a node for each new mapping; a texture drawn in one class only never remaps. So an
    // atlas drawn both plain and tinted (text and its shadow) gets a copy for each class: the same
    // blits, the same pixels, no mapping per draw. Null if the copy cannot be made.
    SDL_Texture* ForClass(Uploaded& entry, const Texture& texture, int drawClass);
    // Destroys the entry's SDL textures.
    static void Destroy(Uploaded& entry);
    Uploaded* Upload(const Texture& texture);
    // The software renderer stretches a scaled quad into a temporary surface on every draw; a quad drawn
    // at one size frame after frame (cells, tiles, the backdrop, the background) is drawn instead from a
    // copy stretched once the same way, at 1:1. False if the quad is not such a case.
    bool DrawPrescaled(const Texture& texture, const Vertex2D* vertices, const int* indices);
    // The stretched (and tinted) copy for a key, made on first use; nullptr if it cannot be made.
    struct PrescaledKey;
    Uploaded* Prescaled(const Texture& texture, const PrescaledKey& key);
    // A rectangle the software renderer would stretch by a pixel or so where the canvas meant 1:1 (a
    // glyph at a fractional position: SDL truncates the corner and the width apart), which it does in
    // a temporary surface on every draw. Drawn instead from a copy stretched once the same way, with
    // the same colour, alpha and blending: the same blit, the same pixels. False if not such a case.
    bool DrawSdlStretch(const Texture& texture, const Vertex2D* vertices, const int* indices);
    void DrawQuadsOneByOne(const Texture& texture, const Vertex2D* vertices, int vertexCount,
                           const int* indices);
    void DrawGeometry(const Texture& texture, const Vertex2D* vertices, int vertexCount, const int* indices,
                      int indexCount);
    void SetBlending(Uploaded& entry, bool blend);
    void TextureRetired(uint64_t id) override;
    // Frees the uploads not drawn lately (but `keep`, the one being uploaded), once a frame at most.
    void DropStale(uint64_t keep);
    // Frees the uploaded copies of the textures that died since the last frame.
    void DropRetired();

    struct PrescaledKey {
        uint64_t texture, version;
        int sx, sy, sw, sh, dw, dh;
        uint8_t r, g, b, a;     // the tint baked in (a = 255: alpha left to the draw)
        int8_t drawClass = -1;  // a copy for draws of one modulation class only (see ForClass), or -1
        bool operator==(const PrescaledKey&) const = default;
    };
    struct PrescaledHash {
        size_t operator()(const PrescaledKey& k) const;
    };

    // A quad whose stretch (size or tint) was not drawn in the last frames is a tween under way: a copy
    // of each of its frames would be made once and dropped, SDL surfaces and a texture each. It is
    // stretched and tinted instead, on every draw, into working room kept for that, and drawn 1:1 from
    // there (what SDL would otherwise do in a temporary surface of its own). A stretch that holds for
    // SteadyFrames frames gets its copy. The last few such stretches are remembered, in a fixed table.
    static constexpr int64_t SteadyFrames = 10;
    struct RecentStretch {
        PrescaledKey key{};
        int64_t firstFrame = -1, lastFrame = -1;
    };
    bool Steady(const PrescaledKey& key);
    // Draws the key's stretch (its tint and `alpha` baked in) at (dx, dy); false if it cannot.
    bool DrawStretchedNow(const Texture& texture, const PrescaledKey& key, uint8_t alpha, int dx, int dy,
                          const Vertex2D* original, const int* indices);
    bool GrowStretchRoom(int sw, int sh, int dw, int dh);
    std::array<RecentStretch, 32> recent_{};
    SDL_Surface* stretchFrom_ = nullptr;  // the source texels, converted
    SDL_Surface* stretchTo_ = nullptr;    // stretched and tinted
    SDL_Texture* stretchTexture_ = nullptr;

    void LogUpload(const SDL_Texture* texture, int width, int height, uint32_t format, const void* pixels,
                   int pitch, bool linear);
    void LogDraw(const SDL_Texture* texture, bool blend, const void* vertices, int vertexCount,
                 const int* indices, int indexCount);

    SDL_Renderer* renderer_ = nullptr;
    CallLog* log_ = nullptr;
    // Entries come and go while frames are drawn (a new picture, a stretch that settles): their nodes
    // live in the small-block pool, and the buckets are sized once for more than a screen's worth.
    static constexpr size_t ExpectedEntries = 1024;
    std::unordered_map<uint64_t, Uploaded, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       PoolAllocator<std::pair<const uint64_t, Uploaded>>>
        textures_;
    std::unordered_map<PrescaledKey, Uploaded, PrescaledHash, std::equal_to<PrescaledKey>,
                       PoolAllocator<std::pair<const PrescaledKey, Uploaded>>>
        prescaled_;
    bool software_ = false;
    // Pixels go up as they are (RGBA) where the renderer takes that format natively; the software
    // renderer gets ARGB, its own format, so its blits need no conversion.
    bool uploadRgba_ = false;
    std::vector<uint8_t> scratch_;  // ARGB conversion buffer, kept between uploads
    std::mutex retiredMutex_;
    std::vector<uint64_t> retired_, retiredNow_;
    // The clip rectangle last set, in target pixels (clipped_ false: none).
    bool clipped_ = false;
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
    int64_t frame_ = 0;
    int64_t staleSweptFrame_ = -1;
    int64_t uploads_ = 0;
};

}  // namespace tess
