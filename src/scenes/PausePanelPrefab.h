#pragma once

namespace tess {

class GameObject;

// The match screen's pause button ("pause", top left of the top bar) and the pause panel over the whole
// screen (buttons "pause_continue", "pause_close", "pause_end"), closed at start. Build it after the rest
// of the match screen so the panel draws, and takes the pointer, above everything else.
class PausePanelPrefab {
public:
    // Returns the panel's root, which carries the PausePanel.
    static GameObject* Build(GameObject* canvasRoot);
};

}  // namespace tess
