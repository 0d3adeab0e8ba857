/*
 * Creates one object under the parent, gives it an AppearanceManager and fills in that component's
 * backdrop, tray and cell images, which keep the order of the spots passed in.
 */
#include "scenes/BoardIntroPrefab.h"

#include "board/SpotView.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "screen/AppearanceManager.h"

namespace tess {

// The parent must not be null, since the engine is taken from it. A null spot is skipped, and so
// is one without an Image.
AppearanceManager* BoardIntroPrefab::Build(GameObject* parent, Image* boardBackground,
                                           const std::vector<SpotView*>& spots, ItemViewManager* tray) {
    Engine& engine = parent->engine();
    Engine::BuildScope scope(engine);
    auto* intro = engine.CreateObject("BoardIntro", parent)->AddComponent<AppearanceManager>();
    intro->boardBackground = boardBackground;
    intro->itemViewManager = tray;
    // Slots outside the hexagon are never drawn, so they have nothing to slide in.
    for (SpotView* spot : spots)
        if (spot && !spot->isDisabled)
            if (auto* image = spot->gameObject().GetComponent<Image>()) intro->spotsImages.push_back(image);
    return intro;
}

}  // namespace tess
