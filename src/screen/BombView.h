#pragma once

#include "screen/CountView.h"

namespace tess {

class Image;

// The bombs left. Nothing in this game spends one, so it shows the match's allowance throughout.
class BombView : public CountView {
public:
    Image* view = nullptr;      // set in the scene
    Text* countText = nullptr;  // set in the scene

    void PlaySound();

protected:
    int Count() const override;
    Event& UsedEvent() const override;
    Graphic* Icon() const override;
    Text* CountText() const override { return countText; }
    void OnUsedSound() override { PlaySound(); }
};

}  // namespace tess
