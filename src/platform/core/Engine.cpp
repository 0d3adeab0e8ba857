#include "platform/core/Engine.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/core/Behaviour.h"
#include "platform/core/EngineStage.h"
#include "platform/core/FadeService.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/SmallBlockPool.h"
#include "platform/core/Trace.h"

namespace tess {

namespace {
Engine*& CurrentEngine() {
    static Engine* current = nullptr;
    return current;
}
}  // namespace

Engine::Engine(uint64_t seed)
    : routines_(std::make_unique<RoutineScheduler>()),
      fades_(std::make_unique<FadeService>()),
      scenes_(std::make_unique<SceneRegistry>()),
      random_(std::make_unique<Random>(seed)) {
    previous_ = CurrentEngine();
    CurrentEngine() = this;
}

Engine::~Engine() {
    // Tear down in an orderly way: every behaviour hears OnDisable/OnDestroy once.
    const WalkingObjects walking(*this);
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

namespace {
// Inserts by creation order; behaviours are mostly added in that order, so this is usually an append.
void InsertInOrder(std::vector<Behaviour*>& list, Behaviour* b, uint64_t order,
                   uint64_t (*orderOf)(const Behaviour*)) {
    if (list.empty() || orderOf(list.back()) < order) {
        list.push_back(b);
        return;
    }
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [orderOf](uint64_t o, const Behaviour* other) { return o < orderOf(other); });
    list.insert(at, b);
}
}  // namespace

uint64_t Engine::OrderOf(const Behaviour* b) { return b->order_; }

namespace {
// The behaviours on an object, taken before any of them is called (a callback may add components),
// without a heap list for the usual handful.
class BehavioursOf {
public:
    explicit BehavioursOf(const GameObject& o) {
        for (const auto& c : o.Components())
            if (c->IsBehaviour()) {
                auto* b = static_cast<Behaviour*>(c.get());
                if (count_ < Inline)
                    local_[count_] = b;
                else
                    more_.push_back(b);
                ++count_;
            }
    }
    size_t size() const { return count_; }
    Behaviour* operator[](size_t i) const { return i < Inline ? local_[i] : more_[i - Inline]; }

private:
    static constexpr size_t Inline = 8;
    std::array<Behaviour*, Inline> local_{};
    std::vector<Behaviour*> more_;
    size_t count_ = 0;
};

template <class T>
T* Raw(T* p) {
    return p;
}
template <class T>
T* Raw(const std::unique_ptr<T>& p) {
    return p.get();
}

// Removes `doomed` from `list`. Both are sorted by `key` (creation order) and every doomed entry is in
// the list, so the first is found by bisection and the rest by address; what is kept moves down as
// with std::remove_if (a list that owns its entries frees each doomed one as it is overwritten).
template <class List, class T, class Key>
void RemoveInOrder(List& list, const std::vector<T*>& doomed, Key key) {
    if (doomed.empty()) return;
    const auto first = key(doomed.front());
    auto it = std::lower_bound(list.begin(), list.end(), first,
                               [&](const auto& entry, const auto& k) { return key(Raw(entry)) < k; });
    size_t write = size_t(it - list.begin());
    size_t next = 0;
    for (size_t read = write; read < list.size(); ++read) {
        if (next < doomed.size() && Raw(list[read]) == doomed[next]) {
            ++next;
            continue;
        }
        if (write != read) list[write] = std::move(list[read]);
        ++write;
    }
    assert(next == doomed.size());
    list.resize(write);
}
}  // namespace

void Engine::Step(double dt) {
    stepping_ = true;
    // 1. Game time.
    time_ += dt;
    deltaTime_ = dt;
    ++frame_;
    // 2. Input and pointer dispatch.
    WalkStages(&EngineStage::Input);
    // 3. First-frame calls, then per-frame calls, in creation order.
    RunStarts();
    RunUpdates();
    // 4. Routines.
    routines_->ResumeAll(frame_, time_);
    // 5. Fades, destroys, scene load.
    fades_->Advance(time_);
    ProcessDestroys();
    if (pendingLoad_) DoSceneLoad();
    // 6. Drawing.
    WalkStages(&EngineStage::Render);
    stepping_ = false;
}

void Engine::WalkStages(void (EngineStage::*call)(Engine&)) {
    // Stages added during the walk join the next one; removed ones are blanked and dropped after it.
    ++walkingStages_;
    const size_t count = stages_.size();
    for (size_t i = 0; i < count; ++i)
        if (EngineStage* stage = stages_[i]) (stage->*call)(*this);
    if (--walkingStages_ == 0) std::erase(stages_, nullptr);
}

void Engine::RunStarts() {
    if (unstarted_.empty()) return;
    // The list is not changed while it is walked: behaviours queued for Start during these calls
    // (new ones, or ones just shown or switched on) join it afterwards and start next frame.
    walkingStarts_ = true;
    const size_t count = unstarted_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = unstarted_[i];
        if (!b->started_ && b->awoken_ && !b->destroyNotified_ && b->IsActiveAndEnabled()) {
            b->started_ = true;
            b->Start();
        }
    }
    walkingStarts_ = false;
    std::erase_if(unstarted_, [](Behaviour* b) {
        bool leave = b->started_ || !b->enabled_ || !b->gameObject().ActiveInHierarchy();
        if (leave) b->queuedForStart_ = false;
        return leave;
    });
    for (Behaviour* b : startQueue_) InsertInOrder(unstarted_, b, b->order_, &OrderOf);
    startQueue_.clear();
}

void Engine::QueueForStart(Behaviour& b) {
    if (b.started_ || b.queuedForStart_ || b.destroyNotified_) return;
    b.queuedForStart_ = true;
    if (walkingStarts_)
        startQueue_.push_back(&b);
    else
        InsertInOrder(unstarted_, &b, b.order_, &OrderOf);
}

void Engine::RunUpdates() {
    // As with Start: behaviours switched on during these calls join the list after the walk, so every
    // behaviour that was due runs exactly once, in creation order.
    walkingUpdates_ = true;
    const size_t count = updating_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = updating_[i];
        if (b->enableNotified_ && b->started_ && !b->destroyNotified_ && !b->hasNoUpdate_ && b->IsActiveAndEnabled())
            b->Update();
    }
    walkingUpdates_ = false;
    std::erase_if(updating_, [](Behaviour* b) {
        bool leave = !b->enableNotified_ || b->destroyNotified_ || b->hasNoUpdate_;
        if (leave) b->inUpdateList_ = false;
        return leave;
    });
    for (Behaviour* b : updateQueue_) InsertInOrder(updating_, b, b->order_, &OrderOf);
    updateQueue_.clear();
}

void Engine::AddToUpdates(Behaviour& b) {
    if (b.inUpdateList_ || b.hasNoUpdate_) return;
    b.inUpdateList_ = true;
    if (walkingUpdates_)
        updateQueue_.push_back(&b);
    else
        InsertInOrder(updating_, &b, b.order_, &OrderOf);
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    raw->serial_ = nextSerial_++;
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
    std::vector<GameObject*> stack = std::move(destroyScratch_.marking);
    stack.assign(1, object);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroyRequested_ = true;
        for (GameObject* c : o->children_) stack.push_back(c);
    }
    destroyScratch_.marking = std::move(stack);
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
    if (walkingStarts_)
        startQueue_.push_back(&behaviour);
    else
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
    const WalkingObjects walking(*this);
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
        const BehavioursOf list(*o);
        for (size_t i = 0; i < list.size(); ++i) {
            Behaviour* b = list[i];
            if (b->enableNotified_) {
                b->enableNotified_ = false;
                b->OnDisable();
            }
            b->StopAllCoroutines();
        }
    }
    for (GameObject* o : becameActive) {
        if (!o->ActiveInHierarchy()) continue;
        const BehavioursOf list(*o);
        for (size_t i = 0; i < list.size(); ++i) {
            Behaviour* b = list[i];
            if (buildDepth_ > 0 && !b->awoken_) {
                // The open build scope wakes it as it ends, also when it was built hidden in an earlier
                // one (a second wake-up of one built in this scope does nothing).
                pendingCreation_.push_back(b);
                continue;
            }
            RunCreation(*b);
        }
    }
}

void Engine::ProcessDestroys() {
    // The working lists are borrowed from the engine and handed back, so freeing objects takes no heap
    // call for them once they have grown (a nested call, should there be one, makes its own).
    const WalkingObjects walking(*this);
    std::vector<Handle<GameObject>> queue = std::move(destroyScratch_.queue);
    std::vector<GameObject*> doomed = std::move(destroyScratch_.doomed);
    std::vector<GameObject*> subtree = std::move(destroyScratch_.subtree);
    std::vector<GameObject*> stack = std::move(destroyScratch_.stack);
    std::vector<Behaviour*> doomedBehaviours = std::move(destroyScratch_.behaviours);
    while (!destroyQueue_.empty()) {
        queue.clear();
        queue.swap(destroyQueue_);
        doomed.clear();
        for (auto& handle : queue) {
            GameObject* root = handle.Get();
            if (!root || root->pendingFree_) continue;
            subtree.clear();
            stack.assign(1, root);
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                subtree.push_back(o);
                for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
            }
            for (GameObject* o : subtree) {
                const BehavioursOf list(*o);
                for (size_t i = 0; i < list.size(); ++i)
                    if (Behaviour* b = list[i]; b->enableNotified_) {
                        b->enableNotified_ = false;
                        b->OnDisable();
                    }
            }
            for (GameObject* o : subtree) {
                const BehavioursOf list(*o);
                for (size_t i = 0; i < list.size(); ++i) {
                    Behaviour* b = list[i];
                    b->StopAllCoroutines();
                    if (b->awoken_ && !b->destroyNotified_) {
                        b->destroyNotified_ = true;
                        b->OnDestroy();
                    }
                    b->destroyNotified_ = true;
                }
            }
            root->DetachFromParent();
            for (GameObject* o : subtree) {
                o->pendingFree_ = true;
                doomed.push_back(o);
            }
        }
        if (doomed.empty()) continue;
        // The two lists of everything are long and in creation order: the doomed entries are found by
        // that order instead of by reading every entry (a cache miss each). Taken after every callback
        // of this round, so a component added to a doomed object meanwhile goes with it.
        doomedBehaviours.clear();
        for (GameObject* o : doomed)
            for (const auto& c : o->components_)
                if (c->IsBehaviour()) doomedBehaviours.push_back(static_cast<Behaviour*>(c.get()));
        std::sort(doomedBehaviours.begin(), doomedBehaviours.end(),
                  [](const Behaviour* a, const Behaviour* b) { return a->order_ < b->order_; });
        RemoveInOrder(behaviours_, doomedBehaviours, [](const Behaviour* b) { return b->order_; });
        std::erase_if(pendingCreation_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(unstarted_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(startQueue_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(updating_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(updateQueue_, [](Behaviour* b) { return b->gameObject().pendingFree_; });
        std::erase_if(roots_, [](GameObject* o) { return o->pendingFree_; });
        // Last: this frees them.
        std::sort(doomed.begin(), doomed.end(),
                  [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
        RemoveInOrder(objects_, doomed, [](const GameObject* o) { return o->serial_; });
    }
    queue.clear();
    destroyScratch_.queue = std::move(queue);
    destroyScratch_.doomed = std::move(doomed);
    destroyScratch_.subtree = std::move(subtree);
    destroyScratch_.stack = std::move(stack);
    destroyScratch_.behaviours = std::move(doomedBehaviours);
}

void Engine::LoadScene(int index) {
    if (!scenes_->Find(index)) {
        Log::Error("no scene with index " + std::to_string(index));
        return;
    }
    pendingLoad_ = index;
}

void Engine::LoadScene(std::string_view name) {
    const auto* entry = scenes_->Find(name);
    if (!entry) {
        Log::Error("no scene named " + std::string(name));
        return;
    }
    pendingLoad_ = entry->index;
}

void Engine::LoadSceneNow(int index) {
    LoadScene(index);
    if (!pendingLoad_) return;
    if (stepping_ || walkingObjects_ > 0) {
        // Loading now would free the objects the frame (or the load, build or teardown under way) is
        // walking; the end of the frame loads it.
        Log::Warning("scene " + std::to_string(index) + " loads at the end of the frame, not during " +
                     (stepping_ ? "it" : "a load, build or teardown"));
        return;
    }
    DoSceneLoad();
}

void Engine::DoSceneLoad() {
    const WalkingObjects walking(*this);
    int index = *pendingLoad_;
    pendingLoad_.reset();
    const auto* entry = scenes_->Find(index);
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
    WalkStages(&EngineStage::SceneLoaded);
    // Room for the scene to grow into while it is played (pieces and labels come and go, and each size
    // class of the pool grows to its own peak), taken now rather than in some frame of play: a long
    // match's objects outgrow the loaded scene by about a quarter.
    SmallBlockPool::Reserve(SmallBlockPool::GetStats().bytesInUse / 2);
    for (auto* list : {&behaviours_, &unstarted_, &updating_}) list->reserve(list->size() + list->size() / 2);
    objects_.reserve(objects_.size() + objects_.size() / 2);
    roots_.reserve(roots_.size() + roots_.size() / 2);
    // The destroy queue takes turns with its working copy: both get the room the old scene's teardown
    // took, and at least enough for a frame that frees many objects at once (a shuffle's pieces).
    const size_t destroyRoom = std::max<size_t>(destroyScratch_.queue.capacity(), MinDestroyRoom);
    destroyQueue_.reserve(destroyRoom);
    destroyScratch_.queue.reserve(destroyRoom);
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

Component* Engine::FindFirst(Component* (*pick)(GameObject&)) const {
    for (const auto& o : objects_)
        if (o->ActiveInHierarchy() && !o->pendingFree_)
            if (Component* c = pick(*o)) return c;
    return nullptr;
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

void Engine::RemoveStage(EngineStage* stage) {
    if (walkingStages_ == 0) {
        std::erase(stages_, stage);
        return;
    }
    std::replace(stages_.begin(), stages_.end(), stage, static_cast<EngineStage*>(nullptr));
}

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
