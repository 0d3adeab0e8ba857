#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

class RectTransform;
class Text;

// Keeps an icon just left of a centred text's ink, whatever the text's length (a trophy beside a best
// score that grows from "0" to "12,480"). On the icon's object.
class IconBeside : public Behaviour {
public:
    Text* text = nullptr;  // centred in its rectangle
    float gap = 12;        // between the icon's right edge and the ink, reference pixels

    void Update() override;
};

}  // namespace tess
