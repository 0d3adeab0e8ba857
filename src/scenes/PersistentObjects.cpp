/*
 * Creates two root objects that survive scene changes: a full-screen fader, whose CanvasGroup is
 * handed to PersistentManager, and a services object carrying audio and analytics.
 */
#include "scenes/PersistentObjects.h"

#include "analytics/AnalyticsManager.h"
#include "analytics/InitializeFacebook.h"
#include "audio/DefaultSoundTable.h"
#include "audio/SoundManager.h"
#include "match/DontDestroyOnLoad.h"
#include "match/PersistentManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

// Nothing here looks for an earlier call, so a second one would add another fader and another set
// of services.
void PersistentObjects::Build(Engine& engine) {
    // The fader draws over every scene; the tournament's own screens draw over it.
    GameObject* faderRoot = widgets::Screen(engine, "Fader", 100, false);
    GameObject* fader = ui::Fill(faderRoot, "FaderImage");
    ui::AddImage(fader, nullptr, style::Navy);
    auto* group = fader->AddComponent<CanvasGroup>();
    group->alpha = 0.0f;
    // The fader covers the screen even while transparent; if it blocked raycasts at start, it
    // would take the taps meant for the scenes below.
    group->blocksRaycasts = false;
    faderRoot->AddComponent<DontDestroyOnLoad>();
    faderRoot->AddComponent<PersistentManager>()->faderCanvasGroup = group;

    GameObject* services = engine.CreateObject("Services");
    services->AddComponent<DontDestroyOnLoad>();
    services->AddComponent<AudioSource>()->loop = true;
    auto* sound = services->AddComponent<SoundManager>();
    sound->soundConfigs = DefaultSoundTable();
    sound->background = DefaultMusicClip();
    services->AddComponent<AnalyticsManager>();
    services->AddComponent<InitializeFacebook>();
}

}  // namespace tess
