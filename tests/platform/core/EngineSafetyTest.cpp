// Probes of the engine's safety rules: lists changed while they are walked, routines that outlive the
// object whose code they run, predicate waits, scene loads inside a frame, and event owners whose memory
// is reused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "support/EngineFixture.h"
#include "platform/core/SceneRegistry.h"

namespace tess::test {
namespace {

using Journal = std::vector<std::string>;

// Notes its lifecycle calls with the frame; a one-shot action can be run from the next Start or Update.
class Actor : public Behaviour {
public:
    std::string tag;
    Journal* journal = nullptr;
    std::function<void()> onStart;
    std::function<void()> onUpdate;

    void Start() override {
        Note("Start");
        RunOnce(onStart);
    }
    void Update() override {
        Note("Update");
        RunOnce(onUpdate);
    }

private:
    static void RunOnce(std::function<void()>& action) {
        if (!action) return;
        auto run = std::exchange(action, nullptr);
        run();
    }
    void Note(const char* what) {
        journal->push_back(std::to_string(engine().FrameCount()) + " " + tag + " " + what);
    }
};

class EngineSafetyTest : public EngineFixture {
public:
    using EngineFixture::engine;
    using EngineFixture::Step;
    Journal journal;

    Actor* Make(const std::string& tag, GameObject* parent = nullptr) {
        Actor* a = Spawn<Actor>(tag, parent);
        a->tag = tag;
        a->journal = &journal;
        return a;
    }
};

// --- Walks: changes queued during a walk are applied after it --------------------------------------------

TEST_F(EngineSafetyTest, WalksRunEveryDueBehaviourOnceInCreationOrder) {
    struct Case {
        const char* name;
        // Builds the scene for frame 2 and returns nothing; the journal of frames 2 and 3 is compared.
        std::function<void(EngineSafetyTest&)> arrange;
        Journal expected;
    };
    const std::vector<Case> cases = {
        {"a per-frame call switches on a behaviour created earlier",
         [](EngineSafetyTest& t) {
             Actor* a = t.Make("A");
             Actor* z = t.Make("Z");
             Actor* b = t.Make("B");
             t.Make("C");
             (void)a;
             t.Step();  // everyone has started
             z->SetEnabled(false);
             t.Step();  // Z has left the per-frame list
             b->onUpdate = [z] { z->SetEnabled(true); };
         },
         {"2 A Update", "2 B Update", "2 C Update", "3 A Update", "3 Z Update", "3 B Update", "3 C Update"}},
        {"a per-frame call shows an object hidden earlier",
         [](EngineSafetyTest& t) {
             GameObject* box = t.engine.CreateObject("box");
             Actor* z = t.Make("Z", box);
             t.Step();
             box->SetActive(false);
             (void)z;
             Actor* b = t.Make("B");
             t.Make("C");
             t.Step();
             b->onUpdate = [box] { box->SetActive(true); };
         },
         {"2 B Update", "2 C Update", "3 Z Update", "3 B Update", "3 C Update"}},
        {"a first-frame call shows an object hidden earlier",
         [](EngineSafetyTest& t) {
             GameObject* box = t.engine.CreateObject("box");
             box->SetActive(false);
             Actor* w = t.Make("W", box);
             t.Step();  // W was never shown: it has left the list of behaviours waiting for Start
             (void)w;
             Actor* a = t.Make("A");
             t.Make("C");
             a->onStart = [box] { box->SetActive(true); };
         },
         // C starts in its first frame although W, created before it, joined the list during the walk.
         {"2 A Start", "2 C Start", "2 A Update", "2 C Update", "3 W Start", "3 W Update", "3 A Update",
          "3 C Update"}},
        {"a first-frame call creates a behaviour",
         [](EngineSafetyTest& t) {
             Actor* a = t.Make("A");
             t.Make("C");
             a->onStart = [&t] { t.Make("N"); };
         },
         {"2 A Start", "2 C Start", "2 A Update", "2 C Update", "3 N Start", "3 A Update", "3 C Update",
          "3 N Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty scene.
        for (GameObject* root : engine.RootsInDrawOrder()) engine.Destroy(root);
        Step();
        c.arrange(*this);
        // Renumbered so that the first frame after the arrangement reads "2", however much it stepped.
        journal.clear();
        const int64_t first = engine.FrameCount() + 1;
        Step(2);
        Journal renumbered;
        for (const std::string& line : journal) {
            const size_t space = line.find(' ');
            const int64_t frame = std::stoll(line.substr(0, space)) - first + 2;
            renumbered.push_back(std::to_string(frame) + line.substr(space));
        }
        EXPECT_EQ(renumbered, c.expected);
    }
}

// --- Routines tied to the object whose code they are ----------------------------------------------------

// A piece that flies by itself; the routine is a member coroutine, but it may be run by another behaviour.
class Piece : public Behaviour {
public:
    // Counts its resumptions in a caller's counter, so a resumption after the piece is freed is seen
    // without touching the freed piece.
    Routine Fly(int* resumes) {
        for (;;) {
            co_await NextFrame();
            ++*resumes;
        }
    }
};

Routine Land(GameObject& where, int* resumes) {
    (void)where;
    for (;;) {
        co_await NextFrame();
        ++*resumes;
    }
}

Routine AwaitFlight(Routine flight, int* after) {
    co_await flight;
    ++*after;
}

TEST_F(EngineSafetyTest, RoutineEndsWithTheObjectWhoseCodeItRuns) {
    struct Case {
        const char* name;
        std::function<RoutineHandle(Host& tray, Piece& piece, int* resumes, int* after)> start;
    };
    const std::vector<Case> cases = {
        {"started on another behaviour",
         [](Host& tray, Piece& piece, int* resumes, int*) { return tray.StartCoroutine(piece.Fly(resumes)); }},
        {"awaited by another behaviour's routine",
         [](Host& tray, Piece& piece, int* resumes, int* after) {
             return tray.StartCoroutine(AwaitFlight(piece.Fly(resumes), after));
         }},
        {"a free routine working on the object",
         [](Host& tray, Piece& piece, int* resumes, int*) {
             return tray.StartCoroutine(Land(piece.gameObject(), resumes));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host* tray = Spawn<Host>("tray");
        Piece* piece = Spawn<Piece>("piece");
        int resumes = 0;
        int after = 0;
        RoutineHandle flight = c.start(*tray, *piece, &resumes, &after);
        Step(2);
        EXPECT_EQ(resumes, 2);
        engine.Destroy(&piece->gameObject());
        Step();  // the piece is freed at the end of this frame
        const int seen = resumes;
        Step(3);
        EXPECT_EQ(resumes, seen);
        EXPECT_EQ(after, 0);  // nothing of the chain goes on
        EXPECT_FALSE(flight.IsRunning());
        EXPECT_EQ(tray->RunningRoutineCount(), 0u);
        engine.Destroy(&tray->gameObject());
        Step();
    }
}

TEST_F(EngineSafetyTest, RoutineOfALiveObjectKeepsRunningOnAnotherBehaviour) {
    Host* tray = Spawn<Host>("tray");
    Piece* piece = Spawn<Piece>("piece");
    int resumes = 0;
    RoutineHandle flight = tray->StartCoroutine(piece->Fly(&resumes));
    piece->gameObject().SetActive(false);  // hiding the piece stops its own routines, not this one
    Step(3);
    EXPECT_EQ(resumes, 3);
    EXPECT_TRUE(flight.IsRunning());
    engine.Destroy(&tray->gameObject());  // and the starter's lifetime still ends it
    Step(2);
    EXPECT_EQ(resumes, 4);
    EXPECT_FALSE(flight.IsRunning());
}

// --- Predicate waits own their predicate; the temporary form does not compile ------------------------

// Whether `co_await W(...)` would be accepted for a temporary W: either W is an awaiter itself or it
// gives one from an rvalue.
template <class W>
concept AwaitableAsTemporary = requires(W&& w) { std::forward<W>(w).await_ready(); } ||
                               requires(W&& w) { std::forward<W>(w).operator co_await(); };
template <class W>
concept AwaitableByName = requires(W& w) { w.operator co_await(); };

TEST(PredicateWaitTest, OnlyANamedWaitCanBeAwaited) {
    EXPECT_FALSE(AwaitableAsTemporary<WaitUntil>);
    EXPECT_FALSE(AwaitableAsTemporary<WaitWhile>);
    EXPECT_TRUE(AwaitableByName<WaitUntil>);
    EXPECT_TRUE(AwaitableByName<WaitWhile>);
    EXPECT_FALSE(std::is_copy_constructible_v<WaitUntil>);
    EXPECT_FALSE(std::is_move_constructible_v<WaitWhile>);
}

TEST_F(EngineSafetyTest, CapturingPredicateIsKeptWholeAndReleasedOnce) {
    auto token = std::make_shared<int>(0);
    Host* host = Spawn<Host>("host");
    host->StartCoroutine([](std::shared_ptr<int> shared, Journal* j) -> Routine {
        WaitUntil set([shared] { return *shared == 1; });
        co_await set;
        j->push_back("until " + std::to_string(Engine::Current().FrameCount()));
        WaitWhile held([shared] { return *shared == 1; });
        co_await held;
        j->push_back("while " + std::to_string(Engine::Current().FrameCount()));
    }(token, &journal));
    EXPECT_EQ(token.use_count(), 3);  // ours, the routine's argument and the first predicate
    Step();
    *token = 1;
    Step();
    Step();
    *token = 2;
    Step();
    EXPECT_EQ(journal, (Journal{"until 2", "while 4"}));
    EXPECT_EQ(token.use_count(), 1);
}

// --- Scene loads inside a frame -------------------------------------------------------------------------

TEST_F(EngineSafetyTest, LoadSceneNowInsideAFrameWaitsForTheEndOfTheFrame) {
    LogCapture logs;
    Actor* loader = nullptr;
    engine.Scenes().Register(0, "First", [this, &loader](Engine&) {
        loader = Make("loader");
        Make("later");
    });
    engine.Scenes().Register(1, "Second", [this](Engine&) { Make("second"); });
    engine.LoadSceneNow(0);  // between frames it loads at once
    EXPECT_EQ(engine.ActiveSceneIndex(), 0);
    Step();
    loader->onUpdate = [this] { engine.LoadSceneNow(1); };
    journal.clear();
    Step();
    // The behaviour after the loader still had its call in that frame; the load came at its end.
    EXPECT_EQ(journal, (Journal{"2 loader Update", "2 later Update"}));
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
    EXPECT_TRUE(logs.Contains("loads at the end of the frame"));
    journal.clear();
    Step();
    EXPECT_EQ(journal, (Journal{"3 second Start", "3 second Update"}));
}

// A load asked for at once while a scene or template is being built or torn down between frames
// (start-up, tests) would free the objects whose Awake or OnDestroy is running: it is held over to the
// end of the next frame, as inside a frame.
class CallsOnCreation : public Behaviour {
public:
    std::function<void()> onAwake, onDestroy;
    void Awake() override {
        if (onAwake) std::exchange(onAwake, nullptr)();
    }
    void OnDestroy() override {
        if (onDestroy) std::exchange(onDestroy, nullptr)();
    }
};

TEST(SceneLoadSafetyTest, LoadSceneNowDuringALoadBetweenFramesBecomesAPendingLoad) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> run;  // its callbacks ask for scene 2 at once
        const char* sceneAfterRun;
        size_t objectsAfterRun;
    };
    const Case cases[] = {
        {"from Awake while a scene is built", [](Engine& e) { e.LoadSceneNow(1); }, "Waking", 2},
        {"from OnDestroy while a scene is torn down",
         [](Engine& e) {
             e.LoadSceneNow(0);
             e.LoadSceneNow(3);
         },
         "Plain", 1},
        {"from Awake while a template is built",
         [](Engine& e) {
             e.LoadSceneNow(3);
             e.Instantiate([](Engine& engine, GameObject* parent) {
                 GameObject* root = engine.CreateObject("built", parent);
                 root->AddComponent<CallsOnCreation>()->onAwake = [&engine] { engine.LoadSceneNow(2); };
                 engine.CreateObject("built child", root);
                 return root;
             });
         },
         "Plain", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext context;
        Engine engine(7);
        engine.Scenes().Register(0, "Leaving", [](Engine& e) {
            e.CreateObject("leaving")->AddComponent<CallsOnCreation>()->onDestroy = [&e] {
                e.LoadSceneNow(2);
            };
        });
        engine.Scenes().Register(1, "Waking", [](Engine& e) {
            e.CreateObject("waking")->AddComponent<CallsOnCreation>()->onAwake = [&e] { e.LoadSceneNow(2); };
            e.CreateObject("waking sibling");
        });
        engine.Scenes().Register(2, "Asked", [](Engine& e) { e.CreateObject("asked"); });
        engine.Scenes().Register(3, "Plain", [](Engine& e) { e.CreateObject("plain"); });
        LogCapture logs;
        c.run(engine);
        EXPECT_EQ(engine.ActiveSceneName(), c.sceneAfterRun);
        EXPECT_EQ(engine.ObjectCount(), c.objectsAfterRun);
        EXPECT_EQ(engine.Find("asked"), nullptr);
        EXPECT_TRUE(engine.SceneLoadPending());
        EXPECT_TRUE(logs.Contains("loads at the end of the frame"));
        engine.Step(1.0 / 60);
        EXPECT_EQ(engine.ActiveSceneName(), "Asked");
        EXPECT_EQ(engine.ObjectCount(), 1u);
        EXPECT_FALSE(engine.SceneLoadPending());
    }
}

// --- Event owners whose memory is reused -----------------------------------------------------------------

class Listener : public Object {
public:
    explicit Listener(Journal* j, std::string tag) : journal(j), tag(std::move(tag)) {}
    void Ping() { journal->push_back(tag); }
    Journal* journal;
    std::string tag;
};

TEST(EventOwnerTest, UnsubscribeFindsTheOwnerNotAFormerOneAtTheSameAddress) {
    struct Case {
        const char* name;
        bool whileRaised;  // the owner is replaced from a callback, while the list cannot be compacted
    };
    for (const Case& c : {Case{"between raises", false}, Case{"while the event is raised", true}}) {
        SCOPED_TRACE(c.name);
        Journal journal;
        Event event;
        alignas(Listener) unsigned char place[sizeof(Listener)];
        auto* first = new (place) Listener(&journal, "first");
        Listener driver(&journal, "driver");
        Listener* second = nullptr;
        auto replace = [&] {
            first->~Listener();
            second = new (place) Listener(&journal, "second");  // same address, new object
            event.Subscribe(second, &Listener::Ping);
            event.Unsubscribe(second, &Listener::Ping);
        };
        if (c.whileRaised) {
            event.Subscribe(static_cast<const Object*>(&driver), [&] {
                if (!second) replace();
            });
            event.Subscribe(first, &Listener::Ping);
            event.Invoke();
        } else {
            event.Subscribe(first, &Listener::Ping);
            replace();
        }
        journal.clear();
        event.Invoke();
        EXPECT_EQ(journal, Journal{}) << "the unsubscribed owner was called";
        EXPECT_EQ(event.Count(), c.whileRaised ? 1u : 0u);  // only the driver is left
        second->~Listener();
    }
}

class ArgListener : public Object {
public:
    explicit ArgListener(Journal* j) : journal(j) {}
    void Take(int value) { journal->push_back(std::to_string(value)); }
    Journal* journal;
};

TEST(EventOwnerTest, UnsubscribeWithAnArgumentFindsTheTargetNotAFormerOneAtTheSameAddress) {
    Journal journal;
    EventOf<int> event;
    alignas(ArgListener) unsigned char place[sizeof(ArgListener)];
    ArgListener driver(&journal);
    ArgListener* second = nullptr;
    auto* first = new (place) ArgListener(&journal);
    event.Subscribe(&driver, &ArgListener::Take);
    event.Subscribe(first, &ArgListener::Take);
    first->~ArgListener();  // freed while the event still lists it
    second = new (place) ArgListener(&journal);
    event.Subscribe(second, &ArgListener::Take);
    event.Unsubscribe(second, &ArgListener::Take);
    event.Invoke(7);
    EXPECT_EQ(journal, Journal{"7"}) << "only the driver may hear it";
    second->~ArgListener();
}

// --- One set of rules for events with and without an argument --------------------------------------------

// Raises an event of either arity, noting what each listener heard as "<who> <argument>".
template <class E>
struct Raise;
template <>
struct Raise<Event> {
    static void On(Event& e) { e.Invoke(); }
    static std::string Arg() { return ""; }
};
template <>
struct Raise<EventOf<int>> {
    static void On(EventOf<int>& e) { e.Invoke(5); }
    static std::string Arg() { return "5"; }
};

Journal* heard = nullptr;
void FreeListener() { heard->push_back("free "); }
void FreeListener(int v) { heard->push_back("free " + std::to_string(v)); }

// A scene-object target (skipped once destroyed) and a plain one (called until removed).
class ObjectTarget : public Object {
public:
    void Hear() { heard->push_back("object "); }
    void Hear(int v) { heard->push_back("object " + std::to_string(v)); }
};
struct PlainTarget {
    void Hear() { heard->push_back("plain "); }
    void Hear(int v) { heard->push_back("plain " + std::to_string(v)); }
};

template <class E>
class EventRulesTest : public ::testing::Test {};
using EventKinds = ::testing::Types<Event, EventOf<int>>;
TYPED_TEST_SUITE(EventRulesTest, EventKinds);

TYPED_TEST(EventRulesTest, TargetsFunctionsAndOwnersFollowTheSameRules) {
    using E = TypeParam;
    using P = typename E::Param;
    using Method = std::conditional_t<std::is_void_v<P>, void (ObjectTarget::*)(), void (ObjectTarget::*)(int)>;
    using PlainMethod = std::conditional_t<std::is_void_v<P>, void (PlainTarget::*)(), void (PlainTarget::*)(int)>;
    using Function = std::conditional_t<std::is_void_v<P>, void (*)(), void (*)(int)>;
    const std::string arg = Raise<E>::Arg();
    Journal journal;
    heard = &journal;
    E event;
    auto object = std::make_unique<ObjectTarget>();
    PlainTarget plain;
    event.Subscribe(object.get(), static_cast<Method>(&ObjectTarget::Hear));
    event.Subscribe(&plain, static_cast<PlainMethod>(&PlainTarget::Hear));
    event.Subscribe(static_cast<Function>(&FreeListener));
    Raise<E>::On(event);
    EXPECT_EQ(journal, (Journal{"object " + arg, "plain " + arg, "free " + arg}));
    EXPECT_EQ(event.Count(), 3u);

    // A destroyed scene object is skipped; the plain target and the function are called until removed.
    object.reset();
    journal.clear();
    Raise<E>::On(event);
    EXPECT_EQ(journal, (Journal{"plain " + arg, "free " + arg}));
    event.Unsubscribe(&plain, static_cast<PlainMethod>(&PlainTarget::Hear));
    event.Unsubscribe(static_cast<Function>(&FreeListener));
    journal.clear();
    Raise<E>::On(event);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(event.Count(), 0u);

    // Callbacks bound to an owner go with UnsubscribeAll; unbound ones only with Clear.
    ObjectTarget owner;
    event.Subscribe(&owner, [](auto...) { heard->push_back("bound"); });
    event.SubscribeUnbound([](auto...) { heard->push_back("unbound"); });
    event.Subscribe(&owner, static_cast<Method>(&ObjectTarget::Hear));
    event.UnsubscribeAll(&owner);
    Raise<E>::On(event);
    EXPECT_EQ(journal, (Journal{"unbound"}));
    event.Clear();
    EXPECT_EQ(event.Count(), 0u);
    heard = nullptr;
}

}  // namespace
}  // namespace tess::test
