/*
 * Builds the folders of an installation and of a build tree under one temporary root and asks
 * AssetPaths which asset folder belongs to an executable in each. Only folders are created, no
 * program file, so the answer has to come from the executable's path and the folders around it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/io/AssetPaths.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// Where a binary finds the assets, for the layouts it runs from.
TEST(InstalledAssetsTest, ABinaryFindsTheAssetsOfItsInstallationOrOfItsBuildTree) {
    TempFolder root;
    const fs::path prefix = root.Path() / "usr";
    const fs::path build = root.Path() / "build" / "release";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "games" / "tessaroo" / "audio");
    fs::create_directories(build / "src" / "app");
    fs::create_directories(build / "tests" / "app");
    fs::create_directories(build / "assets" / "audio");
    fs::create_directories(root.Path() / "elsewhere");
    struct Case {
        const char* layout;
        fs::path executable;
        // Empty when the layout has no assets to find.
        std::optional<fs::path> assets;
    } cases[] = {
        {"installed", prefix / "bin" / "tessaroo", prefix / "share" / "games" / "tessaroo"},
        {"build tree", build / "src" / "app" / "tessaroo", build / "assets"},
        {"test program", build / "tests" / "app" / "test_app", build / "assets"},
        {"neither", root.Path() / "elsewhere" / "tessaroo", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const auto found = AssetPaths::ForExecutable(c.executable);
        // Stops here on a mismatch, so the comparison below never reads an empty expectation.
        ASSERT_EQ(found.has_value(), c.assets.has_value());
        if (found) {
            // Canonical forms make paths equal that differ only in ".." steps or links.
            EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(*c.assets));
        }
    }
}

}  // namespace
}  // namespace tess::test
