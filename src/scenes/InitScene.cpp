#include "scenes/InitScene.h"

#include "match/InitManager.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "scenes/PersistentObjects.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

void InitScene::Build(Engine& engine) {
    // The persistent objects are made once, by the first load of this scene.
    if (!PersistentManager::Instance()) PersistentObjects::Build(engine);
    GameObject* root = widgets::Screen(engine, "InitCanvas");
    ui::AddImage(ui::Rect(root, "Logo", {0.5f, 0.55f}, {420, 420}, {0, 0}), Sprites::Get(ArtId::LogoTessaroo));
    widgets::Label(root, "Title", {0.5f, 0.38f}, {1000, 160}, {0, 0}, "Tessaroo", 110, style::Accent);
    root->AddComponent<InitManager>();
}

}  // namespace tess
