/*
 * Checks how routines run against engine frames: when they start, which frame resumes them, what
 * stops them and what becomes of their memory. Small coroutines write lines, often with the frame
 * number, into a trace, and the tests compare that trace, the handles or the routine counts after
 * stepping the engine. A routine runs inside StartCoroutine up to its first unmet wait, and goes
 * on from there as Step advances. Frames count from 0 before the first Step, so the expected
 * numbers depend on how many steps came before the start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/RoutineScheduler.h"
#include "platform/core/SmallBlockPool.h"
#include "support/EngineFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tess::test {
namespace {

using Trace = std::vector<std::string>;

// Each tick costs one frame: started in frame 1 with a count of 2 it leaves tick 1, tick 2, end 3.
// The coroutine keeps a copy of the pointer only, so the trace must outlive the routine.
Routine Ticker(Trace* trace, int count) {
    for (int i = 0; i < count; ++i) {
        trace->push_back("tick " + std::to_string(Engine::Current().FrameCount()));
        co_await NextFrame();
    }
    trace->push_back("end " + std::to_string(Engine::Current().FrameCount()));
}

// The co_return makes this a coroutine although it has no wait, so it ends without ever
// suspending.
Routine Immediate(Trace* trace) {
    trace->push_back("immediate");
    co_return;
}

Routine Caller(Trace* trace, int childTicks) {
    trace->push_back("caller start " + std::to_string(Engine::Current().FrameCount()));
    co_await Ticker(trace, childTicks);
    trace->push_back("caller resumed " + std::to_string(Engine::Current().FrameCount()));
}

Routine Sleeper(Trace* trace, double seconds) {
    co_await WaitForSeconds(seconds);
    trace->push_back("woke " + std::to_string(Engine::Current().FrameCount()));
}

class RoutineTest : public EngineFixture {
protected:
    // Spawned while the fixture is being constructed, after its EngineFixture base, so each test
    // body finds a host with no frame stepped yet.
    Host* host = Spawn<Host>("host");
    Trace trace;
};

TEST_F(RoutineTest, StartsAtOnceAndResumesOncePerFrame) {
    Step();  // frame 1
    host->StartCoroutine(Ticker(&trace, 2));
    EXPECT_EQ(trace, (Trace{"tick 1"}));
    Step();
    Step();
    EXPECT_EQ(trace, (Trace{"tick 1", "tick 2", "end 3"}));
    EXPECT_EQ(host->RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, AwaitedRoutineResumesCallerInTheFrameItEnds) {
    Step();
    host->StartCoroutine(Caller(&trace, 1));
    Step();
    // The child's wait ends in frame 2 and the caller's line bears the same 2; a caller resumed by
    // a later walk would write 3.
    EXPECT_EQ(trace, (Trace{"caller start 1", "tick 1", "end 2", "caller resumed 2"}));
}

TEST_F(RoutineTest, AwaitedRoutineThatNeverWaitsContinuesInTheSameFrame) {
    Step();
    // The lambda captures nothing and takes the trace as a parameter: parameters are copied into
    // the coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement.
    host->StartCoroutine([](Trace* t) -> Routine {
        co_await Immediate(t);
        t->push_back("after " + std::to_string(Engine::Current().FrameCount()));
    }(&trace));
    EXPECT_EQ(trace, (Trace{"immediate", "after 1"}));
}

TEST_F(RoutineTest, SecondsWaitResumesInFirstFrameAtOrAfterTheTime) {
    host->StartCoroutine(Sleeper(&trace, 1.0));
    // Started in frame 0 at a sixtieth of a second per step, so 59 steps fall just short of the
    // second and the 60th reaches it.
    Step(59);
    EXPECT_TRUE(trace.empty());
    Step();
    EXPECT_EQ(trace, (Trace{"woke 60"}));
}

TEST_F(RoutineTest, ZeroSecondsStillWaitsOneFrame) {
    Step();
    host->StartCoroutine(Sleeper(&trace, 0.0));
    EXPECT_TRUE(trace.empty());
    Step();
    EXPECT_EQ(trace, (Trace{"woke 2"}));
}

TEST_F(RoutineTest, UntilAndWhileGoOnAtOnceWhenAlreadySatisfied) {
    bool flag = true;
    host->StartCoroutine([](bool* f, Trace* t) -> Routine {
        // The waits are named locals so that the same one can be awaited again once the flag has
        // dropped.
        WaitUntil set([f] { return *f; });
        co_await set;
        t->push_back("until");
        WaitWhile unset([f] { return !*f; });
        co_await unset;
        t->push_back("while");
        *f = false;
        co_await set;
        t->push_back("until again " + std::to_string(Engine::Current().FrameCount()));
    }(&flag, &trace));
    EXPECT_EQ(trace, (Trace{"until", "while"}));
    // The flag stays false through frames 1 to 3 and is raised before frame 4; a lower number in
    // the last line would mean the wait let go too early.
    Step(3);
    flag = true;
    Step();
    EXPECT_EQ(trace.back(), "until again 4");
}

TEST_F(RoutineTest, StoppingByHandleAlsoStopsTheAwaitedRoutine) {
    auto handle = host->StartCoroutine(Caller(&trace, 10));
    Step(2);
    EXPECT_TRUE(handle.IsRunning());
    host->StopCoroutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    // The inner Ticker still has most of its 10 ticks left, so if it had survived, the next five
    // steps would lengthen the trace.
    size_t before = trace.size();
    Step(5);
    EXPECT_EQ(trace.size(), before);
}

TEST_F(RoutineTest, StopByNameAndStopAll) {
    host->StartCoroutine(Ticker(&trace, 100), "a");
    auto b = host->StartCoroutine(Ticker(&trace, 100), "b");
    host->StopCoroutine("a");
    EXPECT_EQ(host->RunningRoutineCount(), 1u);
    EXPECT_TRUE(b.IsRunning());
    host->StopAllCoroutines();
    EXPECT_EQ(host->RunningRoutineCount(), 0u);
    // The engine's count is checked beside the host's own: a routine dropped from the host's list
    // but still scheduled would show here.
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, HidingTheObjectOrAParentStopsRoutinesButSwitchingOffDoesNot) {
    GameObject* parent = engine.CreateObject("parent");
    Host* child = Spawn<Host>("child", parent);
    auto childRoutine = child->StartCoroutine(Ticker(&trace, 100));
    auto hostRoutine = host->StartCoroutine(Ticker(&trace, 100));

    host->SetEnabled(false);
    Step();
    EXPECT_TRUE(hostRoutine.IsRunning());

    parent->SetActive(false);
    // Checked before any Step: the routine is stopped within the SetActive call. Showing the
    // parent again does not bring it back.
    EXPECT_FALSE(childRoutine.IsRunning());
    parent->SetActive(true);
    Step();
    EXPECT_FALSE(childRoutine.IsRunning());
}

TEST_F(RoutineTest, RoutineOnHiddenObjectIsRefused) {
    host->gameObject().SetActive(false);
    // Calling Ticker only creates the coroutine; its body first runs in StartCoroutine. A refusal
    // therefore leaves no tick at all.
    auto h = host->StartCoroutine(Ticker(&trace, 3));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(trace.empty());
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutinesAtTheEndOfTheFrame) {
    auto h = host->StartCoroutine(Ticker(&trace, 100));
    engine.Destroy(&host->gameObject());
    Step();
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutineMayStopItselfAndHideItsOwnObject) {
    host->StartCoroutine([](Host* self, Trace* t) -> Routine {
        co_await NextFrame();
        self->gameObject().SetActive(false);  // stops this very routine once it suspends
        t->push_back("went on to the next wait");
        co_await NextFrame();
        t->push_back("never");
    }(host, &trace));
    // The first step resumes the routine, which hides its object and still writes its line; the
    // other two would expose a resume from the second wait.
    Step(3);
    EXPECT_EQ(trace, (Trace{"went on to the next wait"}));
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyWereStarted) {
    Host* other = Spawn<Host>("other");
    // The host was made before this object but starts its routine second, so the expected order
    // can only come from the order of starting. The sleeper is due after one step, which puts both
    // resumes in the same frame.
    other->StartCoroutine(Ticker(&trace, 2));
    host->StartCoroutine(Sleeper(&trace, 1.0 / 60.0));
    // Drops the tick 0 written when the Ticker was started.
    trace.clear();
    Step();
    EXPECT_EQ(trace, (Trace{"tick 1", "woke 1"}));
}

// Waits begun inside a frame (from Update, or from a routine resumed in step 4) count from that frame:
// none resumes in the frame it began in, even though the routine walk comes later in the same frame.
class StartsInUpdate : public Behaviour {
public:
    std::function<Routine()> make;
    void Update() override {
        // Update runs again in later frames, so the exchange empties make before the routine
        // starts and each maker is used once.
        if (make) StartCoroutine(std::exchange(make, nullptr)());
    }
};

Routine WaitsThenNotes(Trace* t, int kind) {
    const int64_t began = Engine::Current().FrameCount();
    // False in the frame the routine began in and true from the next one on, so awaiting it has to
    // suspend. Only the default branch awaits it.
    WaitUntil later([began] { return Engine::Current().FrameCount() > began; });
    switch (kind) {
        case 0:
            co_await NextFrame();
            break;
        case 1:
            co_await WaitForSeconds(0);
            break;
        case 2:
            co_await WaitForSeconds(1.0 / 60.0);
            break;
        case 3:
            co_await WaitForSeconds(2.0 / 60.0);
            break;
        default:
            co_await later;
            break;
    }
    t->push_back("began " + std::to_string(began) + " resumed " +
                 std::to_string(Engine::Current().FrameCount()));
}

Routine ResumesThenStarts(Host* host, Trace* t, int kind) {
    // This wait moves the StartCoroutine call into the engine's walk over its routines, so a
    // routine is added while another is being resumed.
    co_await NextFrame();
    host->StartCoroutine(WaitsThenNotes(t, kind));
}

TEST_F(RoutineTest, WaitsBegunInsideAFrameResumeInALaterOne) {
    struct Case {
        const char* name;
        int kind;
        int framesLater;
    };
    const Case cases[] = {{"next frame", 0, 1},
                          {"zero seconds", 1, 1},
                          {"one frame's seconds", 2, 1},
                          {"two frames' seconds", 3, 2},
                          {"until a later frame", 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait begins in the next step, hence the + 1. Each case uses 4 + 4 + 1 = 9 frames, so
        // the second starts from frame 9 and expects began 10 resumed 11.
        const std::string began = std::to_string(engine.FrameCount() + 1);
        const std::string resumed = std::to_string(engine.FrameCount() + 1 + c.framesLater);
        trace.clear();
        auto* starter = Spawn<StartsInUpdate>("starter");
        starter->make = [this, kind = c.kind] { return WaitsThenNotes(&trace, kind); };
        // The longest wait begins in the first of these steps and resumes in the third, which
        // leaves one more for a stray second line to show.
        Step(4);
        EXPECT_EQ(trace, (Trace{"began " + began + " resumed " + resumed})) << "started from Update";

        trace.clear();
        const std::string began2 = std::to_string(engine.FrameCount() + 1);
        const std::string resumed2 = std::to_string(engine.FrameCount() + 1 + c.framesLater);
        host->StartCoroutine(ResumesThenStarts(host, &trace, c.kind));
        Step(4);
        EXPECT_EQ(trace, (Trace{"began " + began2 + " resumed " + resumed2})) << "started from a routine";
        engine.Destroy(&starter->gameObject());
        Step();
    }
}

// A routine that stops its own chain (by stopping its behaviour's routines, or by hiding its object)
// ends the routines awaiting it: the caller never goes on, whether the inner one stopped before its
// first wait (the caller would go on in the same frame) or after one.
Routine StopsItsChain(Host* host, Trace* t, bool waitFirst, bool hide) {
    // Without this wait the whole chain runs, and is stopped, before StartCoroutine has returned
    // its handle.
    if (waitFirst) co_await NextFrame();
    t->push_back("inner stops");
    if (hide)
        host->gameObject().SetActive(false);
    else
        host->StopAllCoroutines();
}

Routine AwaitsAStopper(Host* host, Trace* t, bool waitFirst, bool hide) {
    co_await StopsItsChain(host, t, waitFirst, hide);
    t->push_back("caller went on");
    co_await NextFrame();
    t->push_back("caller next frame");
}

TEST_F(RoutineTest, ACallerDoesNotGoOnOnceItsChainWasStopped) {
    for (bool waitFirst : {false, true})
        for (bool hide : {false, true}) {
            SCOPED_TRACE(std::string(waitFirst ? "after a wait" : "before any wait") +
                         (hide ? ", hiding" : ", stopping"));
            // The hiding rounds leave the host hidden, and a hidden object refuses routines, so
            // the round after one would otherwise have an empty trace.
            host->gameObject().SetActive(true);
            trace.clear();
            auto handle = host->StartCoroutine(AwaitsAStopper(host, &trace, waitFirst, hide));
            Step(3);
            EXPECT_EQ(trace, (Trace{"inner stops"}));
            EXPECT_FALSE(handle.IsRunning());
            EXPECT_EQ(engine.Routines().Count(), 0u);
        }
}

// Counts its destructions: stands for what a routine's frame owns.
struct Witness {
    int* destroyed;
    explicit Witness(int* d) : destroyed(d) {}
    // A copy would add a destruction of its own and spoil the count of one per frame.
    Witness(const Witness&) = delete;
    ~Witness() { ++*destroyed; }
};

// A component whose member routine is tied to it, holding a witness in its (pooled) frame.
class Flier : public Behaviour {
public:
    // Never ends by itself, so the witness is destroyed only when the suspended frame is. It lives
    // across the waits and so is kept in the frame, which makes its address one inside the pooled
    // block.
    Routine Fly(int* destroyed, void** frameAddress) {
        Witness w(destroyed);
        *frameAddress = &w;  // inside the coroutine frame
        while (true) co_await NextFrame();
    }
};

// Frames come from the pool and go back to it: the object a routine belongs to going away destroys its
// frame (what the frame owns is destroyed, the block is handed back, and a sanitizer build sees the
// block poisoned); and a routine started over and over reuses blocks instead of taking new chunks.
TEST_F(RoutineTest, PooledFramesDieWithTheirObjectAndAreReused) {
    host->StartCoroutine(Immediate(&trace));  // the host's routine list takes its room from the pool
    // Taken before the flier is spawned, so coming back to this number means that the flier's own
    // blocks were returned as well as the frame's.
    const SmallBlockPool::Stats start = SmallBlockPool::GetStats();
    int destroyed = 0;
    void* frame = nullptr;
    Flier* flier = Spawn<Flier>("flier");
    host->StartCoroutine(flier->Fly(&destroyed, &frame), "fly");  // run by another behaviour, tied to flier
    ASSERT_NE(frame, nullptr);
    Step(3);
    EXPECT_EQ(destroyed, 0);
    EXPECT_GT(SmallBlockPool::GetStats().blocksInUse, start.blocksInUse);
    // The host that runs the routine stays, so its empty list below shows that losing the flier
    // was enough to end it.
    engine.Destroy(&flier->gameObject());
    Step(2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(host->RunningRoutineCount(), 0u);
    EXPECT_EQ(SmallBlockPool::GetStats().blocksInUse, start.blocksInUse);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(frame)) << "a freed frame must stay unusable";
#endif

    const size_t chunks = SmallBlockPool::GetStats().chunks;
    // Each Ticker ends in the first of its two steps, so its block is free before the next start.
    // Frames that were not handed back would pile up over 2000 rounds as blocks in use.
    for (int i = 0; i < 2000; ++i) {
        auto h = host->StartCoroutine(Ticker(&trace, 1), "again");
        Step(2);
        ASSERT_FALSE(h.IsRunning());
    }
    EXPECT_EQ(SmallBlockPool::GetStats().chunks, chunks);
    EXPECT_EQ(SmallBlockPool::GetStats().blocksInUse, start.blocksInUse);
}

}  // namespace
}  // namespace tess::test
