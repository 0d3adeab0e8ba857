#pragma once

namespace tess {

class GameObject;

// The tutorial popup: four drawn slides that teach the game (placing a piece, clearing a line, combos and
// streaks, trash / shuffle / clock), page dots, the buttons "tutorial_next" and "tutorial_close", and a
// swipe detector when the scene has none. Hidden at start; in the match scene it opens by itself until
// the player has closed it once. Build it after the screen it covers, and in the match scene before the
// board intro (the intro must see the pause the tutorial sets on its first frame).
class TutorialPrefab {
public:
    static constexpr int SlideCount = 4;

    // Returns the panel's root, which carries the TutorialPanel.
    static GameObject* Build(GameObject* canvasRoot);
};

}  // namespace tess
