/*
 * Gives match tests a known start by swapping in fresh process-wide services before the statics
 * are reset, and by undoing this afterwards.
 */
#pragma once

#include <memory>

#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/MemoryPreferencesStore.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/ScriptedTournamentPlatform.h"
#include "support/EngineFixture.h"

namespace tess::test {

// A headless engine with fresh preferences, a scripted platform and the match state as at process start.
class MatchStateFixture : public EngineFixture {
protected:
    // Not owned: Install takes the object, so the pointer is good only until TearDown installs
    // something else.
    ScriptedTournamentPlatform* platform = nullptr;

    void SetUp() override {
        PreferencesStore::Install(nullptr);
        auto scripted = std::make_unique<ScriptedTournamentPlatform>();
        // Taken before the move below, which leaves scripted empty.
        platform = scripted.get();
        TournamentPlatform::Install(std::move(scripted));
        ServiceContext::ResetStatics();
    }
    void TearDown() override {
        ServiceContext::ResetStatics();
        TournamentPlatform::Install(nullptr);
        PreferencesStore::Install(nullptr);
    }

    PreferencesStore& Prefs() { return PreferencesStore::Current(); }
};

}  // namespace tess::test
