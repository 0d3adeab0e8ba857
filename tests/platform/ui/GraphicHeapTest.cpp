#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineFixture.h"

#if !defined(__SANITIZE_ADDRESS__)
// This test program counts its operator new calls (sanitizer builds keep their own allocator and no
// spare lists).
namespace {
std::atomic<uint64_t> newCalls{0};
}  // namespace

void* operator new(std::size_t size) {
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tess::test {
namespace {

// A piece's tiles are images that come and go with every piece: the vertex list of a tile built after
// others went is one of theirs, not a new one from the heap.
TEST(GraphicHeapTest, ATileBuiltAfterOthersWentTakesTheirVertexLists) {
    TestContext context;
    Engine engine(3);
    auto sprite = Sprite::Create(std::make_shared<Texture>(8, 8));
    auto piece = [&](int tiles) {
        GameObject* root = engine.CreateObject("piece");
        std::vector<Image*> images;
        for (int i = 0; i < tiles; ++i) {
            GameObject* go = engine.CreateObject("tile", root);
            go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {10, 10}, {float(i) * 12, 0});
            images.push_back(go->AddComponent<Image>());
            images.back()->sprite = sprite;
        }
        return std::pair{root, images};
    };
    auto [first, firstTiles] = piece(5);
    for (Image* tile : firstTiles) ASSERT_EQ(tile->Vertices().size(), 4u);
    engine.Destroy(first);
    engine.Step(1.0 / 60);

    auto [second, secondTiles] = piece(5);
    const uint64_t before = newCalls.load();
    for (Image* tile : secondTiles) ASSERT_EQ(tile->Vertices().size(), 4u);
    EXPECT_EQ(newCalls.load() - before, 0u) << "heap calls building the new tiles' meshes";
    engine.Destroy(second);
    engine.Step(1.0 / 60);
}

}  // namespace
}  // namespace tess::test
#endif
