#include "platform/core/GameObject.h"

#include <algorithm>
#include <deque>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"

namespace tess {

GameObject::GameObject(Engine& engine, std::string name_) : name(std::move(name_)), engine_(engine) {}

GameObject::~GameObject() {
    // Components go first, while the object they point at is still whole. Its parent may be gone
    // already (a subtree is freed in creation order), so target counts are no longer kept.
    freeing_ = true;
    while (!components_.empty()) components_.pop_back();
}

void GameObject::AddRaycastTargets(int delta) {
    for (GameObject* o = this; o && !o->freeing_; o = o->parent_) o->raycastTargets_ += delta;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    Component* raw = component.get();
    if (components_.empty()) components_.reserve(4);  // a rect, a graphic or two, a behaviour: one allocation
    components_.push_back(std::move(component));
    if (const unsigned i = KindIndex(raw->Kind()); i < firstOfKind_.size() && !firstOfKind_[i]) firstOfKind_[i] = raw;
    if (raw->raycastTarget_) {
        ++ownRaycastTargets_;
        AddRaycastTargets(1);
    }
    if (raw->IsBehaviour()) engine_.RegisterBehaviour(*static_cast<Behaviour*>(raw));
}

int GameObject::SceneId() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->sceneId_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshAndNotify();
}

void GameObject::RefreshAndNotify() {
    // The lists are kept from one call to the next (showing, hiding or moving an object takes no heap
    // call once they have grown), one pair per nesting level: an OnEnable may show another object. A
    // deque keeps the outer levels' lists in place when a deeper level is added.
    struct Lists {
        std::vector<GameObject*> becameActive, becameInactive;
    };
    thread_local std::deque<Lists> levels;
    thread_local size_t depth = 0;
    if (levels.size() <= depth) levels.emplace_back();
    Lists& lists = levels[depth];
    lists.becameActive.clear();
    lists.becameInactive.clear();
    RefreshActiveInHierarchy(lists.becameActive, lists.becameInactive);
    struct Nest {
        size_t& depth;
        explicit Nest(size_t& d) : depth(d) { ++depth; }
        ~Nest() { --depth; }
    } nest(depth);
    engine_.OnActivationChanged(lists.becameActive, lists.becameInactive);
}

void GameObject::RefreshActiveInHierarchy(std::vector<GameObject*>& becameActive,
                                          std::vector<GameObject*>& becameInactive) {
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        (now ? becameActive : becameInactive).push_back(this);
    }
    for (GameObject* child : children_) child->RefreshActiveInHierarchy(becameActive, becameInactive);
}

void GameObject::DetachFromParent() {
    if (parent_) {
        if (raycastTargets_ != 0) parent_->AddRaycastTargets(-raycastTargets_);
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    Vec3 worldPos = transform.Position();
    Quat worldRot = transform.Rotation();
    int scene = SceneId();
    if (parent_)
        DetachFromParent();
    else
        std::erase(engine_.roots_, this);
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
        if (raycastTargets_ != 0) parent->AddRaycastTargets(raycastTargets_);
    } else {
        sceneId_ = scene;
        engine_.roots_.push_back(this);
    }
    if (worldPositionStays) {
        transform.SetPosition(worldPos);
        transform.SetRotation(worldRot);
    }
    RefreshAndNotify();
}

int GameObject::SiblingIndex() const {
    if (!parent_) return engine_.RootIndex(this);
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) {
        engine_.SetRootIndex(this, index);
        return;
    }
    auto& list = parent_->children_;
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (GameObject* child : children_)
        if (child->name == childName) return child;
    return nullptr;
}

}  // namespace tess
