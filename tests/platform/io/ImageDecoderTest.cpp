/*
 * Saves small images with SDL_image into a temporary folder, decodes them again and compares the
 * outcome with the bytes the test started from. The fixture owns the folder and a log capture, and
 * free helpers build surfaces and read files back. Expected pixels are tightly packed RGBA rows
 * from the top down, so a padded or flipped result fails the comparison. Bad input must give an
 * empty result and an error in the captured log.
 */
#include "platform/io/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace tess {
namespace {

// RGBA rows, top to bottom: a pattern where every pixel differs, alpha included.
// clang-format off
const std::vector<uint8_t> Pattern3x2 = {
    255, 0, 0, 255,     0, 255, 0, 128,  0, 0, 255, 255,
    255, 255, 255, 0,   10, 20, 30, 40,  0, 0, 0, 255,
};
// clang-format on

SDL_Surface* SurfaceFrom(int w, int h, const std::vector<uint8_t>& rgba) {
    // Rows are copied one at a time because SDL may make the pitch larger than w * 4; one copy of
    // the whole vector would then shift the later rows. RGBA32 names the byte order in memory, so
    // the vector fits on little and big endian machines alike. rgba must hold w * h * 4 bytes.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, rgba.data() + size_t(y) * w * 4,
                    size_t(w) * 4);
    return s;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageDecoderTest : public ::testing::Test {
protected:

    fs::path SavePng(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
        SDL_Surface* s = SurfaceFrom(w, h, rgba);
        const fs::path path = dir / name;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which this
        // function cannot do, and the surface still has to be freed.
        EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        return path;
    }

    test::TempFolder folder;
    // Initialised from folder, so folder has to stay declared before it.
    const fs::path& dir = folder.Path();
    LogCapture log;
};

TEST_F(ImageDecoderTest, PngKeepsEveryPixelInRowOrder) {
    const fs::path png = SavePng("pattern.png", 3, 2, Pattern3x2);
    auto image = ImageDecoder::DecodeFile(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->rgba, Pattern3x2);

    const std::vector<uint8_t> bytes = ReadAll(png);
    auto fromMemory = ImageDecoder::DecodeMemory(bytes);
    ASSERT_TRUE(fromMemory.has_value());
    EXPECT_EQ(fromMemory->rgba, Pattern3x2);
    EXPECT_FALSE(log.ContainsError(""));
}

TEST_F(ImageDecoderTest, ImagesWithoutAlphaComeOutOpaque) {
    // 24-bit RGB rows whose pitch is padded (2 pixels = 6 bytes, rows aligned to 4).
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 24, SDL_PIXELFORMAT_RGB24);
    const uint8_t rows[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, rows[y], 6);
    const fs::path png = dir / "rgb.png";
    ASSERT_EQ(IMG_SavePNG(s, png.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    auto image = ImageDecoder::DecodeFile(png);
    ASSERT_TRUE(image.has_value());
    // Three stored bytes become four: the pixel 1, 2, 3 gains alpha 255. The two padding bytes at
    // the end of a row must not turn up before 7, 8, 9.
    EXPECT_EQ(image->rgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST_F(ImageDecoderTest, JpegDecodesTopToBottom) {
    // Red upper half, blue lower half; JPEG is lossy, so compare with a tolerance away from the edge.
    const int w = 16, h = 16;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool top = y < h / 2;
            rgba.insert(rgba.end(), {uint8_t(top ? 220 : 0), 0, uint8_t(top ? 0 : 220), 255});
        }
    SDL_Surface* s = SurfaceFrom(w, h, rgba);
    const fs::path jpg = dir / "halves.jpg";
    ASSERT_EQ(IMG_SaveJPG(s, jpg.string().c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    auto image = ImageDecoder::DecodeFile(jpg);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, w);
    ASSERT_EQ(image->height, h);
    // Finds the first byte of a pixel at four bytes each: (8, 2) gives (2 * 16 + 8) * 4 = 160. It
    // relies on the width having been checked against w.
    auto pixel = [&](int x, int y) { return &image->rgba[(size_t(y) * w + x) * 4]; };
    const uint8_t* top = pixel(8, 2);
    const uint8_t* bottom = pixel(8, 13);
    EXPECT_NEAR(top[0], 220, 30);
    EXPECT_NEAR(top[2], 0, 30);
    EXPECT_NEAR(bottom[0], 0, 30);
    EXPECT_NEAR(bottom[2], 220, 30);
    EXPECT_EQ(top[3], 255);
}

TEST_F(ImageDecoderTest, FilesThatAreNotImagesAreReported) {
    const std::vector<uint8_t> png = ReadAll(SavePng("pattern.png", 3, 2, Pattern3x2));
    std::ofstream(dir / "garbage.png") << "definitely not a picture";
    std::ofstream(dir / "empty.png").flush();
    // Half of a valid PNG still starts with the right signature, so this failure shows up later in
    // decoding than that of the garbage file.
    std::ofstream(dir / "truncated.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size() / 2));
    fs::create_directory(dir / "folder.png");

    for (const char* name : {"missing.png", "garbage.png", "empty.png", "truncated.png", "folder.png"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that an error left by the previous file cannot satisfy the
        // check.
        log.Clear();
        EXPECT_FALSE(ImageDecoder::DecodeFile(dir / name).has_value());
        EXPECT_TRUE(log.ContainsError((dir / name).string()));
    }
    log.Clear();
    EXPECT_FALSE(ImageDecoder::DecodeMemory({}).has_value());
    EXPECT_TRUE(log.ContainsError("image"));
}

TEST_F(ImageDecoderTest, TextureTakesTheImage) {
    auto image = ImageDecoder::DecodeFile(SavePng("pattern.png", 3, 2, Pattern3x2));
    ASSERT_TRUE(image.has_value());
    // The image is moved from here, so the checks below compare with the pattern and not with
    // image.
    std::shared_ptr<Texture> texture = ImageDecoder::ToTexture(std::move(*image));
    EXPECT_EQ(texture->Width(), 3);
    EXPECT_EQ(texture->Height(), 2);
    EXPECT_EQ(texture->Pixels(), Pattern3x2);
}

}  // namespace
}  // namespace tess
