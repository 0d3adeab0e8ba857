/*
 * Checks that a TempFolder cleans up after a fatal assertion and that two living ones do not share
 * a path.
 */
#include "support/TempFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tess::test {
namespace {

// Keeps the path after the folder is gone; it is at namespace scope because EXPECT_FATAL_FAILURE
// cannot use a test's local variables.
std::filesystem::path seen;

void FillThenFail() {
    TempFolder folder;
    seen = folder.Path();
    std::filesystem::create_directories(folder / "nested");
    folder.Write("nested/notes.txt", "kept only while the test runs");
    ASSERT_TRUE(std::filesystem::exists(folder / "nested/notes.txt"));
    ASSERT_TRUE(false) << "stopped on purpose";
}

TEST(TempFolderTest, ItsFolderGoesEvenWhenAnAssertionStopsTheTest) {
    EXPECT_FATAL_FAILURE(FillThenFail(), "stopped on purpose");
    // An empty path does not exist either, so this proves FillThenFail got as far as recording
    // one.
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(std::filesystem::exists(seen));
}

TEST(TempFolderTest, EachFolderIsFreshAndItsOwn) {
    TempFolder a, b;
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_TRUE(std::filesystem::is_directory(a.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(a.Path()));
}

}  // namespace
}  // namespace tess::test
