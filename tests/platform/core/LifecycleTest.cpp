/*
 * Checks when the engine calls its behaviours and when objects come and go, mostly by comparing an
 * exact list of recorded calls. Probe behaviours write to the list behind a global pointer, which
 * the fixture aims at its own log for the length of a test. A test builds objects, steps whole
 * frames and compares the text, often clearing the log first so that only the calls of interest
 * remain. The later tests use the same engine for scene loads, events, fades and transforms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/FadeService.h"
#include "platform/core/Log.h"
#include "support/EngineFixture.h"
#include "platform/core/SceneRegistry.h"

namespace tess::test {
namespace {

// Null outside a running test. The fixture's log is destroyed before its base class part, so
// callbacks that come after TearDown must find null here rather than a dead list; the writers
// check for that.
std::vector<std::string>* journal = nullptr;

// Records each lifecycle call as its tag and the name of the call, so that order and number can be
// compared as plain text.
class Probe : public Behaviour {
public:
    std::string tag = "probe";
    int value = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void Ping() { Note("Ping"); }

private:
    void Note(const char* what) {
        // Awake also records the value, as in "probe Awake 42", which shows whether the fields had
        // been set by the time it ran.
        if (journal) journal->push_back(tag + " " + what + (std::string(what) == "Awake" ? " " + std::to_string(value) : ""));
    }
};

class LifecycleTest : public EngineFixture {
protected:
    std::vector<std::string> log;
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
};

TEST_F(LifecycleTest, OrderOfCallsThroughALife) {
    Probe* p = Spawn<Probe>();
    Step(2);
    p->SetEnabled(false);
    // A frame while disabled adds nothing to the log.
    Step();
    p->SetEnabled(true);
    // Destroyed after being enabled again, the probe still gets the Update of the coming frame;
    // OnDisable and OnDestroy follow it.
    engine.Destroy(&p->gameObject());
    EXPECT_TRUE(Handle<Probe>(p).IsAlive());  // still there until the end of the frame
    Step();
    // Start shares a frame with the first Update and comes only once: enabling again brings
    // OnEnable but no second Start.
    EXPECT_EQ(log, (std::vector<std::string>{"probe Awake 0", "probe OnEnable", "probe Start", "probe Update",
                                             "probe Update", "probe OnDisable", "probe OnEnable", "probe Update",
                                             "probe OnDisable", "probe OnDestroy"}));
}

// Behaviours without an Update of their own leave the per-frame walk; the ones that inherit an Update
// from a class between them and Behaviour stay in it, in creation order, through switching and hiding.
class Quiet : public Behaviour {};
// Writes its bare tag on every Update, so a frame reads as the order in which the behaviours were
// walked.
class Counter : public Behaviour {
public:
    std::string tag;
    void Update() override {
        if (journal) journal->push_back(tag);
    }
};
class InheritsUpdate : public Counter {};

// The default Update tells the engine the behaviour has none; an override calling it would take its
// own behaviour out of the per-frame walk, so the default cannot be called from outside the engine.
template <class B>
concept CallsBaseUpdate = requires(B& b) { b.Behaviour::Update(); };
// Checked at compile time: if the default Update became callable from outside, the build would
// stop here.
static_assert(!CallsBaseUpdate<Counter>, "an override could call the default Update");
static_assert(!CallsBaseUpdate<Behaviour>);

TEST_F(LifecycleTest, InheritedUpdatesKeepTheirTurnAmongBehavioursWithout) {
    // Behaviours without an Update are placed between the counting ones, so that their leaving the
    // walk could disturb the order if it were handled wrongly.
    Spawn<Quiet>();
    auto* first = Spawn<InheritsUpdate>();
    first->tag = "first";
    Spawn<Quiet>();
    auto* second = Spawn<Counter>();
    second->tag = "second";
    GameObject* host = engine.CreateObject("host");
    host->AddComponent<Quiet>();
    auto* third = host->AddComponent<InheritsUpdate>();
    third->tag = "third";
    Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "first", "second", "third"}));
    log.clear();
    first->SetEnabled(false);
    // Hiding the object silences third through its host, while first is switched off by itself;
    // both must leave the walk.
    host->SetActive(false);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    log.clear();
    // Third comes back before first here, yet the next frame must run in creation order and not in
    // the order of return.
    host->SetActive(true);
    first->SetEnabled(true);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
}

// Destroyed objects leave the engine's lists whatever their order of creation, nesting or the order of
// the destroy calls, and a behaviour added to a dying object by another's OnDestroy goes with it.
class AddsOnDestroy : public Behaviour {
public:
    GameObject* victim = nullptr;
    void OnDestroy() override {
        // Runs while the victim is itself being destroyed, so the new probe is added to an object
        // that is already on its way out. Without a victim nothing happens.
        if (victim) victim->AddComponent<Probe>()->tag = "late";
    }
};

TEST_F(LifecycleTest, DestroyedObjectsLeaveEveryListInAnyOrder) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 12; ++i) {
        // Every third object goes under the one made just before it: 2 under 1, 5 under 4, 8 under
        // 7 and 11 under 10.
        GameObject* parent = i % 3 == 2 ? objects[size_t(i) - 1] : nullptr;  // some nested
        GameObject* go = engine.CreateObject("o" + std::to_string(i), parent);
        go->AddComponent<Probe>()->tag = "p" + std::to_string(i);
        objects.push_back(go);
    }
    Step();
    // Counted before the extra behaviour is added to object 7, so the differences below are
    // measured against twelve objects with one probe each.
    const size_t objectsBefore = engine.ObjectCount();
    const size_t behavioursBefore = engine.BehaviourCount();
    // Out of creation order, a child before its parent, a parent with its child, one twice.
    objects[7]->AddComponent<AddsOnDestroy>()->victim = objects[4];
    engine.Destroy(objects[10]);
    engine.Destroy(objects[1]);
    engine.Destroy(objects[9]);
    // Object 4 is destroyed ahead of 7, whose OnDestroy then adds a probe to it.
    engine.Destroy(objects[4]);
    engine.Destroy(objects[7]);
    engine.Destroy(objects[1]);
    Step();
    // Gone with their children: 10 (11), 1 (2), 9, 4 (5), 7 (8); with them the behaviour on 7 and the
    // one it added to 4.
    EXPECT_EQ(engine.ObjectCount(), objectsBefore - 9);
    // Twelve probes and two later additions make 14; 11 of them go, which leaves 3, or nine fewer
    // than the twelve counted.
    EXPECT_EQ(engine.BehaviourCount(), behavioursBefore - 9);
    std::vector<std::string> left;
    for (Probe* p : engine.FindObjectsOfType<Probe>()) left.push_back(p->tag);
    EXPECT_EQ(left, (std::vector<std::string>{"p0", "p3", "p6"}));
    log.clear();
    // The pause call has to reach exactly the survivors, so it also shows that no destroyed
    // behaviour is still listed.
    engine.SetApplicationPaused(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p0 Pause", "p3 Pause", "p6 Pause"}));
    log.clear();
    // The application is still paused here, and Update runs all the same.
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"p0 Update", "p3 Update", "p6 Update"}));
}

TEST_F(LifecycleTest, BuildScopeDelaysAwakeUntilFieldsAreSet) {
    {
        // While the scope is open AddComponent does not call Awake; the calls come when the scope
        // is destroyed at the closing brace. Without it Awake could run before the value is
        // assigned and record 0.
        Engine::BuildScope scope(engine);
        Probe* p = engine.CreateObject("built")->AddComponent<Probe>();
        p->value = 42;
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"probe Awake 42", "probe OnEnable"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstShown) {
    GameObject* parent = engine.CreateObject("parent");
    parent->SetActive(false);
    // Created under a hidden parent, the probe gets no call at all, not even Awake, until the
    // parent is shown.
    Probe* p = Spawn<Probe>("child", parent);
    Step();
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"probe Awake 0", "probe OnEnable", "probe Start", "probe Update"}));
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), p);
    parent->SetActive(false);
    // The probe still exists, but the search passes over behaviours on hidden objects.
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), nullptr);
}

// Built hidden in one scope and first shown while another scope is open (a screen that shows a
// panel it built earlier as it rebuilds its rows): the open scope wakes it at its end.
TEST_F(LifecycleTest, AnObjectBuiltHiddenWakesWhenShownInsideALaterBuildScope) {
    GameObject* panel = nullptr;
    {
        Engine::BuildScope scope(engine);
        panel = engine.CreateObject("panel");
        panel->AddComponent<Probe>()->value = 7;
        // Hidden before the scope closes, so the end of this scope must not wake the probe.
        panel->SetActive(false);
    }
    Step();
    EXPECT_TRUE(log.empty());
    {
        Engine::BuildScope scope(engine);
        // Showing the panel would wake the probe at once outside a scope; inside one the wake-up
        // is held until the scope ends.
        panel->SetActive(true);
        EXPECT_TRUE(log.empty()) << "not before the scope ends";
    }
    EXPECT_EQ(log, (std::vector<std::string>{"probe Awake 7", "probe OnEnable"}));
    Step();
    EXPECT_EQ(log,
              (std::vector<std::string>{"probe Awake 7", "probe OnEnable", "probe Start", "probe Update"}));
}

TEST_F(LifecycleTest, BehaviourCreatedDuringUpdateStartsNextFrame) {
    class Spawner : public Behaviour {
    public:
        bool done = false;
        void Update() override {
            // Spawns only once; otherwise the second frame would add another probe and its calls
            // would end up last in the log.
            if (done) return;
            done = true;
            // The scope lasts until Update returns, so the tag is in place before Awake writes it.
            Engine::BuildScope scope(engine());
            engine().CreateObject("late")->AddComponent<Probe>()->tag = "late";
        }
    };
    Spawn<Spawner>();
    Step();
    // Awake and OnEnable come in the frame of creation, while Start and Update wait for the next
    // one.
    EXPECT_EQ(log, (std::vector<std::string>{"late Awake 0", "late OnEnable"}));
    Step();
    EXPECT_EQ(log.back(), "late Update");
}

TEST_F(LifecycleTest, ApplicationPauseReachesActiveBehaviours) {
    Spawn<Probe>();
    Probe* hidden = Spawn<Probe>("hidden");
    hidden->tag = "hidden";
    hidden->gameObject().SetActive(false);
    // Drops the calls made while the two probes were set up and the second one hidden.
    log.clear();
    engine.SetApplicationPaused(true);
    // Repeating the current state is not a change, so it brings no second "Pause".
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    EXPECT_EQ(log, (std::vector<std::string>{"probe Pause", "probe Resume"}));
}

TEST_F(LifecycleTest, DestroyedObjectsAndChildrenReportDestroyedAfterTheFrame) {
    GameObject* parent = engine.CreateObject("parent");
    GameObject* child = engine.CreateObject("child", parent);
    // After the frame the raw pointers dangle; only the handles can still be asked whether the
    // objects live.
    Handle<GameObject> hp(parent), hc(child);
    engine.Destroy(parent);
    // Destroy marks the object and its children at once, but the memory stays until the frame
    // ends, which is why the handle still reports the child alive.
    EXPECT_TRUE(parent->IsDestroyed());
    EXPECT_TRUE(child->IsDestroyed());
    EXPECT_TRUE(hc.IsAlive());
    Step();
    EXPECT_FALSE(hp.IsAlive());
    EXPECT_FALSE(hc.IsAlive());
    EXPECT_EQ(hc.Get(), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, ScenesLoadAtTheEndOfTheFrameAndKeepPersistentObjects) {
    engine.Scenes().Register(0, "Init", [](Engine& e) { e.CreateObject("init object")->AddComponent<Probe>()->tag = "init"; });
    engine.Scenes().Register(1, "Home", [](Engine& e) { e.CreateObject("home object"); });
    // Between frames this loads immediately, whereas LoadScene below only queues the load for the
    // end of the next frame.
    engine.LoadSceneNow(0);
    EXPECT_EQ(engine.ActiveSceneName(), "Init");
    GameObject* keeper = engine.CreateObject("keeper");
    engine.DontDestroyOnLoad(keeper);
    Handle<GameObject> k(keeper);

    engine.LoadScene("Home");
    EXPECT_EQ(engine.ActiveSceneName(), "Init");
    Step();
    EXPECT_EQ(engine.ActiveSceneName(), "Home");
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
    EXPECT_EQ(engine.Find("init object"), nullptr);
    EXPECT_NE(engine.Find("home object"), nullptr);
    EXPECT_TRUE(k.IsAlive());
    auto roots = engine.RootsInDrawOrder();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots.back(), keeper);  // persistent objects draw over the scene
    // Searched for rather than compared whole, since the log also holds the probe's earlier calls.
    EXPECT_NE(std::find(log.begin(), log.end(), "init OnDestroy"), log.end());

    LogCapture capture;
    // An index that was never registered is logged as an error and leaves no load pending.
    engine.LoadScene(7);
    EXPECT_TRUE(capture.ContainsError("no scene with index 7"));
    EXPECT_FALSE(engine.SceneLoadPending());
}

TEST_F(LifecycleTest, EventsSkipDestroyedOwnersAndSurviveChangesWhileRaised) {
    Event event;
    Probe* a = Spawn<Probe>("a");
    a->tag = "a";
    Probe* b = Spawn<Probe>("b");
    b->tag = "b";
    log.clear();
    event.Subscribe(a, &Probe::Ping);
    event.Subscribe(b, &Probe::Ping);
    // A callback that removes a later one and adds another while the event is raised.
    event.Subscribe(static_cast<const Object*>(a), [&] {
        // Runs during the raise, after both pings have been heard. The removal shows only in the
        // next raise, and so does the callback added here.
        event.Unsubscribe(b, &Probe::Ping);
        event.Subscribe(static_cast<const Object*>(b), [&] { log.push_back("added"); });
    });
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"a Ping", "b Ping"}));
    log.clear();
    event.Invoke();
    // The third callback has run again and added a second "added", which is not heard until the
    // raise after this one.
    EXPECT_EQ(log, (std::vector<std::string>{"a Ping", "added"}));

    engine.Destroy(&a->gameObject());
    Step();
    log.clear();
    event.Invoke();
    // Both callbacks owned by a are skipped now that it is gone, and the two "added" ones belong
    // to b, which is still alive.
    EXPECT_EQ(log, (std::vector<std::string>{"added", "added"}));
    event.Clear();
    EXPECT_EQ(event.Count(), 0u);
}

TEST_F(LifecycleTest, FadesMoveLinearlyAndAreReplaced) {
    Probe* p = Spawn<Probe>();
    float alpha = 1.0f;
    // The engine keeps the address of alpha and writes to it on each frame, so the variable must
    // outlive the fade.
    engine.Fades().Start(*p, &alpha, 0.0f, 0.5, engine.Time());
    Step(15);
    // Fifteen frames of 1/60 s are 0.25 s, half of the duration, so alpha stands halfway between 1
    // and 0.
    EXPECT_NEAR(alpha, 0.5f, 1e-5);
    // A new fade on the same address replaces the old one and starts from the current 0.5; were
    // both to run, the first would keep pulling alpha towards 0.
    engine.Fades().Start(*p, &alpha, 1.0f, 0.25, engine.Time());
    Step(15);
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    EXPECT_FALSE(engine.Fades().IsFading(&alpha));
    // With no duration the target is written at once, without waiting for a frame.
    engine.Fades().Start(*p, &alpha, 0.2f, 0.0, engine.Time());
    EXPECT_FLOAT_EQ(alpha, 0.2f);
}

TEST_F(LifecycleTest, TransformsComposeThroughParents) {
    GameObject* parent = engine.CreateObject("parent");
    parent->transform.localPosition = {1, 2, 0};
    parent->transform.localRotation = Quat::Euler({0, 0, 90});
    parent->transform.localScale = {2, 2, 1};
    GameObject* child = engine.CreateObject("child", parent);
    child->transform.localPosition = {1, 0, 0};
    // Scale is applied first, then rotation, then the offset: (1, 0, 0) becomes (2, 0, 0), turns
    // into (0, 2, 0) and lands on (1, 4, 0).
    Vec3 world = child->transform.Position();
    EXPECT_NEAR(world.x, 1, 1e-5);
    EXPECT_NEAR(world.y, 4, 1e-5);
    child->transform.SetPosition({3, 2, 0});
    // The way back: (3, 2, 0) less the parent's position is (2, 0, 0), turned by -90 degrees it is
    // (0, -2, 0), and divided by the scale it is (0, -1, 0).
    EXPECT_NEAR(child->transform.localPosition.y, -1, 1e-5);
    // The second argument keeps the world position, so without a parent the local x becomes the
    // world x of 3.
    child->SetParent(nullptr, true);
    EXPECT_NEAR(child->transform.localPosition.x, 3, 1e-5);
    EXPECT_EQ(child->Parent(), nullptr);
}

}  // namespace
}  // namespace tess::test
