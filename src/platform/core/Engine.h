#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace tess {

class EngineStage;
class FadeService;
class Random;
class RoutineScheduler;
class SceneRegistry;

// Owns the scene objects and runs the frame loop. One engine is current at a time (the game's, or a
// test's); game code reaches it through Engine::Current().
class Engine {
public:
    static constexpr int PersistentSceneId = -1;

    explicit Engine(uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // One frame: time, input, Start and Update, routines, fades, destroys and scene load, drawing.
    // A host that runs several steps in one of its frames draws only the last (draw false before it).
    void Step(double dt, bool draw = true);

    double Time() const { return time_; }
    double DeltaTime() const { return deltaTime_; }
    int64_t FrameCount() const { return frame_; }
    Random& Rand() { return *random_; }
    int targetFrameRate = 60;

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Builds a copy of a template; Awake and OnEnable of its behaviours run once it is complete.
    GameObject* Instantiate(const Template& prefab, GameObject* parent = nullptr);
    void Destroy(GameObject* object);
    void DontDestroyOnLoad(GameObject* object);

    // While a build scope is open, Awake and OnEnable of new behaviours wait until it closes, so a
    // scene or template can set their fields first.
    class BuildScope {
    public:
        explicit BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }
        ~BuildScope() { engine_.EndBuild(); }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Engine& engine_;
    };

    SceneRegistry& Scenes() { return *scenes_; }
    // The load happens at the end of the current frame (or of the next Step when called between frames).
    void LoadScene(int index);
    void LoadScene(std::string_view name);
    // Loads immediately (start-up, tests). Inside a frame, or while objects are being built or torn down
    // (from an Awake, OnEnable or OnDestroy of a load or a template), it would free the objects being
    // walked, so there it is refused with a warning and the load happens at the end of the (next) frame.
    void LoadSceneNow(int index);
    bool Stepping() const { return stepping_; }
    const std::string& ActiveSceneName() const { return activeSceneName_; }
    int ActiveSceneIndex() const { return activeSceneIndex_; }
    bool SceneLoadPending() const { return pendingLoad_.has_value(); }

    // Roots of the loaded scenes in drawing order: the active scene's, then the persistent ones.
    std::vector<GameObject*> RootsInDrawOrder() const;
    // The same into a caller's buffer, so a frame that draws or raycasts allocates nothing.
    void RootsInDrawOrder(std::vector<GameObject*>& out) const;

    template <class T>
    T* FindObjectOfType() const {
        for (const auto& o : objects_)
            if (o->ActiveInHierarchy() && !o->pendingFree_)
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o->ActiveInHierarchy() && !o->pendingFree_)
                for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    // The first component `pick` returns for an active object, in creation order.
    Component* FindFirst(Component* (*pick)(GameObject&)) const;
    GameObject* Find(std::string_view name) const;  // first active object with that name

    void SetApplicationPaused(bool paused);
    bool ApplicationPaused() const { return appPaused_; }

    // Each in a header of its own (include it to use it), so a change to one rebuilds only its users.
    RoutineScheduler& Routines() { return *routines_; }
    FadeService& Fades() { return *fades_; }
    void AddStage(EngineStage* stage);
    void RemoveStage(EngineStage* stage);

    size_t ObjectCount() const { return objects_.size(); }
    size_t BehaviourCount() const { return behaviours_.size(); }

private:
    friend class GameObject;
    friend class Behaviour;

    void RegisterBehaviour(Behaviour& behaviour);
    void RunCreation(Behaviour& behaviour);
    void OnBehaviourEnabledChanged(Behaviour& behaviour);
    void OnActivationChanged(const std::vector<GameObject*>& becameActive,
                             const std::vector<GameObject*>& becameInactive);
    void EndBuild();
    void ProcessDestroys();
    void DoSceneLoad();
    int RootIndex(const GameObject* root) const;
    void SetRootIndex(GameObject* root, int index);
    void RunStarts();
    void RunUpdates();
    void WalkStages(void (EngineStage::*call)(Engine&));
    static uint64_t OrderOf(const Behaviour* b);

    // Declared first so it outlives the objects whose behaviours own routines.
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<FadeService> fades_;
    std::unique_ptr<SceneRegistry> scenes_;
    std::unique_ptr<Random> random_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<GameObject*> roots_;
    std::vector<Behaviour*> behaviours_;  // creation order
    std::vector<Handle<GameObject>> destroyQueue_;
    static constexpr size_t MinDestroyRoom = 64;  // objects destroyed in one frame without growing a list
    struct DestroyScratch {
        std::vector<Handle<GameObject>> queue;
        std::vector<GameObject*> doomed, subtree, stack, marking;
        std::vector<Behaviour*> behaviours;
    } destroyScratch_;  // Destroy's and ProcessDestroys' lists, kept for their room
    std::vector<Behaviour*> pendingCreation_;
    // Behaviours that may still need Start, in creation order. Hidden or switched-off ones leave it and
    // come back when shown or switched on, so an idle frame does not walk every object ever hidden.
    std::vector<Behaviour*> unstarted_;
    uint64_t nextOrder_ = 0;
    uint64_t nextSerial_ = 0;  // objects' creation order
    void QueueForStart(Behaviour& behaviour);
    // Switched-on behaviours of shown objects, in creation order: the only ones Update walks, so objects
    // kept hidden (pieces that left the tray) cost nothing per frame. Entries switched off since are
    // dropped after the walk.
    std::vector<Behaviour*> updating_;
    void AddToUpdates(Behaviour& behaviour);
    // Changes made while the lists above are walked wait here and are merged after the walk.
    std::vector<Behaviour*> startQueue_;
    std::vector<Behaviour*> updateQueue_;
    bool walkingStarts_ = false;
    bool walkingUpdates_ = false;
    std::vector<EngineStage*> stages_;
    int walkingStages_ = 0;
    bool stepping_ = false;
    int buildDepth_ = 0;
    // > 0 while a load, a build's creation calls, the destroys or the teardown walk the objects.
    int walkingObjects_ = 0;
    struct WalkingObjects {
        explicit WalkingObjects(Engine& e) : engine(e) { ++engine.walkingObjects_; }
        ~WalkingObjects() { --engine.walkingObjects_; }
        WalkingObjects(const WalkingObjects&) = delete;
        WalkingObjects& operator=(const WalkingObjects&) = delete;
        Engine& engine;
    };

    double time_ = 0;
    double deltaTime_ = 0;
    int64_t frame_ = 0;
    bool appPaused_ = false;

    int activeSceneId_ = 1;
    int nextSceneId_ = 2;
    int activeSceneIndex_ = -1;
    std::string activeSceneName_;
    std::optional<int> pendingLoad_;

    Engine* previous_ = nullptr;
};

}  // namespace tess
