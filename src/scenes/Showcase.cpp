/*
 * Builds a demonstration screen that exercises the drawing kit: text, tinted sprites, filled
 * images, fades and a button. Build lays everything out once under one canvas; after that two
 * small behaviours animate their target images, and a click handler updates the button's label.
 */
#include "scenes/Showcase.h"

#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Sprite.h"
#include "scenes/UiFactory.h"

namespace tess {

namespace {

// A flat-topped hexagon with soft edges, white for tinting.
std::shared_ptr<Sprite> HexagonSprite(int size) {
    std::vector<uint8_t> px(size_t(size) * size * 4, 0);
    const float r = size * 0.48f, c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Folding around the centre with fabs leaves one quadrant to solve, where a flat edge
            // and a slanted edge bound the shape. The larger of the two signed distances decides,
            // negative meaning inside.
            float dx = std::fabs(x + 0.5f - c), dy = std::fabs(y + 0.5f - c);
            // Distance to the hexagon's edges (flat top and bottom, corners left and right).
            float d = std::max(dy - r * 0.8660254f, (dx * 0.8660254f + dy * 0.5f) - r * 0.8660254f);
            // Turns distance into a ramp one pixel wide: -0.5 or less is opaque, 0 on the edge
            // gives 0.5, and 0.5 or more is clear.
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(a * 255);
        }
    return Sprite::Create(Texture::Create(size, size, std::move(px)));
}

class Pulse : public Behaviour {
public:
    Image* target = nullptr;
    void Start() override { StartCoroutine(Loop()); }
    // Each wait is as long as the fade before it, so a fade ends before the next begins. The
    // co_await hands control back, which keeps the endless loop from blocking the frame.
    Routine Loop() {
        while (true) {
            target->CrossFadeAlpha(0.15f, 1.0f);
            co_await WaitForSeconds(1.0);
            target->CrossFadeAlpha(1.0f, 1.0f);
            co_await WaitForSeconds(1.0);
        }
    }
};

class FillCycle : public Behaviour {
public:
    Image* target = nullptr;
    void Update() override {
        // One sweep takes four seconds: at 5 s, 1.25 wraps to 0.25. The wrap is done before
        // narrowing to float, so a long run loses no smoothness.
        target->fillAmount = static_cast<float>(std::fmod(engine().Time() * 0.25, 1.0));
        target->SetVerticesDirty();
    }
};

}  // namespace

void Showcase::Build(Engine& engine) {
    Canvas* canvas = Canvas::Create(engine, "Canvas");
    GameObject* root = &canvas->gameObject();
    ui::AddImage(ui::Fill(root, "Background"), nullptr, Color::Hex(0x1b2244));

    ui::AddText(ui::Rect(root, "Title", {0.5f, 1}, {1000, 200}, {0, -120}), "Tessaroo", 120, Color::Hex(0xF0E442));
    ui::AddText(ui::Rect(root, "Subtitle", {0.5f, 1}, {1000, 100}, {0, -300}),
                "<b>drawing kit</b> <color=#56B4E9>" + NumberFormat::N0(1234567) + "</color>", 56);

    auto hex = HexagonSprite(256);
    const uint32_t palette[] = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xD55E00, 0xCC79A7};
    // The first hexagon sits in the centre and the other six ring it at 60 degree steps, turned
    // back by 30 (0.5236 rad) to face the flat-topped sides: i = 1 lands at about (147, 85), i = 2
    // at (0, 170).
    for (int i = 0; i < 7; ++i) {
        float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 3.0f;
        Vec2 p = i == 0 ? Vec2() : Vec2(std::cos(angle - 0.5236f), std::sin(angle - 0.5236f)) * 170.0f;
        ui::AddImage(ui::Rect(root, "Hex", {0.5f, 0.6f}, {180, 180}, p, {0.5f, 0.5f}), hex, Color::Hex(palette[i]));
    }

    Image* radial = ui::AddImage(ui::Rect(root, "Radial", {0.3f, 0.3f}, {260, 260}, {0, 0}, {0.5f, 0.5f}), nullptr,
                                 Color::Hex(0x009E73));
    radial->type = Image::Type::Filled;
    radial->fillMethod = Image::FillMethod::Radial360;
    radial->gameObject().AddComponent<FillCycle>()->target = radial;

    Image* bar = ui::AddImage(ui::Rect(root, "Bar", {0.7f, 0.3f}, {300, 60}, {0, 0}, {0.5f, 0.5f}), nullptr,
                              Color::Hex(0xD55E00));
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->fillAmount = 0.6f;

    Image* fading = ui::AddImage(ui::Rect(root, "Fading", {0.7f, 0.2f}, {160, 160}, {0, 0}, {0.5f, 0.5f}), hex,
                                 Color::Hex(0xCC79A7));
    fading->gameObject().AddComponent<Pulse>()->target = fading;

    GameObject* buttonObject = ui::Rect(root, "play", {0.5f, 0.1f}, {420, 130}, {0, 0}, {0.5f, 0.5f});
    Image* buttonImage = ui::AddImage(buttonObject, nullptr, Color::Hex(0x0072B2));
    Button* button = ui::AddButton(buttonObject, buttonImage);
    Text* label = ui::AddText(ui::Fill(buttonObject, "Label"), "Clicks: 0", 52);
    // The count is shared with the handler, which keeps it alive after Build returns.
    auto clicks = std::make_shared<int>(0);
    button->onClick.Subscribe(button, [label, clicks] {
        ++*clicks;
        label->text = "Clicks: " + NumberFormat::N0(*clicks);
    });
}

}  // namespace tess
