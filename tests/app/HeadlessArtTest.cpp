#include <gtest/gtest.h>

#include <filesystem>

#include "app/Game.h"
#include "art/ArtLibrary.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/io/ImageDecoder.h"
#include "platform/io/PreferencesStore.h"
#include "platform/render/PngFile.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// A headless run never draws, so it must not pay for the art or the streamed pictures; a screenshot
// still shows them.
TEST(HeadlessArtTest, AHeadlessMatchDrawsNoArtUntilAScreenshotAsks) {
    TempFolder dir;
    Data::ResetForTests();
    GameParam::ResetForTests();
    ArtLibrary::Clear();
    Options o;
    o.headless = o.dev = true;
    o.seed = 3;
    o.dataDir = dir.Path().string();
    {
        Game game(o);
        EXPECT_TRUE(ImageDecoder::DeferDecoding());
        game.GetEngine().LoadSceneNow(0);
        game.StepFrames(200);  // Init, then Home with its streamed promotions
        PreferencesStore::Current().SetInt("ShouldShowTutorialOnStart", 0);
        game.GetEngine().LoadSceneNow(2);
        game.StepFrames(150);
        ASSERT_EQ(game.GetEngine().ActiveSceneName(), "GamePlay");
        for (ArtId id : {ArtId::HexCell, ArtId::HexTile, ArtId::BackgroundGradient, ArtId::IconPause,
                         ArtId::LogoTessaroo})
            EXPECT_FALSE(ArtLibrary::Get(id)->HasPixels()) << ArtLibrary::Name(id);

        const auto shot = dir.Path() / "shot.png";
        ASSERT_TRUE(game.Screenshot(shot.string()));
        EXPECT_TRUE(ArtLibrary::Get(ArtId::HexCell)->HasPixels());
        EXPECT_TRUE(ArtLibrary::Get(ArtId::HexTile)->HasPixels());
        // The board's empty cells are drawn: slate pixels at the board's centre cell.
        auto image = PngFile::Read(shot.string());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->Width(), 1080);
        const uint8_t* centre = &image->Pixels()[(size_t(1920 - 1100) * 1080 + 540) * 4];
        EXPECT_GT(int(centre[2]), int(centre[0])) << "a slate cell is bluer than it is red";
        EXPECT_GT(int(centre[0]), 0x30);
    }
    EXPECT_FALSE(ImageDecoder::DeferDecoding()) << "a finished game leaves decoding as it found it";
}

}  // namespace
}  // namespace tess::test
