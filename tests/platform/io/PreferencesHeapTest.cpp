#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/io/SqlitePreferencesStore.h"
#include "support/TempFolder.h"

#if !defined(__SANITIZE_ADDRESS__)
// This test program counts its operator new calls (sanitizer builds keep their own allocator): what the
// store's own containers take. SQLite's memory is the pool's in the game (see SqliteMemoryTest).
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

// A key set for the first time in the middle of a match (the first high score in a fresh data folder,
// a setting first changed from the pause panel) is saved without a heap call of the store's own, as a
// known key is; and it is in the file at once.
TEST(PreferencesHeapTest, AKeySetForTheFirstTimeMidMatchTakesNoHeapCall) {
    TempFolder folder;
    const auto file = folder.Path() / "preferences.db";
    auto store = SqlitePreferencesStore::Open(file);
    ASSERT_FALSE(store->InMemory());
    store->SetInt("Known", 1);
    store->SetInt("Known", 2);  // warm: the statements are prepared and have run
    struct Case {
        const char* key;
        int value;
    };
    for (const Case& c : {Case{"HighScore", 180}, Case{"MusicVolume", 7}, Case{"Known", 3}}) {
        SCOPED_TRACE(c.key);
        const uint64_t before = newCalls.load();
        store->SetInt(c.key, c.value);
        EXPECT_EQ(newCalls.load() - before, 0u);
        EXPECT_EQ(store->GetInt(c.key), c.value);
        EXPECT_FALSE(store->HasUnsavedChanges());
    }
    store.reset();
    auto reopened = SqlitePreferencesStore::Open(file);
    EXPECT_EQ(reopened->GetInt("HighScore"), 180);
    EXPECT_EQ(reopened->GetInt("MusicVolume"), 7);
    EXPECT_EQ(reopened->GetInt("Known"), 3);
}

}  // namespace
}  // namespace tess::test
#endif
