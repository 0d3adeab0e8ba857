#pragma once

#include <string_view>

#include "match/Scenes.h"
#include "match/Singleton.h"

namespace tess {

class CanvasGroup;

// The full-screen fader that hides scene changes. It lives on an object kept across loads, so its
// opacity and input blocking carry from one scene to the next. Every call does nothing without one.
class PersistentManager : public Singleton<PersistentManager> {
public:
    static constexpr float FadeDuration = 0.5f;

    CanvasGroup* faderCanvasGroup = nullptr;

    // A faded switch: fade to opaque, then load.
    static void LoadScene(Scenes scene);
    static void LoadScene(std::string_view name);
    // Opaque (1) or transparent (0): at once, or by a half-second fade when smooth. The at-once form
    // leaves the input-blocking flag as it is.
    static void StartLoading(bool smooth = false);
    static void StopLoading(bool smooth = false);

    Routine Fade(float finalAlpha);

private:
    static void SetFader(float target, bool smooth);
    Routine FadeThenLoad(int index, std::string name);
};

}  // namespace tess
