#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

namespace tess {

class Graphic;
class Text;

// What the trash, shuffle and bomb controls share: a count kept by Data, shown on an icon and a text.
// Listens to its Data event while enabled (refresh first, then the sound); a control whose count is 0 on
// its first frame hides itself for the match; at 0 a visible control dims to half alpha.
class CountView : public Behaviour {
public:
    static constexpr float FadeDuration = 0.3f;
    static constexpr float DimmedAlpha = 0.5f;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    virtual void UpdateUI();

protected:
    virtual int Count() const = 0;
    virtual Event& UsedEvent() const = 0;
    virtual Graphic* Icon() const = 0;
    virtual Text* CountText() const = 0;
    virtual void OnUsedSound() = 0;

private:
    void PlayUsedSound() { OnUsedSound(); }
};

}  // namespace tess
