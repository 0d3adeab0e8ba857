#pragma once

#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Text.h"

namespace tess {

class Engine;
class GameObject;
class Image;
class Button;
class Sprite;
class RectTransform;

// Small builders for scene descriptions: rectangles, images, labels and buttons in reference pixels.
namespace ui {

// A child rectangle anchored at a point of its parent (0..1), with its pivot at the same point unless given.
GameObject* Rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position);
GameObject* Rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
                 Vec2 pivot);
// A child rectangle that fills its parent.
GameObject* Fill(GameObject* parent, const std::string& name, float inset = 0);

Image* AddImage(GameObject* object, std::shared_ptr<Sprite> sprite, Color color = Color::White());
Text* AddText(GameObject* object, const std::string& text, int fontSize, Color color = Color::White(),
              TextAnchor alignment = TextAnchor::MiddleCenter);
// The least a press target spans, in reference pixels: on a phone 360 CSS pixels wide a reference pixel
// is a third of a CSS pixel, and a thumb wants 48 (144, with a little to spare).
constexpr float MinTouchSize = 150;
// The invisible child that widens a small button's press target to MinTouchSize.
inline constexpr const char* TouchAreaName = "TouchArea";
// A button with a background image and an optional label; the object's name is the button's name.
// One drawn smaller than MinTouchSize takes presses over MinTouchSize around its centre.
Button* AddButton(GameObject* object, Image* background);

}  // namespace ui
}  // namespace tess
