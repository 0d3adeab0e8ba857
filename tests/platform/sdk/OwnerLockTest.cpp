/*
 * Checks that a lock is held and its file exists while the object returned by Take lives, that
 * both end with it, and that Held and RemoveStale act on lock names alone. The names come from a
 * live lock or are written by hand, and are looked up beside the database path in a temporary
 * folder that each test gets anew.
 */
#include "platform/sdk/OwnerLock.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempFolder.h"

namespace tess::test {
namespace {

class OwnerLockTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path Database() const { return folder.Path() / "tournament.db"; }
};

TEST_F(OwnerLockTest, ALockIsHeldWhileItsOwnerLivesAndGoesWithIt) {
    // Declared outside the block because the lock can no longer be asked for its name once it is
    // gone.
    std::string name;
    {
        auto lock = OwnerLock::Take(Database());
        ASSERT_NE(lock, nullptr);
        name = lock->Name();
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / name));
        EXPECT_TRUE(OwnerLock::Held(Database(), name));
        OwnerLock::RemoveStale(Database(), name);  // held: stays
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / name));
    }
    EXPECT_FALSE(OwnerLock::Held(Database(), name));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / name));
}

TEST_F(OwnerLockTest, ALockFileLeftByACopyThatDiedIsNotHeldAndIsRemoved) {
    const std::string name = "tournament.db.owner-4242-00ff00ff00ff00ff";
    // An existing file with no living owner: existence alone must not count as held.
    std::ofstream(folder.Path() / name) << "";
    EXPECT_FALSE(OwnerLock::Held(Database(), name));
    OwnerLock::RemoveStale(Database(), name);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / name));
}

// The records name the lock; a name edited into them never reaches another file.
TEST_F(OwnerLockTest, ANameThatIsNotALocksIsNeverTouched) {
    std::filesystem::create_directories(folder.Path() / "sub");
    for (const char* name : {"../outside", "sub", "tournament.db", "tournament.db.owner-1/../../x",
                             "tournament.db.owner-", "other.db.owner-1-ab"}) {
        SCOPED_TRACE(name);
        std::ofstream(folder.Path() / "victim") << "keep";
        EXPECT_FALSE(OwnerLock::Held(Database(), name));
        OwnerLock::RemoveStale(Database(), name);
        // The folder is empty, so a plain filesystem remove would delete it; that is why it is
        // looked for after each name.
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "sub"));
    }
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "victim"));
}

}  // namespace
}  // namespace tess::test
