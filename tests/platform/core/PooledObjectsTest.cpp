// Scene objects, their components, life tokens and lists live in the small-block pool, which hands a
// freed block to the next request of its size: handles must still tell a freed object from the one now
// at its address, a freed object must stay unusable under the sanitizer, and building and destroying
// objects in a steady rhythm must not call the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/core/HeapCounter.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/SmallBlockPool.h"
#include "support/EngineFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
// This test program counts its own heap calls (the game's malloc hook is linked into the game only):
// every operator new, told to the engine's counter before main. Sanitizer builds keep their own.
namespace {
std::atomic<uint64_t> newCalls{0};
uint64_t NewCalls() { return newCalls.load(std::memory_order_relaxed); }
const bool installed = (tess::HeapCounter::Install(&NewCalls, nullptr, nullptr), true);
}  // namespace

void* operator new(std::size_t size) {
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace tess::test {
namespace {

// A tile of a piece: a plain component beside a behaviour that starts, updates and hears its end.
class Sprite : public Component {
public:
    float tint[4] = {1, 1, 1, 1};
};

class Tile : public Behaviour {
public:
    int* updates = nullptr;
    int* destroyed = nullptr;
    void Update() override { ++*updates; }
    void OnDestroy() override { ++*destroyed; }
};

class PooledObjectsTest : public EngineFixture {
protected:
    int updates = 0, destroyed = 0;

    // A root with `tiles` children, each with a sprite and a tile behaviour, built as templates are.
    GameObject* BuildPiece(int tiles) {
        Engine::BuildScope scope(engine);
        GameObject* root = engine.CreateObject("piece");
        for (int i = 0; i < tiles; ++i) {
            GameObject* tile = engine.CreateObject("tile", root);
            tile->AddComponent<Sprite>();
            Tile* t = tile->AddComponent<Tile>();
            t->updates = &updates;
            t->destroyed = &destroyed;
        }
        return root;
    }
};

TEST_F(PooledObjectsTest, HandlesTellAFreedObjectFromTheOneNowAtItsAddress) {
    GameObject* first = engine.CreateObject("first");
    Tile* firstTile = first->AddComponent<Tile>();
    firstTile->updates = &updates;
    firstTile->destroyed = &destroyed;
    const Handle<GameObject> oldObject(first);
    const Handle<Tile> oldTile(firstTile);
    Step();
    engine.Destroy(first);
    Step();  // freed: the blocks go back to the pool, on top of their free lists
    ASSERT_FALSE(oldObject.IsAlive());

    GameObject* second = engine.CreateObject("second");
    Tile* secondTile = second->AddComponent<Tile>();
    secondTile->updates = &updates;
    secondTile->destroyed = &destroyed;
    // The very blocks the freed ones had (what makes the checks below mean something).
    ASSERT_EQ(static_cast<const void*>(second), oldObject.Address());
    ASSERT_EQ(static_cast<const void*>(secondTile), oldTile.Address());

    EXPECT_FALSE(oldObject.IsAlive());
    EXPECT_EQ(oldObject.Get(), nullptr);
    EXPECT_FALSE(oldTile.IsAlive());
    EXPECT_EQ(oldTile.Get(), nullptr);
    const Handle<GameObject> newObject(second);
    const Handle<Tile> newTile(secondTile);
    EXPECT_TRUE(newObject.IsAlive());
    EXPECT_EQ(newTile.Get(), secondTile);
    EXPECT_FALSE(oldObject.SameObject(newObject));
    EXPECT_FALSE(newTile.SameObject(oldTile));
    EXPECT_TRUE(newTile.SameObject(Handle<Tile>(secondTile)));
    // Equality is identity too: a handle to the freed object is not equal to one to its successor.
    EXPECT_FALSE(oldObject == newObject);
    EXPECT_TRUE(oldTile != newTile);
    EXPECT_TRUE(newTile == Handle<Tile>(secondTile));
    EXPECT_TRUE(Handle<Tile>() == Handle<Tile>());
    Step();
    EXPECT_EQ(destroyed, 1);  // the new tile lives on; only the first one heard its end
}

TEST_F(PooledObjectsTest, BuildingAndDestroyingPiecesInASteadyRhythmTakesNoHeapCall) {
    // As the tray does it: the next piece is built in the frame the last one leaves, shown, hidden,
    // moved under another parent, and a tile taken off on its own now and then.
    GameObject* holder = engine.CreateObject("tray");
    GameObject* piece = BuildPiece(25);
    auto round = [&](int i) {
        engine.Destroy(piece);
        piece = BuildPiece(i % 2 ? 25 : 9);
        Step();
        piece->SetParent(holder);
        piece->SetActive(false);
        piece->SetActive(true);
        engine.Destroy(piece->Children().front());
        Step();
    };
    for (int i = 0; i < 4; ++i) round(i);  // the engine's lists and the pool grow to their peak
    const SmallBlockPool::Stats warm = SmallBlockPool::GetStats();
    const uint64_t calls = HeapCounter::SoFar().all;
    const int updatesBefore = updates, destroyedBefore = destroyed;
    for (int i = 0; i < 200; ++i) round(i);

    EXPECT_GT(updates, updatesBefore);  // the pieces were alive and played their part
    EXPECT_EQ(destroyed - destroyedBefore, 100 * 25 + 100 * 9);
    const SmallBlockPool::Stats after = SmallBlockPool::GetStats();
    EXPECT_EQ(after.chunks, warm.chunks) << "the pool took memory in steady play";
    EXPECT_EQ(after.blocksInUse, warm.blocksInUse);
    if (HeapCounter::Available()) {
        EXPECT_EQ(HeapCounter::SoFar().all - calls, 0u);
    }
}

// A loaded scene grows while it is played (more pieces and labels alive at once than when it was
// built): the load leaves room for that, so the first time play goes past the loaded size is not a
// frame that calls the heap.
TEST_F(PooledObjectsTest, ASceneLoadLeavesRoomForPlayToOutgrowIt) {
    engine.Scenes().Register(0, "Board", [this](Engine&) {
        for (int i = 0; i < 8; ++i) BuildPiece(25);
    });
    engine.LoadSceneNow(0);
    engine.LoadSceneNow(0);  // as after another scene: the load's own destroying has been done once
    Step();
    const SmallBlockPool::Stats loaded = SmallBlockPool::GetStats();
    const uint64_t calls = HeapCounter::SoFar().all;
    for (int round = 0; round < 3; ++round) {
        // Three more pieces at once than the scene was built with, then gone again.
        GameObject* extra[3];
        for (GameObject*& piece : extra) {
            piece = BuildPiece(25);
            Step();
        }
        for (GameObject* piece : extra) engine.Destroy(piece);
        Step();
    }
    EXPECT_EQ(SmallBlockPool::GetStats().chunks, loaded.chunks) << "play took pool memory";
    EXPECT_EQ(SmallBlockPool::GetStats().blocksInUse, loaded.blocksInUse);
    if (HeapCounter::Available()) {
        EXPECT_EQ(HeapCounter::SoFar().all - calls, 0u);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// A pooled block goes back poisoned: an object or component used after it was freed is reported.
using PooledObjectsDeathTest = PooledObjectsTest;

TEST_F(PooledObjectsDeathTest, UsingAFreedObjectOrComponentIsReported) {
    GameObject* piece = BuildPiece(2);
    GameObject* tile = piece->Children().back();
    Sprite* sprite = tile->GetComponent<Sprite>();
    Step();
    engine.Destroy(piece);
    Step();
    EXPECT_TRUE(__asan_address_is_poisoned(tile));
    EXPECT_TRUE(__asan_address_is_poisoned(sprite));
    // Volatile reads: the compiler may not leave them out.
    EXPECT_DEATH((void)*static_cast<volatile float*>(&tile->transform.localScale.x), "use-after-poison");
    EXPECT_DEATH((void)*static_cast<volatile float*>(&sprite->tint[0]), "use-after-poison");
}
#endif

}  // namespace
}  // namespace tess::test
