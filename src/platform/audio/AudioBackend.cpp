/*
 * Keeps the current service context's backend in a slot that starts out silent; sound calls fetch
 * it through Current(), and Install swaps it.
 */
#include "platform/audio/AudioBackend.h"

#include <filesystem>

#include "platform/audio/NullAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {
struct InstalledBackend {
    std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudio>();
};
std::unique_ptr<AudioBackend>& CurrentSlot() { return ServiceContext::Current().Get<InstalledBackend>().backend; }
}  // namespace

// "sounds/button_click.wav" gives "button_click"; only the last extension is dropped.
std::string ClipNameFromPath(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

double AudioBackend::Now() const {
    // A substituted clock belongs to this backend, so a newly installed one does not inherit it.
    if (clock_) return clock_();
    const Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->Time() : 0.0;
}

AudioBackend& AudioBackend::Current() {
    return *CurrentSlot();
}

void AudioBackend::Install(std::unique_ptr<AudioBackend> backend) {
    // Free the old backend first: only one can hold the audio device.
    CurrentSlot().reset();
    // Null becomes NullAudio here, which lets Current() dereference the slot unchecked.
    CurrentSlot() = backend ? std::move(backend) : std::make_unique<NullAudio>();
}

}  // namespace tess
