#pragma once

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "support/TestContext.h"

namespace tess::test {

// A headless engine stepped at a fixed 1/60 s, in a fresh context of its own.
class EngineFixture : public ::testing::Test {
protected:
    static constexpr double Dt = 1.0 / 60.0;

    TestContext context;  // first: it outlives the engine and everything the test installs
    Engine engine{1234};

    void Step(int frames = 1, double dt = Dt) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }

    template <class T>
    T* Spawn(const std::string& name = "object", GameObject* parent = nullptr) {
        GameObject* go = engine.CreateObject(name, parent);
        return go->AddComponent<T>();
    }
};

// A behaviour that only hosts routines.
class Host : public Behaviour {};

}  // namespace tess::test
