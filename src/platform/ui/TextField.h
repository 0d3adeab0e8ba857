#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/ui/PointerEvents.h"

namespace tess {

class Text;

// A one-line text entry. A press on it takes the keyboard (one field at a time); a press anywhere else,
// return, or switching it off lets go. While it has the keyboard it takes the typed text (never
// control characters or broken UTF-8, and never beyond maxLength characters), backspace removes the
// last character, and its label shows the text with a blinking caret; a secret field shows dots.
class TextField : public Behaviour, public IPointerDownHandler {
public:
    std::string text;         // UTF-8
    std::string placeholder;  // shown while empty and without the keyboard
    size_t maxLength = 24;    // in characters (code points)
    bool secret = false;
    bool interactable = true;
    Handle<Text> label;  // where the text is shown (a child, not a raycast target)
    Color textColor = Color::White();
    Color placeholderColor{1, 1, 1, 0.5f};

    EventOf<> onChanged;  // the text changed by typing
    EventOf<> onSubmit;   // return was pressed

    bool Focused() const { return focused_; }
    void Focus();
    void Blur();
    // Sets the text (cut to maxLength and cleaned as typed text is) without raising onChanged.
    void SetText(std::string_view value);

    // What typing `typed` adds: whole UTF-8 characters only, none of them a control character.
    static std::string Clean(std::string_view typed);
    static size_t Length(std::string_view utf8);
    // The text without its last character.
    static std::string DropLast(std::string_view utf8);

    void OnPointerDown(PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override;

private:
    void Refresh();

    bool focused_ = false;
    int64_t pressFrame_ = -1;  // the frame of the press that gave it the keyboard
};

}  // namespace tess
