#include "streaming/StreamSpriteLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StreamingFixture.h"
#include "platform/io/AssetPaths.h"
#include "platform/io/ImageDecoder.h"

namespace fs = std::filesystem;

namespace tess::test {
namespace {

using StreamSpriteLoaderTest = StreamingFixture;

TEST_F(StreamSpriteLoaderTest, AFileBecomesAWholeTextureSpriteAndIsShared) {
    WritePng(streaming / "promo" / "a.png", 30, 20);
    Outcome first = LoadNow("promo/a.png");
    ASSERT_EQ(first.loaded, 1);
    EXPECT_EQ(first.failed, 0);
    ASSERT_TRUE(first.sprite);
    EXPECT_EQ(first.sprite->Size(), Vec2(30, 20));
    EXPECT_EQ(first.sprite->pivot(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(first.sprite->pixelsPerUnit(), 100.0f);
    ASSERT_TRUE(first.sprite->texture());
    EXPECT_EQ(first.sprite->texture()->Width(), 30);
    EXPECT_EQ(StreamSpriteLoader::Cached("promo/a.png"), first.sprite);
    EXPECT_EQ(StreamSpriteLoader::FullPath("promo/a.png"), streaming.string() + "/promo/a.png");

    // The second load is served from the cache: the file now holds garbage and is not looked at.
    WriteBytes(streaming / "promo" / "a.png", "not an image any more");
    Outcome second = LoadNow("promo/a.png");
    EXPECT_EQ(second.loaded, 1);
    EXPECT_EQ(second.sprite, first.sprite);
}

TEST_F(StreamSpriteLoaderTest, ASpriteNoLongerInUseIsReadAgain) {
    WritePng(streaming / "a.png", 8, 8);
    std::weak_ptr<Sprite> old = LoadNow("a.png").sprite;
    EXPECT_TRUE(old.expired()) << "the cache must not keep a sprite alive";
    EXPECT_FALSE(StreamSpriteLoader::Cached("a.png"));

    WritePng(streaming / "a.png", 16, 4);
    Outcome again = LoadNow("a.png");
    ASSERT_EQ(again.loaded, 1);
    EXPECT_EQ(again.sprite->Size(), Vec2(16, 4)) << "the file was read again";
    EXPECT_EQ(StreamSpriteLoader::Cached("a.png"), again.sprite);
}

TEST_F(StreamSpriteLoaderTest, AMissingFileIsLoggedAndReportedOnlyWhenAsked) {
    const std::string expected = "No file found " + streaming.string() + "/missing.png";
    Outcome with = LoadNow("missing.png", /*withFailure=*/true);
    EXPECT_EQ(with.loaded, 0);
    EXPECT_EQ(with.failed, 1);
    EXPECT_TRUE(log.ContainsError(expected));

    log.Clear();
    Outcome without = LoadNow("missing.png", /*withFailure=*/false);
    EXPECT_EQ(without.loaded, 0);
    EXPECT_TRUE(log.ContainsError(expected));
    EXPECT_FALSE(StreamSpriteLoader::Cached("missing.png"));
}

TEST_F(StreamSpriteLoaderTest, BatchesKeepOrderAndLeaveFailuresOut) {
    WritePng(streaming / "1.png", 1, 1);
    WritePng(streaming / "3.png", 3, 3);
    WriteBytes(streaming / "4.png", "garbage");

    struct Case {
        std::vector<std::string> paths;
        std::vector<float> widths;
    };
    const std::vector<Case> cases = {
        {{"1.png", "2.png", "3.png"}, {1, 3}},
        {{"3.png", "4.png", "1.png", "3.png"}, {3, 1, 3}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        int calls = 0;
        std::vector<std::shared_ptr<Sprite>> got;
        RoutineHandle handle = host->StartCoroutine(
            StreamSpriteLoader::Load(c.paths, [&](std::vector<std::shared_ptr<Sprite>> sprites) {
                ++calls;
                got = std::move(sprites);
            }));
        EXPECT_FALSE(handle.IsRunning());
        ASSERT_EQ(calls, 1);
        std::vector<float> widths;
        for (const auto& s : got) widths.push_back(s->Size().x);
        EXPECT_EQ(widths, c.widths) << ::testing::PrintToString(c.paths);
    }
}

TEST_F(StreamSpriteLoaderTest, UnusableFilesFailLikeMissingOnes) {
    WriteBytes(streaming / "text.png", "just some text, not an image");
    WritePng(root / "whole.png", 64, 64);
    WriteBytes(streaming / "cut.png", ReadBytes(root / "whole.png").substr(0, 60));  // header, no pixels
    WritePng(streaming / "wide.png", StreamSpriteLoader::MaxImageSide + 1, 1);
    fs::create_directories(streaming / "folder.png");

    for (const char* path : {"text.png", "cut.png", "wide.png", "folder.png"}) {
        log.Clear();
        Outcome out = LoadNow(path);
        EXPECT_EQ(out.loaded, 0) << path;
        EXPECT_EQ(out.failed, 1) << path;
        EXPECT_FALSE(StreamSpriteLoader::Cached(path)) << path;
        EXPECT_TRUE(log.ContainsError(streaming.string() + "/" + path)) << path;
    }
    // The limit itself is allowed.
    WritePng(streaming / "edge.png", StreamSpriteLoader::MaxImageSide, 1);
    EXPECT_EQ(LoadNow("edge.png").loaded, 1);
}

// Every case plants a real image where a careless loader would find it.
TEST_F(StreamSpriteLoaderTest, PathsThatLeaveTheFolderAreRefused) {
    WritePng(assets / "x.png", 2, 2);
    WritePng(root / "x.png", 2, 2);
    fs::create_directories(streaming / "a");
    // An absolute path, and the same file under the folder where plain joining would land.
    const fs::path outside = root / "x.png";
    WritePng(fs::path(streaming.string() + "/" + outside.string()), 2, 2);
    fs::create_symlink(assets / "x.png", streaming / "link.png");
    fs::create_directory_symlink(assets, streaming / "up");
    // Links that stay inside are fine.
    WritePng(streaming / "inside.png", 5, 5);
    fs::create_symlink(streaming / "inside.png", streaming / "alias.png");

    struct Case {
        std::string path;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {outside.string(), false}, {"../x.png", false},    {"a/../../x.png", false},
        {"./../x.png", false},     {"link.png", false},    {"up/x.png", false},
        {"a/../inside.png", true}, {"./inside.png", true}, {"alias.png", true},
    };
    for (const Case& c : cases) {
        log.Clear();
        Outcome out = LoadNow(c.path);
        EXPECT_EQ(out.loaded, c.allowed ? 1 : 0) << c.path;
        EXPECT_EQ(out.failed, c.allowed ? 0 : 1) << c.path;
        if (!c.allowed) {
            EXPECT_TRUE(log.ContainsError("No file found " + streaming.string() + "/" + c.path)) << c.path;
            EXPECT_FALSE(StreamSpriteLoader::Cached(c.path)) << c.path;
        }
    }
}

TEST_F(StreamSpriteLoaderTest, OnlyHttpsAddressesAreFetched) {
    WritePng(streaming / "x.png", 2, 2);
    // A folder given as a file://, ftp:// or plain http:// address, with a real file behind the first.
    for (const std::string& folder : {"file://" + assets.string(), std::string("ftp://127.0.0.1/assets"),
                                      std::string("http://127.0.0.1:9/assets")}) {
        SetAssetsDir(folder);
        log.Clear();
        Outcome out = LoadNow("x.png");
        EXPECT_EQ(out.loaded, 0) << folder;
        EXPECT_EQ(out.failed, 1) << folder;
        EXPECT_TRUE(log.ContainsError("No file found " + folder + "/streaming/x.png")) << folder;
        EXPECT_EQ(WebRequest::InFlight(), 0) << "nothing was fetched";
    }
    // An address smuggled into the relative part of a local folder.
    SetAssetsDir(assets.string());
    Outcome smuggled = LoadNow("file:///etc/hostname");
    EXPECT_EQ(smuggled.failed, 1);
}

// Runs that never draw take pictures at their announced size and decode them only when read.
TEST_F(StreamSpriteLoaderTest, DeferredDecodingWaitsForThePixelsAndStillRefusesWhatItCanJudgeUnread) {
    WritePng(streaming / "a.png", 30, 20, 123);
    std::vector<uint8_t> fake = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0,    0,   0,   4,   0,    0,    0,    4,    8, 6, 0, 0,  0,   0,   0,   0};
    WriteBytes(streaming / "fake.png", std::string(fake.begin(), fake.end()));
    WriteBytes(streaming / "garbage.png", "garbage");
    WritePng(streaming / "huge.png", StreamSpriteLoader::MaxImageSide + 1, 1);

    ImageDecoder::SetDeferDecoding(true);
    Outcome a = LoadNow("a.png");
    Outcome fakeOut = LoadNow("fake.png");
    Outcome garbage = LoadNow("garbage.png");
    Outcome huge = LoadNow("huge.png");
    ImageDecoder::SetDeferDecoding(false);

    ASSERT_EQ(a.loaded, 1);
    EXPECT_EQ(a.sprite->Size(), Vec2(30, 20));
    EXPECT_FALSE(a.sprite->texture()->HasPixels());
    EXPECT_EQ(a.sprite->texture()->Pixels()[0], 123);
    EXPECT_EQ(a.sprite->texture()->Pixels()[3], 255);
    // Only the header was read: the broken body comes out transparent once looked at, and is logged.
    ASSERT_EQ(fakeOut.loaded, 1);
    EXPECT_EQ(fakeOut.sprite->Size(), Vec2(4, 4));
    EXPECT_EQ(fakeOut.sprite->texture()->Pixels(), std::vector<uint8_t>(4 * 4 * 4, 0));
    // What the header already tells is refused at once, as without deferral.
    EXPECT_EQ(garbage.failed, 1);
    EXPECT_EQ(huge.failed, 1);

    // Without deferral the same picture arrives decoded.
    StreamSpriteLoader::ResetProcessState();
    Outcome eager = LoadNow("a.png");
    ASSERT_EQ(eager.loaded, 1);
    EXPECT_TRUE(eager.sprite->texture()->HasPixels());
}

// A window decodes a picture as it loads; once a GPU renderer holds it the CPU copy can go, and it is
// the same picture when read again.
TEST_F(StreamSpriteLoaderTest, ADecodedPictureCanGiveItsPixelsBackAndDecodesToTheSameAgain) {
    WritePng(streaming / "a.png", 30, 20, 77);
    Outcome out = LoadNow("a.png");
    ASSERT_EQ(out.loaded, 1);
    const Texture& texture = *out.sprite->texture();
    ASSERT_TRUE(texture.HasPixels());
    const std::vector<uint8_t> decoded = texture.Pixels();
    ASSERT_EQ(decoded.size(), size_t(30 * 20 * 4));
    EXPECT_EQ(decoded[0], 77);
    const uint64_t version = texture.Version();
    texture.ReleasePixels();
    EXPECT_FALSE(texture.HasPixels());
    EXPECT_EQ(texture.Pixels(), decoded);
    EXPECT_EQ(texture.Version(), version) << "the same pixels: no backend uploads them again";

    // A window keeps only the file's bytes of a checked picture until it is drawn; a broken one is
    // still refused as it loads.
    StreamSpriteLoader::ResetProcessState();
    std::vector<uint8_t> fake = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0,    0,   0,   4,   0,    0,    0,    4,    8, 6, 0, 0,  0,   0,   0,   0};
    WriteBytes(streaming / "fake.png", std::string(fake.begin(), fake.end()));
    ImageDecoder::SetKeepCheckedPixels(false);
    Outcome lean = LoadNow("a.png");
    Outcome broken = LoadNow("fake.png");
    ImageDecoder::SetKeepCheckedPixels(true);
    ASSERT_EQ(lean.loaded, 1);
    EXPECT_FALSE(lean.sprite->texture()->HasPixels());
    EXPECT_EQ(lean.sprite->texture()->Pixels(), decoded);
    EXPECT_EQ(broken.failed, 1);
}

TEST_F(StreamSpriteLoaderTest, TheGamesPromotionArtworkLoadsFromTheBuildTree) {
    unsetenv("TESS_ASSETS_DIR");
    EXPECT_EQ(AssetPaths::StreamingDir(), AssetPaths::AssetsDir() / "streaming");
    for (const char* name :
         {"pimlo_1.png", "pimlo_2.png", "pimlo_3.png", "quorvel_1.png", "quorvel_2.png", "quorvel_3.png"}) {
        Outcome out = LoadNow(name);
        ASSERT_EQ(out.loaded, 1) << name << " in " << AssetPaths::StreamingDir();
        EXPECT_GT(out.sprite->Size().x, 0) << name;
    }
}

}  // namespace
}  // namespace tess::test
