#pragma once

#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace tess::test {

// A canvas, fresh preferences and the match state as at process start.
class ScoreFixture : public EngineFixture {
protected:
    Canvas* canvas = nullptr;

    void SetUp() override {
        PreferencesStore::Install(nullptr);
        TournamentPlatform::Install(nullptr);
        ServiceContext::ResetStatics();
        canvas = Canvas::Create(engine, "Canvas");
    }
    void TearDown() override {
        ServiceContext::ResetStatics();
        PreferencesStore::Install(nullptr);
    }

    // A view with its text, built the way a scene builds it (fields set before Awake).
    template <class V>
    V* MakeView(const char* name, Vec2 position = {540, 1800}, bool canUpdateUI = true) {
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject(name, &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0, 0}, {400, 120}, position);
        auto* text = go->AddComponent<Text>();
        auto* view = go->AddComponent<V>();
        view->textMesh = text;
        if constexpr (requires { view->canUpdateUI; }) view->canUpdateUI = canUpdateUI;
        return view;
    }
};

}  // namespace tess::test
