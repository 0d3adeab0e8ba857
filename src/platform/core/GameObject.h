#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SmallBlockPool.h"
#include "platform/core/Transform.h"

namespace tess {

class Engine;
class Behaviour;

// A scene object: a name, an own active flag, a parent and ordered children, a transform and
// components. Created and owned by the engine; destroyed at the end of the frame.
class GameObject : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    // Objects, their lists and their components' memory come from the small-block pool: a piece
    // built and destroyed in play takes no heap call.
    static void* operator new(size_t size) { return SmallBlockPool::Allocate(size); }
    static void operator delete(void* p, size_t size) noexcept { SmallBlockPool::Free(p, size); }

    using ChildList = PoolVector<GameObject*>;
    using ComponentList = PoolVector<std::unique_ptr<Component>>;

    std::string name;
    Transform transform{*this};

    Engine& engine() const { return engine_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    GameObject* Parent() const { return parent_; }
    const ChildList& Children() const { return children_; }
    // Re-parents the object (nullptr makes it a root of its scene). With worldPositionStays the world
    // position is kept; otherwise the local values are.
    void SetParent(GameObject* parent, bool worldPositionStays = false);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    GameObject* FindChild(std::string_view childName) const;  // direct children only

    // Marked for destruction at the end of the frame.
    bool IsDestroyed() const { return destroyRequested_; }
    int SceneId() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }

    // The component as a T, or nullptr. Behaviours and the engine's own kinds are told apart without a
    // dynamic_cast: lookups run in per-frame walks.
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_same_v<T, Behaviour>)
            return c->IsBehaviour() ? static_cast<Behaviour*>(c) : nullptr;
        else if constexpr (KindOf<T> != 0)
            return c->Kind() == KindOf<T> ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }

    template <class T>
    T* GetComponent() const {
        if constexpr (KindOf<T> != 0) {
            if (!freeing_) return static_cast<T*>(FirstOfKind(KindOf<T>));
        }
        for (const auto& c : components_)
            if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }

    // The first component of one of the engine's own kinds (a single Component::KindBits bit), kept as
    // components are attached: rect and group lookups run for every object of every raycast and layout.
    Component* FirstOfKind(unsigned kind) const {
        const unsigned i = KindIndex(kind);
        return i < firstOfKind_.size() ? firstOfKind_[i] : nullptr;
    }
    // Raycast targets on this object itself (RaycastTargetsInTree counts its subtree).
    int OwnRaycastTargets() const { return ownRaycastTargets_; }

    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = As<T>(c.get())) out.push_back(t);
        return out;
    }

    // Depth first, this object included; hidden objects only when includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (GameObject* child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = As<T>(c.get())) out.push_back(t);
        for (GameObject* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }

    const ComponentList& Components() const { return components_; }

    // Components that count as raycast targets on this object and everything below it, hidden or
    // not. Zero means no raycast can hit anything in the subtree.
    int RaycastTargetsInTree() const { return raycastTargets_; }

private:
    friend class Engine;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    // Refreshes the subtree's active flags and tells the engine what was shown or hidden.
    void RefreshAndNotify();
    void RefreshActiveInHierarchy(std::vector<GameObject*>& becameActive, std::vector<GameObject*>& becameInactive);
    void DetachFromParent();
    void AddRaycastTargets(int delta);
    static constexpr unsigned KindIndex(unsigned kind) { return kind == 0 ? 32u : unsigned(std::countr_zero(kind)); }

    Engine& engine_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool pendingFree_ = false;
    bool freeing_ = false;
    int sceneId_ = 0;  // only meaningful on roots
    int raycastTargets_ = 0;
    int ownRaycastTargets_ = 0;
    std::array<Component*, 4> firstOfKind_{};  // by bit of Component::KindBits
    uint64_t serial_ = 0;  // creation order, set by the engine
    GameObject* parent_ = nullptr;
    ChildList children_;
    ComponentList components_;
};

}  // namespace tess
