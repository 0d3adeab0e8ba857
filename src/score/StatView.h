#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

class Text;

// Base of the texts that show a score. Refreshes itself when created and on every score change; it never
// unsubscribes (Data::Reset drops every listener at submission, and destroyed views are skipped).
class StatView : public Behaviour {
public:
    Text* textMesh = nullptr;  // set in the scene

    void Awake() override;
    virtual void UpdateUI();
};

}  // namespace tess
