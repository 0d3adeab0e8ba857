#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace tess {

class Engine;

// The orthographic main camera: it looks along +z, shows 2 x orthographicSize world units of height and
// the reference area's aspect, and sits 10 units in front of the UI plane (at z = -10 when made by
// Create). Screen points go through the input's screen <-> reference mapping (letterboxing); it does not
// rotate. A screen point's z is the distance in front of the camera, as world points' z is returned.
class Camera : public Behaviour {
public:
    static constexpr float DefaultOrthographicSize = 5.0f;
    static constexpr float UiDistance = 10.0f;

    float orthographicSize = DefaultOrthographicSize;

    // The first shown and enabled camera of the current engine, or nullptr.
    static Camera* Main();
    // A "Main Camera" root object centred on the origin, UiDistance in front of the UI plane.
    static Camera* Create(Engine& engine, const char* name = "Main Camera");

    float Aspect() const;
    float UnitsPerReferencePixel() const;

    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec2 ReferenceToWorld(Vec2 reference) const;
    Vec2 WorldToReference(Vec2 world) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;
};

}  // namespace tess
