/*
 * Builds the scene that the screen tests run in and resets the process-wide services around each
 * test. SetUp installs the recording audio, loads an empty GamePlay scene and creates the canvas
 * before the sound manager and the overlay, because the first loads its clips through the audio
 * and the second hangs from the canvas. Derived fixtures add their own objects with MakeRect, call
 * StartMatch when they need match data, and read sounds and trace lines back through Played and
 * TraceOf.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "match/OverlayPanelView.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screen/MessageBox.h"
#include "screen/ScalePingPong.h"
#include "support/EngineFixture.h"

namespace tess::test {

// The match scene loaded with a canvas, recording audio behind a sound manager (TimeLeft and TrashUsed
// have clips), an input overlay, a captured trace and the match state as at process start.
class ScreenFixture : public EngineFixture {
protected:
    static constexpr int GamePlay = 2;
    static constexpr int GameOver = 3;

    // Not owned: SetUp moves the recording into AudioBackend, so this pointer is good only until
    // TearDown installs null in its place.
    RecordingAudio* audio = nullptr;
    Canvas* canvas = nullptr;
    OverlayPanelView* overlay = nullptr;

    void SetUp() override {
        PreferencesStore::Install(nullptr);
        TournamentPlatform::Install(nullptr);
        ServiceContext::ResetStatics();
        Trace::Capture(true);
        auto recording = std::make_unique<RecordingAudio>();
        audio = recording.get();
        AudioBackend::Install(std::move(recording));

        // The scene builders are empty, so the canvas and the objects on it have to be made after
        // the load.
        engine.Scenes().Register(GamePlay, "GamePlay", [](Engine&) {});
        engine.Scenes().Register(GameOver, "GameOver", [](Engine&) {});
        engine.LoadSceneNow(GamePlay);
        canvas = Canvas::Create(engine, "Canvas");
        MakeSoundManager();
        MakeOverlay();
    }
    void TearDown() override {
        ServiceContext::ResetStatics();
        AudioBackend::Install(nullptr);
        PreferencesStore::Install(nullptr);
    }

    GameObject* Root() const { return &canvas->gameObject(); }

    // The match rules the board would copy into Data when it is created.
    void StartMatch(int seconds, int trashes = 2, int shuffles = 2, int bombs = 0) {
        // The parameters must be in place before Data::Init takes them over. StartMatch(60) passes
        // "60", "2", "2" and "0", after which Data::TimeLeft() reads 60.
        GameParam::InitWith({{"time", std::to_string(seconds)},
                             {"trashes", std::to_string(trashes)},
                             {"shuffles", std::to_string(shuffles)},
                             {"bombs", std::to_string(bombs)}});
        Data::Init();
    }

    // A rectangle centred `position` away from an anchor point of its parent (the canvas by default).
    GameObject* MakeRect(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 size, Vec2 position) {
        GameObject* go = engine.CreateObject(name, parent ? parent : Root());
        go->AddComponent<RectTransform>()->Place(anchor, size, position, {0.5f, 0.5f});
        return go;
    }

    // The banner as the match screen has it: a band with a backdrop, the sliding label filling it.
    MessageBox* MakeBanner(bool withBackground = true) {
        // The scope covers both creating the components and wiring them, so the banner has its
        // pulse and backdrop set before the scope closes.
        Engine::BuildScope scope(engine);
        GameObject* band = MakeRect("BannerBand", nullptr, {0.5f, 0}, {1080, 100}, {0, 1650});
        // Without a background the band has no Image and the banner's background field is set to
        // null.
        Image* backdrop = withBackground ? band->AddComponent<Image>() : nullptr;
        GameObject* go = engine.CreateObject("Banner", band);
        go->AddComponent<RectTransform>()->FillParent();
        go->AddComponent<Text>();
        auto* pulse = go->AddComponent<ScalePingPong>();
        pulse->SetEnabled(false);
        auto* banner = go->AddComponent<MessageBox>();
        banner->scalePingPong = pulse;
        banner->background = backdrop;
        return banner;
    }

    // Clip names of the effects played so far.
    std::vector<std::string> Played() const {
        std::vector<std::string> names;
        for (const auto& r : audio->OneShots()) names.push_back(r.clip);
        return names;
    }
    int PlayedCount(const std::string& clip) const {
        int n = 0;
        // The comparison is evaluated first and adds 1 for a match, so a clip played twice counts
        // twice.
        for (const auto& name : Played()) n += name == clip;
        return n;
    }
    // Trace lines of one type.
    std::vector<std::string> TraceOf(const std::string& type) const {
        std::vector<std::string> lines;
        // The closing quote is part of the search text, so asking for "Time" does not pick up
        // lines of type "TimeLeft". The match is literal: a space after the colon would prevent
        // it.
        for (const auto& line : Trace::Captured())
            if (line.find("\"type\":\"" + type + "\"") != std::string::npos) lines.push_back(line);
        return lines;
    }

private:
    void MakeSoundManager() {
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("SoundManager");
        auto* manager = go->AddComponent<SoundManager>();
        // Each event gets its own config holding a single clip. The clips come from the recording
        // backend, so it must be installed before this runs.
        for (auto [event, clip] : {std::pair{SoundEvent::TimeLeft, "timeleft.wav"},
                                   std::pair{SoundEvent::TrashUsed, "trash.wav"}}) {
            SoundConfig config;
            config.soundEvent = event;
            ClipConfig c;
            c.clip = audio->LoadClip(clip);
            config.clips.push_back(c);
            manager->soundConfigs.push_back(config);
        }
    }
    void MakeOverlay() {
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("Overlay", Root());
        go->AddComponent<RectTransform>()->FillParent();
        auto* image = go->AddComponent<Image>();
        overlay = go->AddComponent<OverlayPanelView>();
        overlay->view = image;
    }
};

}  // namespace tess::test
