#pragma once

#include <filesystem>
#include <vector>

#include "audio/SoundConfig.h"
#include "platform/audio/AudioClip.h"

namespace tess {

// The game's sound table over the clips generated into the assets folder, loaded through the current
// audio backend. A clip that fails to load stays in the table as an empty clip and plays nothing.
std::vector<SoundConfig> DefaultSoundTable();
std::vector<SoundConfig> DefaultSoundTable(const std::filesystem::path& audioDir);

// The looping background track.
ClipHandle DefaultMusicClip();
ClipHandle DefaultMusicClip(const std::filesystem::path& audioDir);

}  // namespace tess
