#include "scenes/GamePlayScene.h"

#include <string>

#include "board/Board.h"
#include "board/HexagonGrid.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "board/TraySlot.h"
#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/OverlayPanelView.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/io/ImageDecoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/BoardIntroPrefab.h"
#include "scenes/LabelTemplates.h"
#include "scenes/PausePanelPrefab.h"
#include "scenes/PieceTemplate.h"
#include "scenes/Sprites.h"
#include "scenes/TimeBonusPrefab.h"
#include "scenes/TutorialPrefab.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"
#include "score/HighScore.h"
#include "score/LabelSpace.h"
#include "score/MultiplierLabel.h"
#include "score/ScoreLabel.h"
#include "score/ScoreView.h"
#include "screen/AppearanceManager.h"
#include "screen/BombView.h"
#include "screen/MessageBox.h"
#include "screen/PausePanel.h"
#include "screen/ScalePingPong.h"
#include "screen/ShuffleView.h"
#include "screen/TimeBoosterEffect.h"
#include "screen/TimerView.h"
#include "screen/TrashView.h"
#include "screen/TutorialPanel.h"
#include "visual/AndroidBackButton.h"
#include "visual/IconBeside.h"

namespace tess {

namespace {

constexpr float CellSize = PieceTemplate::TileSize;  // centre to corner, reference pixels

// Once the intro has brought the board in, the badge flies the match's time to the clock.
class ClockAnnouncer : public Behaviour {
public:
    AppearanceManager* intro = nullptr;
    TimeBoosterEffect* badge = nullptr;
    void Start() override { StartCoroutine(Announce()); }
    // Checks the intro once a frame and goes on when it reports that it has finished. With no
    // intro the loop ends at once, so the badge is not held back.
    Routine Announce() {
        while (intro && !intro->Finished()) co_await NextFrame();
        // The time is read only now, after the wait. If none is left, no badge is shown.
        if (badge && Data::TimeLeft() > 0) badge->Show(Data::TimeLeft());
    }
};

// A control of the controls band: a round icon with its count in a small badge.
template <class View>
View* Control(GameObject* root, const char* name, float x, ArtId icon, Color color, bool clickable) {
    // The position is that of the icon's centre, measured from the canvas's bottom left corner. At
    // 535 with a height of 130 the icon's lower edge is at 470, which leaves 30 units above the
    // 440-high tray.
    GameObject* go = ui::Rect(root, name, {0, 0}, {130, 130}, {x, 535}, {0.5f, 0.5f});
    Image* back = ui::AddImage(go, Sprites::Get(ArtId::Circle), color);
    if (clickable) ui::AddButton(go, back);
    GameObject* iconObject = ui::Rect(go, "Icon", {0.5f, 0.5f}, {76, 76}, {0, 0});
    Image* iconImage = ui::AddImage(iconObject, Sprites::Get(icon), style::Ink);
    // The badge is centred 6 units outside the icon's top right corner. Its circle takes no
    // raycasts, so it does not block a press on the button under it.
    GameObject* badge = ui::Rect(go, "Badge", {1, 1}, {62, 62}, {6, 6}, {0.5f, 0.5f});
    ui::AddImage(badge, Sprites::Get(ArtId::Circle), style::Accent)->raycastTarget = false;
    Text* count = ui::AddText(ui::Fill(badge, "Count"), "0", 38, style::Navy);
    count->fontStyle = FontStyle::Bold;
    auto* view = go->AddComponent<View>();
    // TrashView has its own names for the icon and count fields, so the choice is made at compile
    // time. Any other View used here must have members called view and countText.
    if constexpr (std::is_same_v<View, TrashView>) {
        view->trashView = iconImage;
        view->trashCountText = count;
    } else {
        view->view = iconImage;
        view->countText = count;
    }
    return view;
}

// Every picture of the screen, shown or still hidden (the time bonus's trail, the panels), has its
// pixels made and its mesh built now, while the scene is built: not drawn or read from the art
// cache, nor its vertex list grown, in the frame that first shows it.
void PrepareArt(GameObject& root) {
    std::vector<Graphic*> graphics;
    root.GetComponentsInChildren<Graphic>(graphics, true);
    for (Graphic* graphic : graphics) {
        if (const std::shared_ptr<Texture>& texture = graphic->MainTexture()) texture->Pixels();
        // Texts are laid out at the scale they are drawn at, which the canvas sets when it draws: they
        // get their room now (32 characters, and the copies an outline or shadow makes of them).
        if (!dynamic_cast<Text*>(graphic))
            graphic->Vertices();
        else
            graphic->ReserveVertices(graphic->gameObject().GetComponent<MeshEffect>() ? 32 * 4 * 10 : 32 * 4);
    }
    // And lists for what comes in play: the tray's pieces and their tiles, twice over, and the
    // floating labels with their outlines.
    Graphic::ReserveSpareVertexLists(96, 48, 16, 32 * 4 * 10);
    Camera::Main();  // the list of cameras it reads is made with its first call
}

// Adds one warning to the end of the timer's list. The clock and the message share one colour, and
// each warning lasts 2.5 seconds.
void TimedWarning(TimerView* timer, const char* text, int time, Color color, bool pulse) {
    TimedEvent e;
    e.name = text;
    e.time = time;
    e.duration = 2.5f;
    e.timerColor = color;
    e.color = color;
    e.shouldPulse = pulse;
    timer->timedEvents.push_back(std::move(e));
}

}  // namespace

// Each column has a first and a last playable row: column 0 runs from 2 to 6, five cells, and
// column 4 from 0 to 8, nine cells. The column is tested before the tables are read, so a column
// off the board gives false instead of reading past the arrays. Rows need no test of their own,
// because the limits stay within 0 to 8.
bool GamePlayScene::IsPlayable(int c, int r) {
    static const int first[Columns] = {2, 1, 1, 0, 0, 0, 1, 1, 2};
    static const int last[Columns] = {6, 6, 7, 7, 8, 7, 7, 6, 6};
    return c >= 0 && c < Columns && r >= first[c] && r <= last[c];
}

// Makes the grid and the board on one object, then adds a slot for each column and row. The
// Board's itemViewManager is not set here; the caller links the tray.
Board* GamePlayScene::BuildBoard(GameObject* root) {
    GameObject* boardObject = ui::Rect(root, "Board", {0.5f, 0}, {1000, 960}, {0, 1100}, {0.5f, 0.5f});
    auto* grid = boardObject->AddComponent<HexagonGrid>();
    grid->size = CellSize;
    grid->columns = Columns;
    grid->rows = Rows;
    auto* board = boardObject->AddComponent<Board>();
    board->scorePrefab = &LabelTemplates::Score;
    board->multiplierPrefab = &LabelTemplates::Multiplier;
    LabelSpace::Prepare();
    // Loads the score and multiplier faces ahead of the first label and keeps them on the board
    // object, so they live as long as it does.
    LabelTemplates::LoadFaces(*boardObject);
    // The prefab functions return a plain GameObject, so the number reaches the label through
    // these callbacks. An object without the expected label component is left as it is.
    board->initScoreLabel = [](GameObject* label, int score) {
        if (auto* l = label->GetComponent<ScoreLabel>()) l->Init(score);
    };
    board->initMultiplierLabel = [](GameObject* label, int multiplier) {
        if (auto* l = label->GetComponent<MultiplierLabel>()) l->Init(multiplier);
    };
    // The width is two radii, as for a flat-topped hexagon. Its exact height would be about 1.732
    // radii, so 1.75 makes the rectangle slightly taller than the shape.
    const Vec2 cellSize{2 * CellSize, 1.75f * CellSize};
    // Rows are the outer loop, so a slot's index is r * Columns + c: column 4 of row 2 is 2 * 9 +
    // 4 = 22. Swapping the loops would change every index off the diagonal.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            GameObject* cell = ui::Rect(boardObject, "Spot " + std::to_string(c) + "," + std::to_string(r),
                                        {0, 1}, cellSize, {0, 0}, {0.5f, 0.5f});
            ui::AddImage(cell, Sprites::Get(ArtId::HexCell))->raycastTarget = false;
            auto* spot = cell->AddComponent<SpotView>();
            // Slots outside the hexagon are still created and only marked as disabled. Leaving
            // them out would shift the index of each slot after them.
            spot->isDisabled = !IsPlayable(c, r);
            GameObject* item = ui::Fill(cell, "Item");
            // The tile and its mark start transparent, so a new board shows empty cells. The mark
            // is a child of the tile, while the highlight is a later sibling and lies over both.
            spot->item = ui::AddImage(item, Sprites::Get(ArtId::HexTile), Color::Clear());
            spot->item->raycastTarget = false;
            GameObject* mark = ui::Rect(item, "Mark", {0.5f, 0.5f}, {44, 44}, {0, 0});
            spot->mark = ui::AddImage(mark, nullptr, Color::Clear());
            spot->mark->raycastTarget = false;
            GameObject* highlight = ui::Fill(cell, "Highlight");
            spot->highlight = ui::AddImage(highlight, Sprites::Get(ArtId::HexHighlight));
            spot->highlight->raycastTarget = false;
            // Both lists grow together, so the same index means the same cell in the grid and on
            // the board.
            grid->items.push_back(cell->GetComponent<RectTransform>());
            board->spots.push_back(spot);
        }
    return board;
}

ItemViewManager* GamePlayScene::BuildTray(GameObject* root) {
    GameObject* trayObject = ui::Rect(root, "Tray", {0, 0}, {1080, 440}, {0, 0}, {0, 0});
    auto* tray = trayObject->AddComponent<ItemViewManager>();
    PieceTemplate::Prepare();
    tray->itemGroupPrefab = &PieceTemplate::Build;
    tray->container = &trayObject->transform;
    // Behind the pieces: each third of the tray takes the presses its piece's tiles do not.
    for (int i = 0; i < 3; ++i) {
        GameObject* third = ui::Rect(trayObject, "Slot" + std::to_string(i), {0, 0}, {360, 440},
                                     {360.0f * static_cast<float>(i), 0}, {0, 0});
        ui::AddImage(third, nullptr, Color::Clear());
        auto* slot = third->AddComponent<TraySlot>();
        slot->tray = tray;
        slot->anchor = i;
    }
    const float xs[3] = {200, 540, 880};
    for (int i = 0; i < 3; ++i) {
        GameObject* anchor =
            ui::Rect(trayObject, "Anchor" + std::to_string(i), {0, 0}, {10, 10}, {xs[i], 280});
        tray->anchors.push_back(&anchor->transform);
    }
    GameObject* spawn = ui::Rect(trayObject, "Spawn", {0, 0}, {10, 10}, {540, -300});
    tray->spawnPosition = &spawn->transform;
    return tray;
}

void GamePlayScene::Build(Engine& engine) {
    GameObject* root = widgets::Screen(engine, "GamePlayCanvas");

    // Top bar: score in the centre with the best under it, the countdown on the right.
    GameObject* scoreObject = ui::Rect(root, "Score", {0.5f, 1}, {560, 120}, {0, -60}, {0.5f, 1});
    Text* scoreText = ui::AddText(scoreObject, "0", 104, style::Ink);
    scoreText->fontStyle = FontStyle::Bold;
    GameObject* bestObject = ui::Rect(root, "Best", {0.5f, 1}, {560, 56}, {0, -176}, {0.5f, 1});
    Text* bestText = ui::AddText(bestObject, "0", 40, style::Muted);
    auto* best = bestObject->AddComponent<HighScore>();
    best->textMesh = bestText;
    // The score counts up as each placement's label lands on it, so the number never runs backwards; the
    // best beside it follows that number.
    auto* score = scoreObject->AddComponent<ScoreView>();
    score->textMesh = scoreText;
    score->canUpdateUI = false;
    score->best = best;
    Image* trophy = ui::AddImage(ui::Rect(root, "BestIcon", {0.5f, 1}, {40, 40}, {-60, -204}, {0.5f, 0.5f}),
                                 Sprites::Get(ArtId::IconTrophy), style::Muted);
    trophy->raycastTarget = false;
    trophy->gameObject().AddComponent<IconBeside>()->text = bestText;

    // Wide enough for the longest time a rules file can set ("10:00" and more).
    GameObject* timerBox = ui::Rect(root, "Timer", {1, 1}, {270, 100}, {-40, -70}, {1, 1});
    Image* timerBack = widgets::Panel(timerBox, style::PanelColor);
    timerBack->raycastTarget = false;
    ui::AddImage(ui::Rect(timerBox, "Clock", {0, 0.5f}, {52, 52}, {44, 0}, {0.5f, 0.5f}),
                 Sprites::Get(ArtId::IconClock), style::Muted)
        ->raycastTarget = false;
    Text* timerText = ui::AddText(ui::Rect(timerBox, "Time", {1, 0.5f}, {186, 90}, {-20, 0}, {1, 0.5f}),
                                  "2:00", 56, style::Ink, TextAnchor::MiddleRight);
    timerText->fontStyle = FontStyle::Bold;

    // Banner: one-line messages slide through this band.
    GameObject* bannerBand = ui::Rect(root, "Banner", {0.5f, 0}, {1080, 100}, {0, 1650}, {0.5f, 0.5f});
    GameObject* bannerText = ui::Fill(bannerBand, "BannerText");
    Text* bannerLabel = ui::AddText(bannerText, "", 64, style::Banner);
    bannerLabel->fontStyle = FontStyle::Bold;
    auto* pulse = bannerText->AddComponent<ScalePingPong>();
    pulse->SetEnabled(false);
    auto* banner = bannerText->AddComponent<MessageBox>();
    banner->scalePingPong = pulse;

    // A soft backdrop behind the cells; the intro fades it in.
    GameObject* backdrop = ui::Rect(root, "BoardBackdrop", {0.5f, 0}, {1010, 1000}, {0, 1100}, {0.5f, 0.5f});
    Image* backdropImage =
        ui::AddImage(backdrop, Sprites::Get(ArtId::HexGlow), style::NavyTop.WithAlpha(0.9f));
    backdropImage->raycastTarget = false;

    Board* board = BuildBoard(root);
    ItemViewManager* tray = BuildTray(root);
    board->itemViewManager = tray;

    // Controls: trash left, bomb centre (only when the rules give bombs), shuffle right.
    Control<TrashView>(root, "trash", 200, ArtId::IconTrash, style::Warm, true);
    Control<BombView>(root, "bomb", 540, ArtId::IconBomb, style::Slate, false);
    auto* shuffle = Control<ShuffleView>(root, "shuffle", 880, ArtId::IconShuffle, style::Action, true);
    shuffle->useButton = shuffle->gameObject().GetComponent<Button>();

    // Floating labels over the pieces and the controls (a piece landing beside a label hid it), under
    // the overlay and the panels.
    board->labelLayer = &ui::Fill(root, "Labels")->transform;

    auto* timer = timerBox->AddComponent<TimerView>();
    timer->label = timerText;
    timer->messageBox = banner;
    TimedWarning(timer, "{minutes} minute left!", 60, style::Accent, false);
    TimedWarning(timer, "10 seconds left!", 10, style::Banner, true);

    TimeBoosterEffect* badge = TimeBonusPrefab::Build(root, &timerBox->transform);

    // The overlay lies over the board and the controls; the pause button and the panels above it.
    GameObject* overlayObject = ui::Fill(root, "Overlay");
    auto* overlayImage = ui::AddImage(overlayObject, nullptr, Color::Clear());
    overlayObject->AddComponent<OverlayPanelView>()->view = overlayImage;

    GameObject* pauseRoot = PausePanelPrefab::Build(root);
    // The tutorial before the intro: the intro looks once, on its first frame, whether it must wait.
    GameObject* tutorialRoot = TutorialPrefab::Build(root);
    AppearanceManager* intro = BoardIntroPrefab::Build(root, backdropImage, board->spots, tray);
    auto* announcer = root->AddComponent<ClockAnnouncer>();
    announcer->intro = intro;
    announcer->badge = badge;

    // Back closes the panel on top (the tutorial lies over the pause panel); in play it pauses.
    auto* back = root->AddComponent<AndroidBackButton>();
    Handle<TutorialPanel> tutorial(tutorialRoot->GetComponent<TutorialPanel>());
    Handle<PausePanel> pause(pauseRoot->GetComponent<PausePanel>());
    back->layers.push_back([tutorial] { return tutorial && tutorial->OnBackKey(); });
    back->layers.push_back([pause] { return pause && pause->OnBackKey(); });
    back->onBack = [pause] {
        if (pause) pause->ShowByBackKey();
    };

    // A run that draws (a window, or headless asked for pictures) gets its glyphs, art and lists ready
    // now; one that never draws (a replay, a verification) does not pay for them.
    if (!ImageDecoder::DeferDecoding()) {
        const MessageBox* banner = root->GetComponentInChildren<MessageBox>(true);
        const Text* bannerText =
            banner ? (banner->label ? banner->label : banner->gameObject().GetComponent<Text>()) : nullptr;
        LabelTemplates::PrepareGlyphs(*root, *root, bannerText);
        PrepareArt(*root);
    }
    GameOverManager::NoteMatchStart(Data::HighScore());
}

}  // namespace tess
