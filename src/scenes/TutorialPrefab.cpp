#include "scenes/TutorialPrefab.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/PieceTemplate.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"
#include "screen/SwipeDetector.h"
#include "screen/TutorialPanel.h"

namespace tess {

namespace {

constexpr float Sqrt3 = 1.7320508f;
constexpr float CellSize = 58.0f;  // centre to corner on the slides' small boards
constexpr Vec2 CardSize{960, 1500};
constexpr Vec2 BoardCentre{0, 210};  // slide space, origin at the card's centre
// Titles sit below the close button in the card's corner, whatever their length.
constexpr float TitleY = 555;
constexpr float CaptionY = -360;  // the caption's box runs from 100 above this to 100 below

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A cell of the small hexagon (radius 2, 19 cells) by axial coordinates: q is the column, r runs down it.
// Constant q is one of the board's columns, constant r and constant q + r its two diagonal directions.
struct Hex {
    int q = 0, r = 0;
    bool operator==(const Hex&) const = default;
};

bool OnBoard(Hex h) {
    return std::abs(h.q) <= 2 && std::abs(h.r) <= 2 && std::abs(h.q + h.r) <= 2;
}

Vec2 HexPosition(Hex h) {
    return {1.5f * CellSize * static_cast<float>(h.q),
            -Sqrt3 * CellSize * (static_cast<float>(h.r) + 0.5f * static_cast<float>(h.q))};
}

// The art is drawn for a cell of size s at 2s x 1.75s.
constexpr Vec2 CellRect{2 * CellSize, 1.75f * CellSize};

Image* Art(GameObject* parent, const std::string& name, ArtId art, Vec2 position, Vec2 size, Color color) {
    Image* image = ui::AddImage(ui::Rect(parent, name, {0.5f, 0.5f}, size, position, {0.5f, 0.5f}),
                                Sprites::Get(art), color);
    image->raycastTarget = false;
    return image;
}

// A placed tile: the palette colour with its own inner mark, so colour is never the only cue.
GameObject* Tile(GameObject* parent, Vec2 position, int colour) {
    const auto& palette = PieceTemplate::Palette();
    const Color c = palette[static_cast<size_t>(colour) % palette.size()];
    Image* tile = Art(parent, "Tile", ArtId::HexTile, position, CellRect, c);
    const auto mark = static_cast<ArtId>(static_cast<int>(ArtId::TileMark0) + colour % 7);
    Art(&tile->gameObject(), "Mark", mark, {0, 0}, {0.8f * CellSize, 0.8f * CellSize},
        Color(c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, 1));
    return &tile->gameObject();
}

// The small board's empty cells.
GameObject* MiniBoard(GameObject* slide, Vec2 centre) {
    GameObject* board = ui::Rect(slide, "Board", {0.5f, 0.5f}, {520, 520}, centre, {0.5f, 0.5f});
    for (int q = -2; q <= 2; ++q)
        for (int r = -2; r <= 2; ++r)
            if (OnBoard({q, r}))
                Art(board, "Cell", ArtId::HexCell, HexPosition({q, r}), CellRect, Color::White());
    return board;
}

Text* Caption(GameObject* slide, const std::string& text, int fontSize = 42, Color color = style::Ink) {
    Text* label =
        widgets::Label(slide, "Caption", {0.5f, 0.5f}, {840, 200}, {0, CaptionY}, text, fontSize, color);
    label->alignment = TextAnchor::UpperCenter;
    return label;
}

GameObject* Slide(GameObject* card, int index, const std::string& title) {
    GameObject* slide = ui::Fill(card, "Slide" + std::to_string(index + 1));
    Text* heading =
        widgets::Label(slide, "Title", {0.5f, 0.5f}, {840, 100}, {0, TitleY}, title, 68, style::Accent);
    heading->fontStyle = FontStyle::Bold;
    return slide;
}

// Slide 1: a piece travels from the tray onto free cells, which light up where it will land.
class DragDemo : public Behaviour {
public:
    static constexpr float Cycle = 2.8f;
    Transform* piece = nullptr;
    Vec3 from, to;
    float trayScale = 0.7f;  // pieces wait in the tray at this scale
    std::vector<Graphic*> landing;

    void OnEnable() override { elapsed_ = 0; }  // every showing of the slide starts from the tray
    void Update() override {
        elapsed_ = std::fmod(elapsed_ + static_cast<float>(engine().DeltaTime()), Cycle);
        // Rest in the tray, carry it over (the landing cells light up on the way), rest on the board.
        const float move = Smooth((elapsed_ - 0.5f) / 1.0f);
        piece->localPosition = Vec3::Lerp(from, to, move);
        const float scale = trayScale + (1 - trayScale) * move;
        piece->localScale = {scale, scale, 1};
        const float glow = elapsed_ > 0.9f && elapsed_ < 1.5f ? 0.7f : 0.0f;
        for (Graphic* g : landing) g->SetDisplayAlpha(glow);
    }

private:
    float elapsed_ = 0;
};

// Slides 2 and 3: the completing piece drops in, the full lines glow, clear for points, and fill again.
class LineDemo : public Behaviour {
public:
    static constexpr float Cycle = 3.2f;
    std::vector<Transform*> lineTiles;  // the tiles already down
    std::vector<Transform*> dropTiles;  // the piece that completes the lines
    std::vector<Graphic*> glows;
    CanvasGroup* points = nullptr;  // the points badge, rising as it shows
    Vec3 pointsAt;

    void OnEnable() override { elapsed_ = 0; }
    void Update() override {
        elapsed_ = std::fmod(elapsed_ + static_cast<float>(engine().DeltaTime()), Cycle);
        const float t = elapsed_;
        float lineScale = 1;
        if (t >= 1.5f && t < 1.9f) lineScale = 1 - Smooth((t - 1.5f) / 0.4f);
        if (t >= 1.9f && t < 2.8f) lineScale = 0;
        if (t >= 2.8f) lineScale = Smooth((t - 2.8f) / 0.4f);
        for (Transform* tile : lineTiles) tile->localScale = {lineScale, lineScale, 1};
        // The completing piece is not there before it lands, nor when the lines come back.
        const float drop = t < 0.5f ? Smooth(t / 0.5f) : (t < 1.9f ? lineScale : 0.0f);
        for (Transform* tile : dropTiles) tile->localScale = {drop, drop, 1};

        float glow = 0;
        if (t >= 0.5f && t < 1.5f)
            glow = 0.35f - 0.35f * std::cos((t - 0.5f) * 4 * std::numbers::pi_v<float>);
        if (t >= 1.5f && t < 1.9f) glow = 0.7f * lineScale;
        for (Graphic* g : glows) g->SetDisplayAlpha(glow);

        if (points) {
            points->alpha = t < 1.5f ? 0.0f : (t < 2.5f ? 1.0f : std::max(0.0f, 1 - (t - 2.5f) / 0.3f));
            points->transform().localPosition = pointsAt + Vec3{0, 50 * Smooth((t - 1.5f) / 0.8f), 0};
        }
    }

private:
    float elapsed_ = 0;
};

GameObject* PlaceSlide(GameObject* card) {
    GameObject* slide = Slide(card, 0, "Place pieces");
    const Vec2 boardAt = BoardCentre + Vec2{90, 0};
    GameObject* board = MiniBoard(slide, boardAt);
    const std::vector<Hex> shape = {{0, 0}, {1, -1}, {1, 0}};  // a little bent three
    const Hex landingOrigin{-1, 1};
    // Two tiles already down, so the board reads as a game in progress.
    Tile(board, HexPosition({1, 1}), 4);
    Tile(board, HexPosition({2, -1}), 2);
    std::vector<Graphic*> landing;
    for (Hex h : shape)
        landing.push_back(Art(board, "Landing", ArtId::HexHighlight,
                              HexPosition({landingOrigin.q + h.q, landingOrigin.r + h.r}), CellRect,
                              PieceTemplate::Palette()[0]));

    // The tray slot the piece starts from, and an arrow towards where it lands.
    const Vec2 tray{-280, -40};
    Art(slide, "TraySlot", ArtId::Circle, tray, {240, 240}, style::Slate.WithAlpha(0.6f));
    const Vec2 landingAt = boardAt + HexPosition(landingOrigin);
    const Vec2 d = landingAt - tray;
    Image* arrow =
        Art(slide, "Arrow", ArtId::IconNext, tray + d * 0.5f + Vec2{-60, 40}, {100, 100}, style::Accent);
    arrow->transform().SetLocalEulerAngles({0, 0, std::atan2(d.y, d.x) * 180.0f / std::numbers::pi_v<float>});

    GameObject* piece = ui::Rect(slide, "Piece", {0.5f, 0.5f}, {10, 10}, tray, {0.5f, 0.5f});
    for (Hex h : shape) Tile(piece, HexPosition(h), 0);
    // The fingertip that carries it, a little below so it never hides the piece.
    Art(piece, "FingerHalo", ArtId::Circle, {50, -130}, {120, 120}, Color(1, 1, 1, 0.25f));
    Art(piece, "Finger", ArtId::Circle, {50, -130}, {76, 76}, Color(1, 1, 1, 0.9f));

    auto* demo = slide->AddComponent<DragDemo>();
    demo->piece = &piece->transform;
    demo->from = Vec3(tray);
    demo->to = Vec3(landingAt);
    demo->landing = landing;
    Caption(slide,
            "Drag a piece from the tray onto the board. It fits where every tile lands on a free cell.");
    return slide;
}

// A line slide: tiles on `line`, those in `drop` arriving last as one piece, and the points they score.
GameObject* LineSlide(GameObject* card, int index, const std::string& title, const std::vector<Hex>& line,
                      const std::vector<Hex>& drop, const std::vector<Hex>& others, const std::string& points,
                      const std::string& caption) {
    GameObject* slide = Slide(card, index, title);
    GameObject* board = MiniBoard(slide, BoardCentre);
    auto* demo = slide->AddComponent<LineDemo>();
    for (size_t i = 0; i < others.size(); ++i)
        Tile(board, HexPosition(others[i]), static_cast<int>(i + 3) % 7);
    int colour = 0;
    for (Hex h : line) {
        const bool dropped = std::find(drop.begin(), drop.end(), h) != drop.end();
        GameObject* tile = Tile(board, HexPosition(h), dropped ? 1 : colour++ % 7);
        (dropped ? demo->dropTiles : demo->lineTiles).push_back(&tile->transform);
    }
    for (Hex h : line)
        demo->glows.push_back(
            Art(board, "Glow", ArtId::HexHighlight, HexPosition(h), CellRect, Color::White()));

    // The points, on a dark pill so they read over the tiles.
    GameObject* badge =
        ui::Rect(slide, "Points", {0.5f, 0.5f}, {440, 120}, BoardCentre + Vec2{0, 40}, {0.5f, 0.5f});
    demo->points = badge->AddComponent<CanvasGroup>();
    demo->points->alpha = 0;
    Image* pill = ui::AddImage(badge, Sprites::Get(ArtId::Pill), style::Navy.WithAlpha(0.9f));
    pill->type = Image::Type::Sliced;
    pill->raycastTarget = false;
    Text* label = ui::AddText(ui::Fill(badge, "Label"), points, 72, style::Accent);
    label->fontStyle = FontStyle::Bold;
    demo->pointsAt = badge->transform.localPosition;
    Caption(slide, caption);
    return slide;
}

void ToolRow(GameObject* slide, float y, ArtId icon, Color color, const std::string& text) {
    Art(slide, "Disc", ArtId::Circle, {-320, y}, {150, 150}, color);
    Art(slide, "Icon", icon, {-320, y}, {86, 86}, style::Ink);
    Text* label = widgets::Label(slide, "Text", {0.5f, 0.5f}, {600, 190}, {90, y}, text, 40, style::Ink);
    label->alignment = TextAnchor::MiddleLeft;
}

GameObject* ToolsSlide(GameObject* card) {
    GameObject* slide = Slide(card, 3, "Trash, shuffle, clock");
    ToolRow(slide, 380, ArtId::IconTrash, style::Slate, "Drop a piece on the trash to throw it away.");
    ToolRow(slide, 150, ArtId::IconShuffle, style::Slate, "Shuffle swaps all three pieces for new ones.");
    ToolRow(slide, -80, ArtId::IconClock, style::Action,
            "The clock starts with your first piece. No time or no moves left ends the match.");
    Caption(slide, "Trash and shuffle show how many uses are left.", 40, style::Muted);
    return slide;
}

}  // namespace

GameObject* TutorialPrefab::Build(GameObject* canvasRoot) {
    Engine& engine = canvasRoot->engine();
    Engine::BuildScope scope(engine);

    GameObject* root = ui::Fill(canvasRoot, "Tutorial");
    auto* group = root->AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
    ui::AddImage(root, nullptr, style::Navy.WithAlpha(0.88f));  // swallows taps meant for the screen below

    GameObject* card = ui::Rect(root, "Card", {0.5f, 0.5f}, CardSize, {0, 20}, {0.5f, 0.5f});
    widgets::Panel(card);

    std::vector<GameObject*> slides;
    slides.push_back(PlaceSlide(card));
    // The middle column, its last gap filled by a one-tile piece: 10 x (1 + 9) points.
    slides.push_back(LineSlide(card, 1, "Clear lines", {{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}, {{0, 1}},
                               {{-1, 0}, {1, -2}, {-2, 2}, {2, -1}, {1, 1}}, "+100",
                               "Fill a whole column or diagonal and it clears for points."));
    // A column and a diagonal completed by one three-tile piece: 10 x (3 + 2 x 9) x 2 points.
    slides.push_back(LineSlide(
        card, 2, "Multiply", {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {-2, 0}, {-1, 0}, {2, 0}, {0, 0}, {1, 0}},
        {{0, 0}, {1, 0}, {0, 1}}, {{-1, 2}, {2, -2}, {1, -2}}, "\u00d72  +420",
        "Two lines with one piece score double. Clear again with the next piece and your "
        "streak multiplies too."));
    slides.push_back(ToolsSlide(card));
    for (size_t i = 1; i < slides.size(); ++i) slides[i]->SetActive(false);

    widgets::Label(card, "Hint", {0.5f, 0.5f}, {840, 50}, {0, -495}, "Swipe to turn the page", 32,
                   style::Muted);
    std::vector<Image*> dots;
    const float spacing = 50;
    for (size_t i = 0; i < slides.size(); ++i) {
        const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(slides.size() - 1)) * spacing;
        dots.push_back(Art(card, "Dot", ArtId::Dot, {x, -548}, {30, 30}, style::Accent));
    }

    Button* next = widgets::PillButton(card, "tutorial_next", {0.5f, 0.5f}, {480, 140}, {0, -635},
                                       TutorialPanel::NextLabel, style::Play, 60);
    Button* close =
        widgets::IconButton(card, "tutorial_close", {1, 1}, 110, {-80, -80}, ArtId::IconClose, style::Slate);

    auto* panel = root->AddComponent<TutorialPanel>();
    panel->canvasGroup = group;
    panel->slides = slides;
    panel->points = dots;
    panel->closeButton = close;
    panel->nextButton = next;
    GameObject* label = next->gameObject().FindChild("Label");
    panel->nextButtonText = label ? label->GetComponent<Text>() : nullptr;

    if (!engine.FindObjectOfType<SwipeDetector>()) root->AddComponent<SwipeDetector>();
    return root;
}

}  // namespace tess
