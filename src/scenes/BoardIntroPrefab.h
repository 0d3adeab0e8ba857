#pragma once

#include <vector>

namespace tess {

class AppearanceManager;
class GameObject;
class Image;
class ItemViewManager;
class SpotView;

// Sets up the board's intro: the backdrop fades in, then every playable cell's own image slides into
// place, then the tray may fill. Build it once the board's cells exist, and after the tutorial.
class BoardIntroPrefab {
public:
    static AppearanceManager* Build(GameObject* parent, Image* boardBackground,
                                    const std::vector<SpotView*>& spots, ItemViewManager* tray);
};

}  // namespace tess
