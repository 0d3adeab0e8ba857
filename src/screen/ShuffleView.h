#pragma once

#include "screen/CountView.h"

namespace tess {

class Button;
class Image;

// The shuffle: a button (or the U key) that replaces the whole tray while shuffles are left. At 0 the
// button stops being interactable; the key still raises the click, whose handler refuses it.
//
// Scene setup: on the control object with `view` (icon), `countText` and `useButton` set.
class ShuffleView : public CountView {
public:
    static constexpr const char* ShuffleKey = "u";

    Image* view = nullptr;        // set in the scene
    Text* countText = nullptr;    // set in the scene
    Button* useButton = nullptr;  // set in the scene

    void Awake() override;
    void Update() override;
    void UpdateUI() override;

    void PlaySound();
    // The button's click handler.
    void OnShuffleClick();

protected:
    int Count() const override;
    Event& UsedEvent() const override;
    Graphic* Icon() const override;
    Text* CountText() const override { return countText; }
    void OnUsedSound() override { PlaySound(); }
};

}  // namespace tess
