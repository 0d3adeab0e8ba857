/*
 * Keeps a per-context list of enabled cameras and converts points between screen, reference and
 * world space. A camera joins the list in OnEnable and leaves it in OnDisable or its destructor,
 * and Main picks from it. Screen conversions go through reference pixels in both directions, so
 * the Input service supplies the letterbox mapping and the camera adds only its position and zoom.
 */
#include "platform/ui/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Input.h"

namespace tess {

namespace {
// Enabled cameras in the order they were enabled; each removes itself when switched off or freed.
struct CameraList {
    std::vector<Camera*> cameras;
};
std::vector<Camera*>& EnabledCameras() { return ServiceContext::Current().Get<CameraList>().cameras; }
}  // namespace

Camera* Camera::Main() {
    Engine* engine = Engine::CurrentOrNull();
    // The list can hold cameras of several engines, so the engine is compared too; with no current
    // engine nothing matches.
    for (Camera* c : EnabledCameras())
        if (&c->engine() == engine && c->IsActiveAndEnabled() && !c->gameObject().IsDestroyed()) return c;
    return nullptr;
}

Camera* Camera::Create(Engine& engine, const char* name) {
    GameObject* go = engine.CreateObject(name);
    go->transform.localPosition = {0, 0, -UiDistance};
    return go->AddComponent<Camera>();
}

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}
void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}
Camera::~Camera() {
    // Erasing an absent entry does nothing, so this is harmless after OnDisable and otherwise
    // keeps a dangling pointer out of the list.
    std::erase(EnabledCameras(), this);
}

float Camera::Aspect() const {
    return Canvas::ReferenceWidth / Canvas::ReferenceHeight;
}

float Camera::UnitsPerReferencePixel() const {
    // At the default size this is 2 * 5 / 1920, about 0.0052, the inverse of Canvas::PixelsPerUnit
    // (192).
    return 2.0f * orthographicSize / Canvas::ReferenceHeight;
}

Vec2 Camera::ReferenceToWorld(Vec2 reference) const {
    Vec2 centre{Canvas::ReferenceWidth * 0.5f, Canvas::ReferenceHeight * 0.5f};
    return transform().Position().XY() + (reference - centre) * UnitsPerReferencePixel();
}

Vec2 Camera::WorldToReference(Vec2 world) const {
    Vec2 centre{Canvas::ReferenceWidth * 0.5f, Canvas::ReferenceHeight * 0.5f};
    return (world - transform().Position().XY()) / UnitsPerReferencePixel() + centre;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec2 world = ReferenceToWorld(Input::Current().ScreenToReference(screen.XY()));
    return {world.x, world.y, transform().Position().z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec2 screen = Input::Current().ReferenceToScreen(WorldToReference(world.XY()));
    return {screen.x, screen.y, world.z - transform().Position().z};
}

}  // namespace tess
