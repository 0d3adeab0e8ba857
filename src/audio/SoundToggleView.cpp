#include "audio/SoundToggleView.h"

#include "analytics/AnalyticsManager.h"
#include "audio/SoundManager.h"
#include "platform/audio/AudioBackend.h"

namespace tess {

namespace {
// Without a device nothing is heard, whatever the settings say: the icon shows what is in force.
bool Heard(bool muted) { return !muted && AudioBackend::Current().HasOutput(); }
}  // namespace

void SoundToggleView::Awake() {
    Init(Heard(SoundManager::GetIsSoundsMuted()));
}

void SoundToggleView::OnSoundClick() {
    const bool wasMuted = SoundManager::GetIsSoundsMuted();
    const bool muted = !wasMuted;
    // Both follow the effects flag, so they end equal even if they differed.
    SoundManager::SoundToggled(muted);
    SoundManager::MusicToggled(muted);
    OnValueChanged(Heard(muted));
    AnalyticsManager::OnSoundClick(muted);
}

}  // namespace tess
