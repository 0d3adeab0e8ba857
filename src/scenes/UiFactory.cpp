/*
 * Builds UI objects out of engine parts. Rect and Fill create a named child under the parent's
 * engine and give it a RectTransform, and the Add functions then put an image, text or button
 * component on an object that already exists. They return what they made, so calls nest: the
 * result of Rect or Fill can go straight into AddImage or AddText.
 */
#include "scenes/UiFactory.h"

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tess::ui {

GameObject* Rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position, Vec2 pivot) {
    GameObject* go = parent->engine().CreateObject(name, parent);
    auto* rect = go->AddComponent<RectTransform>();
    rect->Place(anchor, size, position, pivot);
    return go;
}

// The anchor doubles as the pivot: anchor {1, 1} also gives pivot {1, 1}, so position offsets that
// same corner of the new rectangle.
GameObject* Rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position) {
    return Rect(parent, name, anchor, size, position, anchor);
}

GameObject* Fill(GameObject* parent, const std::string& name, float inset) {
    GameObject* go = parent->engine().CreateObject(name, parent);
    go->AddComponent<RectTransform>()->FillParent(inset);
    return go;
}

Image* AddImage(GameObject* object, std::shared_ptr<Sprite> sprite, Color color) {
    auto* image = object->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    return image;
}

Text* AddText(GameObject* object, const std::string& text, int fontSize, Color color, TextAnchor alignment) {
    auto* label = object->AddComponent<Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    // Text lets the pointer through, so a label lying over a button's background doesn't take the
    // press.
    label->raycastTarget = false;
    // Scene labels never vanish because their box is a little short for the font.
    label->verticalOverflow = VerticalWrapMode::Overflow;
    return label;
}

// Makes no label: a caller that wants one adds it as a child, as PillButton does.
Button* AddButton(GameObject* object, Image* background) {
    auto* button = object->AddComponent<Button>();
    button->targetGraphic = Handle<Graphic>(background);
    return button;
}

}  // namespace tess::ui
