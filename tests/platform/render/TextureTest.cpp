/*
 * Exercises textures whose pixels come from a callback that runs on first read, and how that
 * promise holds up under writing, resizing, releasing and reading from several threads. A counter
 * captured by the callback shows when and how often it ran. The version number is watched beside
 * it, because it must move when the pixels change and stand still when they are merely made or
 * remade.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/render/Texture.h"

namespace tess {
namespace {

TEST(TextureTest, ADeferredTextureMakesItsPixelsOnceWhenFirstRead) {
    int made = 0;
    auto t = Texture::CreateDeferred(2, 1, [&made] {
        ++made;
        return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    });
    EXPECT_EQ(t->Width(), 2);
    EXPECT_EQ(t->Height(), 1);
    EXPECT_FALSE(t->HasPixels());
    EXPECT_EQ(made, 0) << "handing a texture out must not make its pixels";
    // Taken before the first read, so the later comparison shows that running the callback leaves
    // the version alone.
    const uint64_t version = t->Version();

    EXPECT_EQ(t->Pixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(t->HasPixels());
    EXPECT_EQ(t->Pixels().size(), 8u);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(t->Version(), version) << "making the promised pixels is no change a backend must re-upload";

    t->MutablePixels()[0] = 9;
    EXPECT_EQ(t->Pixels()[0], 9);
    EXPECT_GT(t->Version(), version);
    EXPECT_EQ(made, 1);
}

TEST(TextureTest, ASourceOfTheWrongSizeIsPaddedOrCutToTheAnnouncedSize) {
    struct Case {
        std::vector<uint8_t> made;
        std::vector<uint8_t> expected;
    };
    // The texture is 1 by 2 with four bytes a pixel, so 8 bytes are due: an empty source gives 8
    // zeros, 3 bytes gain 5 zeros, and 20 bytes lose their last 12.
    const Case cases[] = {
        {{}, std::vector<uint8_t>(8, 0)},
        {{1, 2, 3}, {1, 2, 3, 0, 0, 0, 0, 0}},
        {std::vector<uint8_t>(20, 7), std::vector<uint8_t>(8, 7)},
    };
    for (const Case& c : cases) {
        auto t = Texture::CreateDeferred(1, 2, [made = c.made] { return made; });
        EXPECT_EQ(t->Pixels(), c.expected);
    }
}

TEST(TextureTest, ResizingADeferredTextureKeepsItsMadePixels) {
    auto t = Texture::CreateDeferred(1, 1, [] { return std::vector<uint8_t>{10, 20, 30, 40}; });
    const uint8_t fill[4] = {0, 0, 0, 255};
    // Nothing has read the pixels yet, so the resize must still bring in the source's four bytes
    // before the new column takes the fill colour.
    t->Resize(2, 1, fill);
    EXPECT_EQ(t->Pixels(), (std::vector<uint8_t>{10, 20, 30, 40, 0, 0, 0, 255}));
}

TEST(TextureTest, ThreadsReadingADeferredTextureTogetherMakeItOnce) {
    std::atomic<int> made{0};
    auto t = Texture::CreateDeferred(64, 64, [&made] {
        ++made;
        return std::vector<uint8_t>(64 * 64 * 4, 3);
    });
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            // Mismatches are only counted here, in an atomic, and judged on the main thread after
            // the joins.
            if (t->Pixels().size() != 64u * 64 * 4 || t->Pixels()[100] != 3) ++wrong;
        });
    for (auto& r : readers) r.join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

TEST(TextureTest, ReleasedPixelsOfADeferredTextureAreMadeAgainWhenRead) {
    int made = 0;
    auto t = Texture::CreateDeferred(1, 1, [&made] {
        ++made;
        return std::vector<uint8_t>{1, 2, 3, 4};
    });
    t->ReleasePixels();  // nothing made yet: nothing to release
    EXPECT_EQ(made, 0);
    EXPECT_EQ(t->Pixels()[2], 3);
    const uint64_t version = t->Version();
    t->ReleasePixels();
    EXPECT_FALSE(t->HasPixels());
    EXPECT_EQ(t->Version(), version) << "the same pixels: no re-upload";
    EXPECT_EQ(t->Pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    // One run for the first read and one for the read after the release.
    EXPECT_EQ(made, 2);

    // Changed in place, the pixels are no longer what the source makes: they stay.
    t->MutablePixels()[0] = 9;
    // Dropping the pixels here would lose the 9, since the callback can only give back 1, 2, 3, 4.
    t->ReleasePixels();
    EXPECT_TRUE(t->HasPixels());
    EXPECT_EQ(t->Pixels()[0], 9);

    // A texture made with its pixels has no source to make them again.
    auto plain = Texture::Create(1, 1, {5, 6, 7, 8});
    plain->ReleasePixels();
    EXPECT_EQ(plain->Pixels()[0], 5);
}

}  // namespace
}  // namespace tess
