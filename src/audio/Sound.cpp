/*
 * Formats a sound's log label; a null clip leaves just the prefix.
 */
#include "audio/Sound.h"

namespace tess {

std::string Sound::ToString() const {
    return "[Sound] " + (clip ? clip->name : std::string());
}

}  // namespace tess
