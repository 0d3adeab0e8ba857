#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace tess {

namespace {

struct SystemList {
    std::vector<EventSystem*> systems;
};
std::vector<EventSystem*>& Systems() { return ServiceContext::Current().Get<SystemList>().systems; }

// The object behind a handle, if it may still be called: alive, not marked for destruction, shown.
GameObject* Live(const Handle<GameObject>& h) {
    GameObject* o = h.Get();
    return o && !o->IsDestroyed() && o->ActiveInHierarchy() ? o : nullptr;
}

bool Same(const Handle<GameObject>& a, const Handle<GameObject>& b) {
    GameObject* o = a.Get();
    return o && o == b.Get();
}

// Which pointer interfaces a component's type implements, worked out with dynamic_cast once per type
// and remembered: the lookups below run on every press, drag step and hover change.
enum HandlerBits : unsigned {
    IsBehaviour = 1u << 0,
    Down = 1u << 1,
    Up = 1u << 2,
    Click = 1u << 3,
    Enter = 1u << 4,
    Exit = 1u << 5,
    BeginDrag = 1u << 6,
    Drag = 1u << 7,
    EndDrag = 1u << 8,
    Drop = 1u << 9,
};

template <class T>
constexpr unsigned BitOf() {
    if constexpr (std::is_same_v<T, IPointerDownHandler>) return Down;
    else if constexpr (std::is_same_v<T, IPointerUpHandler>) return Up;
    else if constexpr (std::is_same_v<T, IPointerClickHandler>) return Click;
    else if constexpr (std::is_same_v<T, IPointerEnterHandler>) return Enter;
    else if constexpr (std::is_same_v<T, IPointerExitHandler>) return Exit;
    else if constexpr (std::is_same_v<T, IBeginDragHandler>) return BeginDrag;
    else if constexpr (std::is_same_v<T, IDragHandler>) return Drag;
    else if constexpr (std::is_same_v<T, IEndDragHandler>) return EndDrag;
    else if constexpr (std::is_same_v<T, IDropHandler>) return Drop;
}

unsigned HandlerMask(const Component* c) {
    // Only behaviours take notifications; a graphic is one (an engine kind), so it is asked too.
    if (!c->IsBehaviour()) return 0;
    // Keyed by the type's identity object; should a type ever show two of them it is merely worked out
    // twice, the answer is the same. A fixed open-addressed table: learning a type takes no heap call
    // (a game has far fewer behaviour types; were it ever full, the rest are worked out every time).
    struct Entry {
        const std::type_info* type = nullptr;
        unsigned mask = 0;
    };
    constexpr size_t Slots = 512;
    static std::array<Entry, Slots> masks;
    const std::type_info* type = &typeid(*c);
    size_t slot = (reinterpret_cast<uintptr_t>(type) >> 4) % Slots;
    for (size_t probe = 0; probe < Slots; ++probe, slot = (slot + 1) % Slots) {
        if (masks[slot].type == type) return masks[slot].mask;
        if (!masks[slot].type) break;
    }
    unsigned mask = 0;
    if (auto* b = dynamic_cast<const Behaviour*>(c)) {
        mask |= IsBehaviour;
        if (dynamic_cast<const IPointerDownHandler*>(b)) mask |= Down;
        if (dynamic_cast<const IPointerUpHandler*>(b)) mask |= Up;
        if (dynamic_cast<const IPointerClickHandler*>(b)) mask |= Click;
        if (dynamic_cast<const IPointerEnterHandler*>(b)) mask |= Enter;
        if (dynamic_cast<const IPointerExitHandler*>(b)) mask |= Exit;
        if (dynamic_cast<const IBeginDragHandler*>(b)) mask |= BeginDrag;
        if (dynamic_cast<const IDragHandler*>(b)) mask |= Drag;
        if (dynamic_cast<const IEndDragHandler*>(b)) mask |= EndDrag;
        if (dynamic_cast<const IDropHandler*>(b)) mask |= Drop;
    }
    if (!masks[slot].type) masks[slot] = {type, mask};
    return mask;
}

// The nearest object from `from` up through its ancestors with a switched-on behaviour taking any of
// the notifications in `bits`.
GameObject* FindHandlerWith(GameObject* from, unsigned bits) {
    for (GameObject* o = from; o; o = o->Parent()) {
        if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
        for (const auto& c : o->Components())
            if ((HandlerMask(c.get()) & bits) && static_cast<Behaviour*>(c.get())->IsActiveAndEnabled()) return o;
    }
    return nullptr;
}

template <class T>
GameObject* FindHandler(GameObject* from) {
    return FindHandlerWith(from, BitOf<T>());
}

// A drag source takes the begin-drag or the drag notification.
GameObject* FindDragSource(GameObject* from) {
    return FindHandlerWith(from, Drag | BeginDrag);
}

// World transform built down the tree during a raycast, so each object costs one composition instead
// of a walk up its parent chain. Columns: the three axes and the translation.
struct Affine {
    Vec3 c[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    Vec3 Point(Vec3 p) const { return c[0] * p.x + c[1] * p.y + c[2] * p.z + c[3]; }
    Vec3 Direction(Vec3 v) const { return c[0] * v.x + c[1] * v.y + c[2] * v.z; }
    // The same mapping as Transform::TransformPoint: scale, then rotate, then translate.
    Affine Then(const Transform& t) const {
        Affine out;
        const Quat& q = t.localRotation;
        if (q.x == 0 && q.y == 0 && q.z == 0) {
            // Most UI objects are not rotated: skip the quaternion work.
            out.c[0] = c[0] * t.localScale.x;
            out.c[1] = c[1] * t.localScale.y;
            out.c[2] = c[2] * t.localScale.z;
        } else {
            out.c[0] = Direction(q * Vec3{t.localScale.x, 0, 0});
            out.c[1] = Direction(q * Vec3{0, t.localScale.y, 0});
            out.c[2] = Direction(q * Vec3{0, 0, t.localScale.z});
        }
        out.c[3] = Point(t.localPosition);
        return out;
    }
};

// The world mapping of an object, composed from the root down without a scratch list.
Affine WorldOf(const GameObject& o) {
    const GameObject* parent = o.Parent();
    return parent ? WorldOf(*parent).Then(o.transform) : Affine{}.Then(o.transform);
}

// Whether a shown object below `o` holds a group that blocks raycasts whatever its parents say.
bool MayBlockAgain(const GameObject& o) {
    for (const GameObject* child : o.Children()) {
        if (child->RaycastTargetsInTree() == 0 || !child->ActiveInHierarchy() || child->IsDestroyed()) continue;
        auto* group = static_cast<const CanvasGroup*>(child->FirstOfKind(Component::KindGroup));
        if ((group && group->ignoreParentGroups && group->blocksRaycasts) || MayBlockAgain(*child)) return true;
    }
    return false;
}

// Walks the drawing order backwards (children before their parent, later siblings first) and collects
// raycast targets whose rectangle, as the orthographic camera sees it, contains the point.
struct Raycaster {
    Vec2 point;  // world units on the UI plane
    bool all = false;
    std::vector<GameObject*>& hits;  // cleared by the caller, reused between raycasts

    // The rectangle projected along the view axis is a parallelogram; a collapsed one (scale 0, seen
    // edge-on) catches nothing.
    bool Contains(const Affine& m, Vec2 pivot, Vec2 size) const {
        Vec3 origin = m.Point({-pivot.x * size.x, -pivot.y * size.y, 0});
        Vec3 u = m.Direction({size.x, 0, 0});
        Vec3 v = m.Direction({0, size.y, 0});
        float det = u.x * v.y - u.y * v.x;
        // Projected area against the real one: thin rectangles still count, edge-on ones do not.
        if (!(std::fabs(det) > 1e-5f * u.Length() * v.Length())) return false;
        Vec2 d = point - origin.XY();
        float a = (d.x * v.y - d.y * v.x) / det;
        float b = (u.x * d.y - u.y * d.x) / det;
        constexpr float Edge = 1e-5f;  // edges count, as in Rect::Contains
        return a >= -Edge && a <= 1 + Edge && b >= -Edge && b <= 1 + Edge;
    }

    // Returns true once the search is over (first hit when not collecting all).
    bool Visit(GameObject* o, const Affine& parent, Vec2 parentSize, bool blocks) {
        // A subtree without a single raycast target cannot be hit: most of a scene (the board's cells,
        // labels, decoration) is skipped here without composing a transform.
        if (o->RaycastTargetsInTree() == 0 || !o->ActiveInHierarchy() || o->IsDestroyed()) return false;
        // Same rule as CanvasGroup::BlocksRaycasts, applied top-down.
        if (auto* group = static_cast<CanvasGroup*>(o->FirstOfKind(Component::KindGroup)))
            blocks = group->ignoreParentGroups ? group->blocksRaycasts : blocks && group->blocksRaycasts;
        // A subtree that lets the pointer through (a hidden panel, the carried piece) catches nothing
        // unless a group below it takes the pointer back: skip its transforms altogether.
        if (!blocks && !MayBlockAgain(*o)) return false;
        Affine m = parent.Then(o->transform);
        auto* rect = static_cast<RectTransform*>(o->FirstOfKind(Component::KindRect));
        bool target = false;
        if (o->OwnRaycastTargets() != 0)
            for (const auto& c : o->Components())
                if (c->Kind() == Component::KindGraphic) {
                    auto* g = static_cast<Graphic*>(c.get());
                    if (g->raycastTarget && g->Enabled()) target = true;
                }
        Vec2 size{};
        if (rect) size = Vec2::Scale(parentSize, rect->anchorMax - rect->anchorMin) + rect->sizeDelta;
        const auto& children = o->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->RaycastTargetsInTree() != 0 && Visit(*it, m, size, blocks)) return true;
        if (target && blocks && rect && Contains(m, rect->pivot, size)) {
            hits.push_back(o);
            if (!all) return true;
        }
        return false;
    }

    std::vector<Canvas*>* canvasBuffer = nullptr;  // reused between raycasts
    std::vector<GameObject*>* rootBuffer = nullptr;

    void Run(const Engine& engine) {
        std::vector<Canvas*>& canvases = *canvasBuffer;
        Canvas::InDrawOrder(engine, canvases, *rootBuffer);
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
            GameObject& root = (*it)->gameObject();
            Affine above;
            Vec2 parentSize{};
            bool blocks = true;
            if (GameObject* parent = root.Parent()) {
                above = WorldOf(*parent);
                if (auto* pr = parent->GetComponent<RectTransform>()) parentSize = pr->GetRect().Size();
                blocks = CanvasGroup::BlocksRaycasts(*parent);
            }
            if (Visit(&root, above, parentSize, blocks)) return;
        }
    }
};

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    for (EventSystem* other : Systems())
        if (&other->engine_ == &engine) Log::Warning("a second event system was attached to the engine");
    Systems().push_back(this);
    engine_.AddStage(this);
}

EventSystem::~EventSystem() {
    engine_.RemoveStage(this);
    std::erase(Systems(), this);
}

EventSystem* EventSystem::Current() {
    Engine* engine = Engine::CurrentOrNull();
    auto& systems = Systems();
    for (auto it = systems.rbegin(); it != systems.rend(); ++it)
        if (&(*it)->engine_ == engine) return *it;
    return nullptr;
}

GameObject* EventSystem::Raycast(Vec2 reference) const {
    hitBuffer_.clear();
    Raycaster r{Canvas::ReferenceToWorld(reference), false, hitBuffer_};
    r.canvasBuffer = &canvasBuffer_;
    r.rootBuffer = &rootBuffer_;
    r.Run(engine_);
    return hitBuffer_.empty() ? nullptr : hitBuffer_.front();
}

std::vector<GameObject*> EventSystem::RaycastAll(Vec2 reference) const {
    std::vector<GameObject*> hits;
    Raycaster r{Canvas::ReferenceToWorld(reference), true, hits};
    r.canvasBuffer = &canvasBuffer_;
    r.rootBuffer = &rootBuffer_;
    r.Run(engine_);
    return hits;
}

const PointerEventData* EventSystem::Pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.present && Live(it->second.enter) != nullptr;
}

void EventSystem::Input(Engine&) {
    for (auto& [id, p] : pointers_) p.changedThisFrame = false;
    input_.BeginFrame();
    while (auto change = input_.ApplyNext()) Process(*change);
    // A pointer that stands still still sees the interface change under it (an overlay coming up).
    // A hover needs no frame-exact answer, so a resting, unpressed pointer is looked at every fourth
    // frame: the raycast is the biggest cost of an idle frame.
    const bool refresh = engine_.FrameCount() % HoverRefreshFrames == 0;
    for (auto& [id, p] : pointers_)
        if (p.present && !p.changedThisFrame && (p.pressed || refresh)) UpdateHover(p);
    std::erase_if(pointers_, [](const auto& entry) { return entry.first != 0 && !entry.second.present; });
}

void EventSystem::Process(const PointerChange& change) {
    PointerState& p = pointers_[change.pointer];
    PointerEventData& d = p.data;
    d.pointerId = change.pointer;
    const Vec2 reference = input_.ScreenToReference(change.screenPosition);
    const bool moved = !p.present || !(reference == d.position);
    d.delta = p.present ? reference - d.position : Vec2{};
    d.position = reference;
    d.screenPosition = change.screenPosition;
    Vec2 world = Canvas::ReferenceToWorld(reference);
    d.worldPosition = {world.x, world.y, 0};
    p.present = true;
    p.touch = change.touch;
    p.changedThisFrame = true;

    UpdateHover(p);
    switch (change.action) {
        case InputAction::Down:
            if (!p.pressed) Press(p);
            break;
        case InputAction::Move:
            if (p.pressed && moved) DragStep(p);
            break;
        case InputAction::Up:
            // The release position counts as the last movement of the drag.
            if (p.pressed && moved) DragStep(p);
            if (p.pressed) Release(p);
            if (p.touch) {
                ExitAll(p);
                p.present = false;
            }
            break;
    }
}

void EventSystem::Sync(PointerState& p) const {
    auto raw = [](const Handle<GameObject>& h) {
        GameObject* o = h.Get();
        return o && !o->IsDestroyed() ? o : nullptr;
    };
    p.data.pointerEnter = raw(p.enter);
    p.data.pointerPress = raw(p.press);
    p.data.pointerDrag = raw(p.drag);
}

template <class T>
void EventSystem::Execute(const Handle<GameObject>& target, PointerState& p,
                          void (T::*method)(PointerEventData&)) {
    GameObject* o = Live(target);
    if (!o) return;
    // Every switched-on receiver on the object, taken before any runs: a handler may change the list.
    // Objects rarely carry more than a few; a handler may dispatch again, so the list is local.
    constexpr size_t Inline = 8;
    std::array<Handle<Behaviour>, Inline> local;
    std::vector<Handle<Behaviour>> more;
    size_t count = 0;
    for (const auto& c : o->Components()) {
        if (!(HandlerMask(c.get()) & BitOf<T>())) continue;
        auto* b = static_cast<Behaviour*>(c.get());
        if (!b->IsActiveAndEnabled()) continue;
        if (count < Inline) local[count] = Handle<Behaviour>(b);
        else more.emplace_back(b);
        ++count;
    }
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = (i < Inline ? local[i] : more[i - Inline]).Get();
        if (!b || b->gameObject().IsDestroyed() || !b->IsActiveAndEnabled()) continue;
        Sync(p);
        (dynamic_cast<T*>(b)->*method)(p.data);
    }
}

void EventSystem::UpdateHover(PointerState& p) {
    GameObject* hit = Raycast(p.data.position);
    // Most calls find the same chain as before: compare first, without building anything.
    {
        size_t i = 0;
        bool same = true;
        for (GameObject* o = hit; o; o = o->Parent(), ++i)
            if (i >= p.hovered.size() || p.hovered[i].Get() != o) {
                same = false;
                break;
            }
        if (same && i == p.hovered.size()) return;
    }
    // The new chain goes into the old chain's list and the old one is kept aside: both lists keep their
    // room, so a pointer crossing objects takes no heap call. Handlers get copies of the two chains'
    // handles one by one, so one that moves the pointer state cannot pull a list from under the walk.
    std::swap(p.hovered, p.wasHovered);
    p.hovered.clear();
    for (GameObject* o = hit; o; o = o->Parent()) p.hovered.emplace_back(o);
    auto contains = [](const std::vector<Handle<GameObject>>& list, const Handle<GameObject>& h) {
        return std::any_of(list.begin(), list.end(), [&](const Handle<GameObject>& x) { return Same(x, h); });
    };
    for (size_t i = 0; i < p.wasHovered.size(); ++i) {
        const Handle<GameObject> h = p.wasHovered[i];
        if (!contains(p.hovered, h)) Execute<IPointerExitHandler>(h, p, &IPointerExitHandler::OnPointerExit);
    }
    p.enter = Handle<GameObject>(hit);
    for (size_t i = 0; i < p.hovered.size(); ++i) {
        const Handle<GameObject> h = p.hovered[i];
        if (!contains(p.wasHovered, h)) Execute<IPointerEnterHandler>(h, p, &IPointerEnterHandler::OnPointerEnter);
    }
}

void EventSystem::ExitAll(PointerState& p) {
    std::vector<Handle<GameObject>> old = std::move(p.hovered);
    p.hovered.clear();
    for (const auto& h : old) Execute<IPointerExitHandler>(h, p, &IPointerExitHandler::OnPointerExit);
    p.enter.Reset();
    Sync(p);
}

void EventSystem::Press(PointerState& p) {
    PointerEventData& d = p.data;
    p.pressed = true;
    d.pressPosition = d.position;
    d.pressWorldPosition = d.worldPosition;
    d.eligibleForClick = true;
    d.dragging = false;
    d.delta = {};

    // Targets are picked before any handler runs: the down handler may rebuild the tree.
    GameObject* hit = Live(p.enter);
    Handle<GameObject> down(FindHandler<IPointerDownHandler>(hit));
    Handle<GameObject> click(FindHandler<IPointerClickHandler>(hit));
    p.press = down ? down : click;
    p.drag = Handle<GameObject>(FindDragSource(hit));

    const double now = engine_.Time();
    if (Same(p.press, p.lastPress) && now - d.clickTime < doubleClickTime)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    p.lastPress = p.press;

    Execute<IPointerDownHandler>(down, p, &IPointerDownHandler::OnPointerDown);
}

void EventSystem::DragStep(PointerState& p) {
    PointerEventData& d = p.data;
    if (!d.dragging) {
        if (!Live(p.drag)) return;
        if (Vec2::Distance(d.position, d.pressPosition) < dragThreshold) return;
        d.dragging = true;
        d.eligibleForClick = false;
        Execute<IBeginDragHandler>(p.drag, p, &IBeginDragHandler::OnBeginDrag);
    }
    Execute<IDragHandler>(p.drag, p, &IDragHandler::OnDrag);
}

void EventSystem::Release(PointerState& p) {
    PointerEventData& d = p.data;
    const Handle<GameObject> hit = p.enter;
    Execute<IPointerUpHandler>(p.press, p, &IPointerUpHandler::OnPointerUp);
    Handle<GameObject> click(FindHandler<IPointerClickHandler>(Live(hit)));
    if (d.eligibleForClick && Same(p.press, click))
        Execute<IPointerClickHandler>(click, p, &IPointerClickHandler::OnPointerClick);
    if (d.dragging) {
        // The drop target learns of the drop before the dragged object hears that its drag ended.
        Handle<GameObject> drop(FindHandler<IDropHandler>(Live(hit)));
        Execute<IDropHandler>(drop, p, &IDropHandler::OnDrop);
        Execute<IEndDragHandler>(p.drag, p, &IEndDragHandler::OnEndDrag);
    }
    p.pressed = false;
    d.dragging = false;
    d.eligibleForClick = false;
    p.press.Reset();
    p.drag.Reset();
    Sync(p);
}

}  // namespace tess
