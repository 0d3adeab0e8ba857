/*
 * Lets sound tests run with audio that is recorded instead of heard. The preferences store, audio
 * backend and manager instance are global, so they are reset both before and after each test. A
 * test builds clips and a table, passes them to MakeManager, raises events, steps the engine and
 * reads what was recorded.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/io/PreferencesStore.h"
#include "support/EngineFixture.h"

namespace tess::test {

// A headless engine with recording audio, empty in-memory preferences and no cached manager.
class SoundFixture : public EngineFixture {
protected:
    SoundFixture() {
        PreferencesStore::Install(nullptr);
        auto recording = std::make_unique<RecordingAudio>();
        // Taken before the move, which leaves the unique_ptr empty. The installed backend owns the
        // object, so this pointer is good only until another backend replaces it.
        audio = recording.get();
        AudioBackend::Install(std::move(recording));
        SoundManager::ResetInstance();
    }
    ~SoundFixture() override {
        SoundManager::ResetInstance();
        AudioBackend::Install(nullptr);
        PreferencesStore::Install(nullptr);
    }

    PreferencesStore& Prefs() { return PreferencesStore::Current(); }

    ClipConfig Clip(const std::string& name, float delay = 0, int count = 1, float interval = 0,
                    float volume = 1) {
        ClipConfig c;
        c.clip = audio->LoadClip(name + ".wav");
        c.delay = delay;
        c.repeat = RepeatConfig{count, interval};
        c.volume = volume;
        return c;
    }

    // A manager as a scene would build it: table, music clip and a looping music source of the given volume.
    SoundManager* MakeManager(std::vector<SoundConfig> table, float sourceVolume = 1) {
        // Must stay open until the fields below are set: the music is assigned after AddComponent,
        // yet is already playing when this returns.
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("SoundManager");
        auto* source = go->AddComponent<AudioSource>();
        source->loop = true;
        source->SetVolume(sourceVolume);
        auto* manager = go->AddComponent<SoundManager>();
        manager->soundConfigs = std::move(table);
        manager->background = audio->LoadClip("music_loop.wav");
        return manager;
    }

    std::vector<std::string> PlayedClips() const {
        std::vector<std::string> names;
        for (const auto& r : audio->OneShots()) names.push_back(r.clip);
        return names;
    }

    RecordingAudio* audio;
};

}  // namespace tess::test
