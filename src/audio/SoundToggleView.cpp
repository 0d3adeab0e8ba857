#include "audio/SoundToggleView.h"

#include "analytics/AnalyticsManager.h"
#include "audio/SoundManager.h"

namespace tess {

void SoundToggleView::Awake() {
    Init(!SoundManager::GetIsSoundsMuted());
}

void SoundToggleView::OnSoundClick() {
    const bool wasMuted = SoundManager::GetIsSoundsMuted();
    const bool muted = !wasMuted;
    // Both follow the effects flag, so they end equal even if they differed.
    SoundManager::SoundToggled(muted);
    SoundManager::MusicToggled(muted);
    OnValueChanged(wasMuted);
    AnalyticsManager::OnSoundClick(muted);
}

}  // namespace tess
