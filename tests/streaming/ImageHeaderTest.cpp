/*
 * Feeds hand-built image beginnings to ImageHeader::Read and checks the format and size it
 * reports, or that it reports none. Png() and Jpeg() produce just enough bytes to announce a size,
 * with no picture data behind them. A table pairs such bytes with the expected header, and the
 * loop compares presence first, then the fields.
 */
#include "streaming/ImageHeader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tess {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Png(uint32_t w, uint32_t h, const char* chunk = "IHDR") {
    // Built in a fixed array first: GCC 12 at -O3 misreports bounds when inserting into a fresh vector.
    uint8_t b[24] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(chunk[i]);
    int at = 16;
    // Most significant byte first: a width of 640 becomes 00 00 02 80.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b[at++] = uint8_t(v >> shift);
    return Bytes(b, b + 24);
}

// SOI, an APP0 segment to skip, fill bytes, then a start-of-frame segment.
Bytes Jpeg(uint8_t sof, uint16_t w, uint16_t h) {
    // Height comes before width. The frame segment announces 0x0011 = 17 bytes but only 8 of them
    // are here, so Read has to answer without the whole segment.
    return {0xFF,
            0xD8,
            0xFF,
            0xE0,
            0x00,
            0x04,
            0xAA,
            0xBB,
            0xFF,
            0xFF,
            sof,
            0x00,
            0x11,
            0x08,
            uint8_t(h >> 8),
            uint8_t(h),
            uint8_t(w >> 8),
            uint8_t(w),
            0x03};
}

TEST(ImageHeaderTest, ReadsTheAnnouncedSizeOrNothing) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::optional<ImageHeader> expected;
    };
    using F = ImageHeader::Format;
    Bytes cut = Png(10, 10);
    // Bytes 16 to 19 hold the width, so 20 bytes keep it and lose the height.
    cut.resize(20);
    const std::vector<Case> cases = {
        {"png", Png(640, 480), ImageHeader{F::Png, 640, 480}},
        {"huge png", Png(100000, 3), ImageHeader{F::Png, 100000, 3}},
        {"png beyond int", Png(0x80000000u, 1), std::nullopt},
        {"png of no pixels", Png(0, 5), std::nullopt},
        {"png without IHDR first", Png(4, 4, "tEXt"), std::nullopt},
        {"cut png", cut, std::nullopt},
        {"baseline jpeg", Jpeg(0xC0, 320, 200), ImageHeader{F::Jpeg, 320, 200}},
        {"progressive jpeg", Jpeg(0xC2, 7, 9000), ImageHeader{F::Jpeg, 7, 9000}},
        {"jpeg huffman table is no frame", Jpeg(0xC4, 1, 1), std::nullopt},
        {"jpeg ends before a frame", {0xFF, 0xD8, 0xFF, 0xD9}, std::nullopt},
        {"jpeg segment runs off the end", {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 0x01}, std::nullopt},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ImageHeader::Read(c.bytes);
        // A mismatch ends the test here, so c.expected holds a value whenever the field checks
        // below run.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->format, c.expected->format) << c.name;
        EXPECT_EQ(got->width, c.expected->width) << c.name;
        EXPECT_EQ(got->height, c.expected->height) << c.name;
    }
}

}  // namespace
}  // namespace tess
