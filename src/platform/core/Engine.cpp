#include "platform/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/core/EngineStage.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace tess {

namespace {
Engine*& CurrentEngine() {
    static Engine* current = nullptr;
    return current;
}
}  // namespace

Engine::Engine(uint64_t seed) : random_(seed) {
    previous_ = CurrentEngine();
    CurrentEngine() = this;
}

Engine::~Engine() {
    // Tear down in an orderly way: every behaviour hears OnDisable/OnDestroy once.
    for (GameObject* root : std::vector<GameObject*>(roots_)) Destroy(root);
    ProcessDestroys();
    objects_.clear();
    if (CurrentEngine() == this) CurrentEngine() = previous_;
}

Engine& Engine::Current() {
    assert(CurrentEngine() && "no engine");
    return *CurrentEngine();
}

Engine* Engine::CurrentOrNull() { return CurrentEngine(); }

void Engine::Step(double dt) {
    // 1. Game time.
    time_ += dt;
    deltaTime_ = dt;
    ++frame_;
    // 2. Input and pointer dispatch.
    for (EngineStage* stage : std::vector<EngineStage*>(stages_)) stage->Input(*this);
    // 3. First-frame calls, then per-frame calls, in creation order.
    RunStarts();
    RunUpdates();
    // 4. Routines.
    routines_.ResumeAll(frame_, time_);
    // 5. Fades, destroys, scene load.
    fades_.Advance(time_);
    ProcessDestroys();
    if (pendingLoad_) DoSceneLoad();
    // 6. Drawing.
    for (EngineStage* stage : std::vector<EngineStage*>(stages_)) stage->Render(*this);
}

void Engine::RunStarts() {
    if (unstarted_.empty()) return;
    // Behaviours registered during these calls wait for the next frame.
    const size_t count = unstarted_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = unstarted_[i];
        if (!b->started_ && b->awoken_ && !b->destroyNotified_ && b->IsActiveAndEnabled()) {
            b->started_ = true;
            b->Start();
        }
    }
    std::erase_if(unstarted_, [](Behaviour* b) {
        bool leave = b->started_ || !b->enabled_ || !b->gameObject().ActiveInHierarchy();
        if (leave) b->queuedForStart_ = false;
        return leave;
    });
}

void Engine::QueueForStart(Behaviour& b) {
    if (b.started_ || b.queuedForStart_ || b.destroyNotified_) return;
    b.queuedForStart_ = true;
    auto at = std::upper_bound(unstarted_.begin(), unstarted_.end(), b.order_,
                               [](uint64_t order, const Behaviour* other) { return order < other->order_; });
    unstarted_.insert(at, &b);
}

void Engine::RunUpdates() {
    const size_t count = updating_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = updating_[i];
        if (b->enableNotified_ && b->started_ && !b->destroyNotified_ && b->IsActiveAndEnabled()) b->Update();
    }
    std::erase_if(updating_, [](Behaviour* b) {
        bool leave = !b->enableNotified_ || b->destroyNotified_;
        if (leave) b->inUpdateList_ = false;
        return leave;
    });
}

void Engine::AddToUpdates(Behaviour& b) {
    if (b.inUpdateList_) return;
    b.inUpdateList_ = true;
    auto at = std::upper_bound(updating_.begin(), updating_.end(), b.order_,
                               [](uint64_t order, const Behaviour* other) { return order < other->order_; });
    updating_.insert(at, &b);
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    objects_.push_back(std::move(object));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        raw->sceneId_ = activeSceneId_;
        roots_.push_back(raw);
    }
    return raw;
}

GameObject* Engine::Instantiate(const Template& prefab, GameObject* parent) {
    BuildScope scope(*this);
    return prefab(*this, parent);
}

void Engine::Destroy(GameObject* object) {
    if (!object || object->destroyRequested_) return;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroyRequested_ = true;
        for (GameObject* c : o->children_) stack.push_back(c);
    }
    destroyQueue_.emplace_back(object);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    root->sceneId_ = PersistentSceneId;
}

void Engine::RegisterBehaviour(Behaviour& behaviour) {
    behaviours_.push_back(&behaviour);
    behaviour.order_ = nextOrder_++;
    behaviour.queuedForStart_ = true;
    unstarted_.push_back(&behaviour);
    if (buildDepth_ > 0)
        pendingCreation_.push_back(&behaviour);
    else
        RunCreation(behaviour);
}

void Engine::RunCreation(Behaviour& b) {
    GameObject& go = b.gameObject();
    if (go.destroyRequested_ || !go.ActiveInHierarchy()) return;
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
    }
    if (b.enabled_ && !b.enableNotified_ && go.ActiveInHierarchy()) {
        b.enableNotified_ = true;
        AddToUpdates(b);
        b.OnEnable();
    }
    if (b.enabled_ && go.ActiveInHierarchy()) QueueForStart(b);
}

void Engine::EndBuild() {
    if (--buildDepth_ > 0) return;
    // Creation callbacks may build more objects; those are handled in the same loop.
    for (size_t i = 0; i < pendingCreation_.size(); ++i) {
        Behaviour* b = pendingCreation_[i];
        RunCreation(*b);
    }
    pendingCreation_.clear();
}

void Engine::OnBehaviourEnabledChanged(Behaviour& b) {
    if (!b.gameObject().ActiveInHierarchy() || !b.awoken_ || b.destroyNotified_) return;
    if (b.enabled_ && !b.enableNotified_) {
        b.enableNotified_ = true;
        AddToUpdates(b);
        b.OnEnable();
        QueueForStart(b);
    } else if (!b.enabled_ && b.enableNotified_) {
        b.enableNotified_ = false;
        b.OnDisable();
    }
}

void Engine::OnActivationChanged(const std::vector<GameObject*>& becameActive,
                                 const std::vector<GameObject*>& becameInactive) {
    for (GameObject* o : becameInactive) {
        if (o->ActiveInHierarchy()) continue;
        for (Behaviour* b : o->GetComponents<Behaviour>()) {
            if (b->enableNotified_) {
                b->enableNotified_ = false;
                b->OnDisable();
            }
            b->StopAllCoroutines();
        }
    }
    for (GameObject* o : becameActive) {
        if (!o->ActiveInHierarchy()) continue;
        for (Behaviour* b : o->GetComponents<Behaviour>()) {
            if (buildDepth_ > 0 && !b->awoken_) continue;  // the build scope will wake it
            RunCreation(*b);
        }
    }
}

void Engine::ProcessDestroys() {
    while (!destroyQueue_.empty()) {
        std::vector<Handle<GameObject>> queue;
        queue.swap(destroyQueue_);
        std::vector<GameObject*> doomed;
        for (auto& handle : queue) {
            GameObject* root = handle.Get();
            if (!root || root->pendingFree_) continue;
            std::vector<GameObject*> subtree;
            std::vector<GameObject*> stack{root};
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                subtree.push_back(o);
                for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
            }
            for (GameObject* o : subtree)
                for (Behaviour* b : o->GetComponents<Behaviour>())
                    if (b->enableNotified_) {
                        b->enableNotified_ = false;
                        b->OnDisable();
                    }
            for (GameObject* o : subtree)
                for (Behaviour* b : o->GetComponents<Behaviour>()) {
                    b->StopAllCoroutines();
                    if (b->awoken_ && !b->destroyNotified_) {
                        b->destroyNotified_ = true;
                        b->OnDestroy();
                    }
                    b->destroyNotified_ = true;
                }
            root->DetachFromParent();
            for (GameObject* o : subtree) {
                o->pendingFree_ = true;
                doomed.push_back(o);
            }
        }
        if (doomed.empty()) continue;
        std::erase_if(behaviours_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(pendingCreation_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(unstarted_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(updating_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(roots_, [](GameObject* o) { return o->pendingFree_; });
        std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->pendingFree_; });
    }
}

void Engine::LoadScene(int index) {
    if (!scenes_.Find(index)) {
        Log::Error("no scene with index " + std::to_string(index));
        return;
    }
    pendingLoad_ = index;
}

void Engine::LoadScene(std::string_view name) {
    const auto* entry = scenes_.Find(name);
    if (!entry) {
        Log::Error("no scene named " + std::string(name));
        return;
    }
    pendingLoad_ = entry->index;
}

void Engine::LoadSceneNow(int index) {
    LoadScene(index);
    if (pendingLoad_) DoSceneLoad();
}

void Engine::DoSceneLoad() {
    int index = *pendingLoad_;
    pendingLoad_.reset();
    const auto* entry = scenes_.Find(index);
    if (!entry) return;
    for (GameObject* root : std::vector<GameObject*>(roots_))
        if (root->sceneId_ != PersistentSceneId) Destroy(root);
    ProcessDestroys();
    activeSceneId_ = nextSceneId_++;
    activeSceneIndex_ = entry->index;
    activeSceneName_ = entry->name;
    Log::Info("scene " + activeSceneName_ + " loaded");
    Trace::Emit("scene", {{"index", activeSceneIndex_}, {"name", activeSceneName_}});
    {
        BuildScope scope(*this);
        SceneRegistry::Builder build = entry->build;  // the registry may change while building
        build(*this);
    }
    for (EngineStage* stage : std::vector<EngineStage*>(stages_)) stage->SceneLoaded(*this);
}

std::vector<GameObject*> Engine::RootsInDrawOrder() const {
    std::vector<GameObject*> out;
    RootsInDrawOrder(out);
    return out;
}

void Engine::RootsInDrawOrder(std::vector<GameObject*>& out) const {
    out.clear();
    for (GameObject* r : roots_)
        if (r->sceneId_ != PersistentSceneId) out.push_back(r);
    for (GameObject* r : roots_)
        if (r->sceneId_ == PersistentSceneId) out.push_back(r);
}

GameObject* Engine::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->ActiveInHierarchy() && !o->pendingFree_ && o->name == name) return o.get();
    return nullptr;
}

void Engine::SetApplicationPaused(bool paused) {
    if (appPaused_ == paused) return;
    appPaused_ = paused;
    // Behaviours are only freed at the end of a frame, so the list stays valid while it is walked.
    const size_t count = behaviours_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->awoken_ && !b->destroyNotified_ && b->gameObject().ActiveInHierarchy()) b->OnApplicationPause(paused);
    }
}

void Engine::AddStage(EngineStage* stage) {
    if (std::find(stages_.begin(), stages_.end(), stage) == stages_.end()) stages_.push_back(stage);
}

void Engine::RemoveStage(EngineStage* stage) { std::erase(stages_, stage); }

int Engine::RootIndex(const GameObject* root) const {
    auto it = std::find(roots_.begin(), roots_.end(), root);
    return static_cast<int>(it - roots_.begin());
}

void Engine::SetRootIndex(GameObject* root, int index) {
    std::erase(roots_, root);
    index = std::clamp(index, 0, static_cast<int>(roots_.size()));
    roots_.insert(roots_.begin() + index, root);
}

}  // namespace tess
