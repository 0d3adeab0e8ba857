/*
 * Composes the shared screen pieces from the ui builders, the sprites and the style colours. Both
 * button kinds follow one path: a centre-pivoted rectangle, a background image that becomes the
 * button's target graphic, the content as a child on top, then the click sound on the button's own
 * object.
 */
#include "scenes/Widgets.h"

#include "audio/SoundTrigger.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"

namespace tess::widgets {

GameObject* Screen(Engine& engine, const char* name, int sortingOrder, bool background) {
    Canvas* canvas = Canvas::Create(engine, name, sortingOrder);
    GameObject* root = &canvas->gameObject();
    if (background) {
        Image* bg = ui::AddImage(ui::Fill(root, "Background"), Sprites::Get(ArtId::BackgroundGradient));
        // The gradient is decoration, so it stays out of pointer hits.
        bg->raycastTarget = false;
    }
    return root;
}

namespace {
void AddClickSound(GameObject* object) {
    object->AddComponent<SoundTrigger>()->soundEvent = SoundEvent::ButtonClick;
}
}  // namespace

Button* PillButton(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
                   const std::string& label, Color color, int fontSize) {
    GameObject* go = ui::Rect(parent, name, anchor, size, position, {0.5f, 0.5f});
    Image* bg = ui::AddImage(go, Sprites::Get(ArtId::RoundedRect), color);
    // Sliced drawing stretches the middle and keeps the corners' size, so one sprite serves
    // buttons of different proportions.
    bg->type = Image::Type::Sliced;
    Button* button = ui::AddButton(go, bg);
    // Keep the child's name: TutorialPrefab looks up "Label" to hand this text to its panel.
    Text* text = ui::AddText(ui::Fill(go, "Label"), label, fontSize, style::Ink);
    text->fontStyle = FontStyle::Bold;
    AddClickSound(go);
    return button;
}

Button* IconButton(GameObject* parent, const std::string& name, Vec2 anchor, float diameter, Vec2 position,
                   ArtId icon, Color color) {
    GameObject* go = ui::Rect(parent, name, anchor, {diameter, diameter}, position, {0.5f, 0.5f});
    Image* bg = ui::AddImage(go, Sprites::Get(ArtId::Circle), color);
    Button* button = ui::AddButton(go, bg);
    // The icon takes 56% of the disc, so a diameter of 110 gives 61.6. The short Rect overload
    // centres its pivot.
    GameObject* iconObject = ui::Rect(go, "Icon", {0.5f, 0.5f}, {diameter * 0.56f, diameter * 0.56f}, {0, 0});
    ui::AddImage(iconObject, Sprites::Get(icon), style::Ink)->raycastTarget = false;
    AddClickSound(go);
    return button;
}

// Puts the image on the given object itself and creates no child.
Image* Panel(GameObject* object, Color color) {
    Image* panel = ui::AddImage(object, Sprites::Get(ArtId::Panel), color);
    panel->type = Image::Type::Sliced;
    return panel;
}

// The pivot is the centre whatever the anchor, so position places the label's middle.
Text* Label(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
            const std::string& text, int fontSize, Color color) {
    return ui::AddText(ui::Rect(parent, name, anchor, size, position, {0.5f, 0.5f}), text, fontSize, color);
}

}  // namespace tess::widgets
