/*
 * Brings SDL's text input state in line with what the Input asks for, then polls the event queue
 * until it is empty, passing on pointer, touch, key and text events in queue order. Positions end
 * up in pixels from the bottom left, though mouse and finger events are scaled differently on the
 * way. Pausing goes out through a callback during the loop, while a quit request is reported only
 * by the return value.
 */
#include "platform/ui/SdlEventPump.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/Input.h"

namespace tess {

namespace {
std::string KeyName(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE:
        // The phone's back key shares a name with Escape, so one check serves both.
        case SDLK_AC_BACK: return "escape";
        case SDLK_SPACE: return "space";
        case SDLK_RETURN: return "return";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_TAB: return "tab";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        default: break;
    }
    std::string name = SDL_GetKeyName(code);
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // of a non-ASCII key name could be.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}
}  // namespace

// Only pixelsPerPoint may be left empty; the other two are called without a check.
SdlEventPump::SdlEventPump(std::function<int()> windowHeight, std::function<int()> windowWidth,
                           std::function<float()> pixelsPerPoint)
    : windowHeight_(std::move(windowHeight)),
      windowWidth_(std::move(windowWidth)),
      pixelsPerPoint_(std::move(pixelsPerPoint)) {
    // Touches arrive as touches; without this SDL would also send them as mouse events.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The reverse direction: a mouse click must not come a second time as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

bool SdlEventPump::Pump(Input& input, const std::function<void(bool)>& onPause) {
    bool open = true;
    // The on-screen keyboard (and the desktop's text composition) only while a field has the focus.
    if (input.TextInputActive() != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (input.TextInputActive())
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    SDL_Event e;
    const auto flip = [this](float x, float y) { return Vec2(x, static_cast<float>(windowHeight_()) - y); };
    const float k = pixelsPerPoint_ ? pixelsPerPoint_() : 1.0f;
    // Scales before flipping, since the height is in pixels: with k 2 and a height of 1200, the
    // point (100, 50) becomes (200, 1100).
    const auto mouse = [&](int x, int y) { return flip(static_cast<float>(x) * k, static_cast<float>(y) * k); };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // The loop goes on after a quit, so events queued behind it still reach input.
            case SDL_QUIT: open = false; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                input.PushPointer(e.type == SDL_MOUSEBUTTONDOWN ? InputAction::Down : InputAction::Up,
                                  mouse(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                input.PushPointer(InputAction::Move, mouse(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                InputAction action = e.type == SDL_FINGERDOWN ? InputAction::Down
                                     : e.type == SDL_FINGERUP ? InputAction::Up
                                                              : InputAction::Move;
                // SDL gives finger positions as fractions of the window, so they are multiplied by
                // its pixel size and k plays no part: y 0.25 of 1200 is 300, flipped to 900.
                float x = e.tfinger.x * static_cast<float>(windowWidth_());
                float y = e.tfinger.y * static_cast<float>(windowHeight_());
                input.PushTouch(static_cast<int>(e.tfinger.fingerId), action, flip(x, y));
                break;
            }
            case SDL_KEYDOWN:
                // A held key gives one Down, not one per auto-repeat.
                if (e.key.repeat) break;
                input.PushKey(InputAction::Down, KeyName(e.key.keysym.sym));
                break;
            case SDL_KEYUP: input.PushKey(InputAction::Up, KeyName(e.key.keysym.sym)); break;
            case SDL_TEXTINPUT: input.PushText(e.text.text); break;
            case SDL_APP_WILLENTERBACKGROUND:
            // Both events can come for one switch to the background, so onPause must accept true
            // twice in a row.
            case SDL_APP_DIDENTERBACKGROUND: onPause(true); break;
            case SDL_APP_DIDENTERFOREGROUND: onPause(false); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    onPause(true);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                    onPause(false);
                break;
            default: break;
        }
    }
    return open;
}

}  // namespace tess
