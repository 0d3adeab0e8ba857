/*
 * Checks how the assets folder is chosen: a non-empty environment variable wins, and FindAbove
 * walks up from a starting folder to the nearest directory named assets.
 */
#include "platform/io/AssetPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace tess {
namespace {

TEST(AssetPathsTest, EnvironmentOverridesTheSearch) {
    const char* old = getenv("TESS_ASSETS_DIR");
    // Copied at once, because setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("TESS_ASSETS_DIR", "/opt/tess-assets", 1);
    EXPECT_EQ(AssetPaths::AssetsDir(), fs::path("/opt/tess-assets"));
    EXPECT_EQ(AssetPaths::AudioDir(), fs::path("/opt/tess-assets/audio"));
    setenv("TESS_ASSETS_DIR", "", 1);  // empty counts as unset
    EXPECT_NE(AssetPaths::AssetsDir(), fs::path("/opt/tess-assets"));
    if (old)
        setenv("TESS_ASSETS_DIR", saved.c_str(), 1);
    else
        unsetenv("TESS_ASSETS_DIR");
}

TEST(AssetPathsTest, TheNearestAssetsFolderUpwardsWins) {
    test::TempFolder folder;
    const fs::path& root = folder.Path();
    fs::create_directories(root / "build/preset/tests/audio");
    fs::create_directories(root / "build/preset/assets/audio");
    fs::create_directories(root / "assets");
    std::ofstream(root / "build/preset/tests/assets") << "a file, not a folder";

    // The plain file in tests is passed over, so the walk goes on to build/preset.
    EXPECT_EQ(AssetPaths::FindAbove(root / "build/preset/tests/audio"), root / "build/preset/assets");
    EXPECT_EQ(AssetPaths::FindAbove(root / "build/preset"), root / "build/preset/assets");
    // The preset's assets lie below the starting point, so the root's are found.
    EXPECT_EQ(AssetPaths::FindAbove(root / "build"), root / "assets");
}

}  // namespace
}  // namespace tess
