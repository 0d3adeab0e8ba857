/*
 * Keeps a line of UTF-8 text that is edited from the frame's typed text and keys, and mirrors it
 * into a label. Both SetText and typing pass through the same cleaning and are cut by whole
 * characters, so the helpers below can step through the string by its lead bytes. Taking focus
 * blurs the other fields and turns on text input; each Update then applies the edits, invokes the
 * callbacks and refreshes the label.
 */
#include "platform/ui/TextField.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

namespace tess {

namespace {

// The length of the UTF-8 sequence that starts with `lead`, or 0 when it cannot start one.
size_t SequenceLength(unsigned char lead) {
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // leads above 0xF4 would pass U+10FFFF.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes one well-formed character at s[i] (shortest form, no surrogates, at most U+10FFFF).
bool Decode(std::string_view s, size_t i, size_t& length, uint32_t& code) {
    const auto lead = static_cast<unsigned char>(s[i]);
    length = SequenceLength(lead);
    if (length == 0 || i + length > s.size()) return false;
    if (length == 1) {
        code = lead;
        return true;
    }
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // E2 80 A2 thus gives 2, then 0x80, then 0x2022.
    code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        code = (code << 6) | (c & 0x3F);
    }
    // Smallest code for each length; E0 80 80 decodes to 0, below 0x800, and is refused as
    // overlong.
    static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= Least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// Line breaks count as controls here, including U+2028 and U+2029, so cleaned text stays on one
// line.
bool IsControl(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

}  // namespace

std::string TextField::Clean(std::string_view typed) {
    std::string out;
    for (size_t i = 0; i < typed.size();) {
        size_t length = 0;
        uint32_t code = 0;
        if (!Decode(typed, i, length, code)) {
            // Skipping a single byte keeps a good character right behind a broken lead: E2 41
            // yields "A".
            ++i;  // a broken byte: skip it and read on
            continue;
        }
        if (!IsControl(code)) out.append(typed.substr(i, length));
        i += length;
    }
    return out;
}

// Counts the bytes that are not continuations, so a combining accent counts as a character of its
// own.
size_t TextField::Length(std::string_view utf8) {
    size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Steps back over continuation bytes, then over the lead: "a" followed by a three-byte bullet goes
// from 4 bytes to 1. Empty input stays empty.
std::string TextField::DropLast(std::string_view utf8) {
    size_t end = utf8.size();
    while (end > 0 && (static_cast<unsigned char>(utf8[end - 1]) & 0xC0) == 0x80) --end;
    if (end > 0) --end;
    return std::string(utf8.substr(0, end));
}

namespace {
// At most `room` whole characters of clean text.
std::string FirstCharacters(const std::string& clean, size_t room) {
    size_t i = 0, n = 0;
    while (i < clean.size() && n < room) {
        size_t length = SequenceLength(static_cast<unsigned char>(clean[i]));
        i += length == 0 ? 1 : length;
        ++n;
    }
    return clean.substr(0, i);
}
}  // namespace

// Does not invoke onChanged; that is kept for edits made in Update.
void TextField::SetText(std::string_view value) {
    text = FirstCharacters(Clean(value), maxLength);
    Refresh();
}

void TextField::Focus() {
    if (focused_ || !interactable || !IsActiveAndEnabled()) return;
    // One field has the keyboard at a time.
    for (TextField* other : engine().FindObjectsOfType<TextField>())
        if (other != this) other->Blur();
    // Comes after the other fields' Blur, which switches text input off and would otherwise undo
    // the next line.
    focused_ = true;
    Input::Current().SetTextInputActive(true);
    Refresh();
}

void TextField::Blur() {
    if (!focused_) return;
    focused_ = false;
    Input::Current().SetTextInputActive(false);
    Refresh();
}

void TextField::OnPointerDown(PointerEventData&) {
    if (!interactable || !CanvasGroup::Interactable(gameObject())) return;
    // Recorded even if the field already has focus, so Update does not take this frame's press for
    // one outside.
    pressFrame_ = engine().FrameCount();
    Focus();
}

void TextField::OnDisable() {
    Blur();
}

void TextField::Update() {
    Input& input = Input::Current();
    if (focused_) {
        // A press anywhere else lets go of the keyboard, as a phone's fields do.
        if ((input.GetMouseButtonDown(0) && pressFrame_ != engine().FrameCount()) || !interactable) {
            Blur();
        } else {
            bool changed = false;
            if (!input.TypedText().empty()) {
                const size_t length = Length(text);
                // Also keeps the unsigned subtraction below from wrapping when the text is already
                // over the limit.
                if (length < maxLength) {
                    const std::string more = FirstCharacters(Clean(input.TypedText()), maxLength - length);
                    if (!more.empty()) {
                        text += more;
                        changed = true;
                    }
                }
            }
            // Runs after typed text is added, so backspace in the same frame removes the newest
            // character.
            if (input.GetKeyDown("backspace") && !text.empty()) {
                text = DropLast(text);
                changed = true;
            }
            if (changed) onChanged.Invoke();
            if (input.GetKeyDown("return")) {
                // Focus is released first, so an onSubmit handler can focus a field again without
                // this undoing it.
                Blur();
                onSubmit.Invoke();
            }
        }
    }
    // Runs without focus too, so direct changes to the text or placeholder still reach the label.
    Refresh();
}

void TextField::Refresh() {
    Text* shown = label.Get();
    if (!shown) return;
    shown->richText = false;  // a typed "<b>" is a name, not markup
    std::string value;
    if (secret) {
        for (size_t i = Length(text); i > 0; --i) value += "\xE2\x80\xA2";  // a bullet per character
    } else {
        value = text;
    }
    // A focused empty field shows just the caret, not the placeholder.
    const bool empty = text.empty() && !focused_;
    // The caret blinks twice a second in game time.
    const bool caret = focused_ && std::fmod(engine().Time(), 1.0) < 0.5;
    const std::string wanted = empty ? placeholder : value + (caret ? "|" : "");
    if (shown->text != wanted) shown->text = wanted;
    const Color color = empty ? placeholderColor : textColor;
    if (!(shown->color == color)) shown->color = color;
}

}  // namespace tess
