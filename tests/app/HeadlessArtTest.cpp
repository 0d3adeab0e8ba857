#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Game.h"
#include "art/ArtAtlas.h"
#include "art/ArtLibrary.h"
#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/ImageDecoder.h"
#include "platform/io/PreferencesStore.h"
#include "platform/render/PngFile.h"
#include "platform/render/RecordingRenderer.h"
#include "platform/ui/CanvasRenderer.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// A headless run never draws, so it must not pay for the art or the streamed pictures; a screenshot
// still shows them.
TEST(HeadlessArtTest, AHeadlessMatchDrawsNoArtUntilAScreenshotAsks) {
    TempFolder dir;
    ServiceContext::ResetStatics();
    ArtLibrary::Clear();
    ArtAtlas::Clear();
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
        for (ArtId id : {ArtId::BackgroundGradient, ArtId::IconPause, ArtId::LogoTessaroo})
            EXPECT_FALSE(ArtLibrary::Get(id)->HasPixels()) << ArtLibrary::Name(id);
        EXPECT_FALSE(ArtAtlas::BoardTexture()->HasPixels()) << "the board's cells, tiles and marks";

        const auto shot = dir.Path() / "shot.png";
        ASSERT_TRUE(game.Screenshot(shot.string()));
        EXPECT_TRUE(ArtAtlas::BoardTexture()->HasPixels());
        EXPECT_TRUE(ArtLibrary::Get(ArtId::BackgroundGradient)->HasPixels());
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

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

// A headless match neither plays sound nor downloads: the sound and download libraries (and the
// dozens behind them) are never loaded.
TEST(HeadlessArtTest, AHeadlessMatchLoadsNeitherTheSoundNorTheDownloadLibrary) {
    TempFolder dir;
    ServiceContext::ResetStatics();
    Options o;
    o.headless = o.dev = true;
    o.seed = 3;
    o.dataDir = dir.Path().string();
    Game game(o);
    game.GetEngine().LoadSceneNow(0);
    game.StepFrames(200);
    game.GetEngine().LoadSceneNow(2);
    game.StepFrames(60);
    EXPECT_FALSE(Mapped("libSDL2_mixer"));
    EXPECT_FALSE(Mapped("libcurl"));
    EXPECT_FALSE(Mapped("libfluidsynth"));
}

// Every cell showing a tile with its mark: the whole board (cells, tiles, marks, highlights) draws from
// one texture in one batch instead of two or three draw calls per cell.
TEST(HeadlessArtTest, AFullBoardDrawsInAHandfulOfDrawCalls) {
    TempFolder dir;
    ServiceContext::ResetStatics();
    Options o;
    o.headless = o.dev = true;
    o.seed = 3;
    o.dataDir = dir.Path().string();
    Game game(o);
    PreferencesStore::Current().SetInt("ShouldShowTutorialOnStart", 0);
    game.GetEngine().LoadSceneNow(2);
    game.StepFrames(150);
    Board* board = game.GetEngine().FindObjectOfType<Board>();
    ASSERT_TRUE(board && board->itemViewManager && !board->itemViewManager->items.empty());
    const ItemView* tile = board->itemViewManager->items.front()->items.front();
    int cells = 0;
    for (SpotView* spot : board->spots)
        if (!spot->isDisabled) {
            spot->AddItem(tile);
            ++cells;
        }
    ASSERT_EQ(cells, 61);
    game.StepOnce();

    RecordingRenderer recorder(1080, 1920);
    CanvasRenderer renderer(recorder);
    renderer.Render(game.GetEngine());
    int boardCalls = 0, boardQuads = 0;
    for (const auto& call : recorder.Calls())
        if (call.texture == ArtAtlas::BoardTexture().get()) {
            ++boardCalls;
            boardQuads += int(call.vertices.size() / 4);
        }
    EXPECT_GE(boardQuads, 61 * 3) << "a cell, a tile and a mark per cell";
    EXPECT_LE(boardCalls, 3);
    EXPECT_LE(recorder.Calls().size(), 30u) << "the whole screen";
}

}  // namespace
}  // namespace tess::test
