#pragma once

#include <memory>
#include <string>

namespace tess {

// A sound the game can play. Backends hand out one shared clip per file; the decoded samples stay inside
// the backend, so a clip outlives a backend swap and is looked up again by path in the new one.
struct AudioClip {
    std::string name;  // the file name without folder and extension ("button_click")
    std::string path;
    double length = 0;  // seconds; 0 when the backend does not decode (silent backends)
};

using ClipHandle = std::shared_ptr<const AudioClip>;

// The clip name for a path: its file name without the extension.
std::string ClipNameFromPath(const std::string& path);

}  // namespace tess
