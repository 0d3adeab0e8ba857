#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// Keeps its object (its root, really) alive across every later scene load.
class DontDestroyOnLoad : public Behaviour {
public:
    void Awake() override;
};

}  // namespace tess
