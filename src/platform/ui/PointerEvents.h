#pragma once

#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace tess {

class GameObject;

// What a pointer notification carries. Positions are in reference pixels (origin bottom left, y up)
// unless named otherwise. The object pointers are valid for the duration of the call; they are null
// once the object is gone.
struct PointerEventData {
    int pointerId = 0;    // 0: the primary pointer (mouse or first touch); further touches 1, 2, ...
    int button = 0;       // only the primary button exists
    Vec2 position;        // current position
    Vec2 delta;           // movement since this pointer's previous event
    Vec2 pressPosition;   // where the current press began
    Vec2 screenPosition;  // current position in screen pixels
    Vec3 worldPosition;   // where the pointer meets the UI plane, world units
    Vec3 pressWorldPosition;

    GameObject* pointerEnter = nullptr;  // topmost raycast target under the pointer
    GameObject* pointerPress = nullptr;  // object that took the press (down or click handler)
    GameObject* pointerDrag = nullptr;   // drag source picked at the press
    bool dragging = false;               // begin drag has been sent for this press
    bool eligibleForClick = false;       // pressed and no drag has started
    int clickCount = 0;                  // 2 for a double click on the same object
    double clickTime = 0;                // game time of the last click
};

// A behaviour receives a notification by implementing its interface. Handlers are looked up from the
// object under the pointer up through its ancestors; switched-off behaviours are skipped.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& eventData) = 0;
};

}  // namespace tess
