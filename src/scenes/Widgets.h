#pragma once

#include <string>

#include "art/ArtId.h"
#include "platform/core/Color.h"
#include "platform/core/Vec2.h"

namespace tess {

class Button;
class Canvas;
class Engine;
class GameObject;
class Image;
class Text;

// The game's look, shared by every screen.
namespace style {
inline constexpr Color Navy = Color::Hex(0x141a33);
inline constexpr Color NavyTop = Color::Hex(0x26305c);
inline constexpr Color Slate = Color::Hex(0x3a4470);
inline constexpr Color PanelColor = Color::Hex(0x2c3766);
inline constexpr Color Ink = Color::Hex(0xf4f6ff);
inline constexpr Color Muted = Color::Hex(0xa9b2da);
inline constexpr Color Accent = Color::Hex(0xF0E442);  // yellow
inline constexpr Color Play = Color::Hex(0x009E73);    // bluish green
inline constexpr Color Action = Color::Hex(0x0072B2);  // blue
inline constexpr Color Warm = Color::Hex(0xE69F00);    // orange
inline constexpr Color Banner{1.0f, 0.48f, 0.35f, 1.0f};
}  // namespace style

namespace widgets {

// A screen canvas with the gradient background.
GameObject* Screen(Engine& engine, const char* name, int sortingOrder = 0, bool background = true);
// A pill-shaped button with a label (and an optional icon left of it); the object's name is the button's.
Button* PillButton(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
                   const std::string& label, Color color, int fontSize = 64);
// A round icon button.
Button* IconButton(GameObject* parent, const std::string& name, Vec2 anchor, float diameter, Vec2 position,
                   ArtId icon, Color color);
// A rounded panel.
Image* Panel(GameObject* object, Color color = style::PanelColor);
Text* Label(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
            const std::string& text, int fontSize, Color color = style::Ink);

}  // namespace widgets
}  // namespace tess
