#include "scenes/UiFactory.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tess::ui {

GameObject* Rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
                 Vec2 pivot) {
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

Button* AddButton(GameObject* object, Image* background) {
    auto* button = object->AddComponent<Button>();
    button->targetGraphic = Handle<Graphic>(background);
    // A button drawn smaller than a thumb takes presses over a thumb's size around its centre: an
    // invisible target beneath its own drawing (a press on it reaches the button as one on the face).
    // It shrinks with the button while held, and must still span a thumb then, or a release at its edge
    // would fall outside and the press would come to nothing.
    auto* rect = object->GetComponent<RectTransform>();
    if (rect && rect->anchorMin == rect->anchorMax &&
        (rect->sizeDelta.x < MinTouchSize || rect->sizeDelta.y < MinTouchSize)) {
        const float held = button->pressedScale > 0 ? std::min(button->pressedScale, 1.0f) : 1.0f;
        const Vec2 size{std::max(rect->sizeDelta.x, MinTouchSize) / held,
                        std::max(rect->sizeDelta.y, MinTouchSize) / held};
        GameObject* area = Rect(object, TouchAreaName, {0.5f, 0.5f}, size, {0, 0}, {0.5f, 0.5f});
        AddImage(area, nullptr, Color{1, 1, 1, 0});
    }
    return button;
}

}  // namespace tess::ui
