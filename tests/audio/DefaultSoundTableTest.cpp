/*
 * Checks the built-in sound table: each event has one entry with usable clips, Score offers its
 * chords in order, and the clip files exist. The first two tests pass a fixed folder and look only
 * at names, paths and settings, while the last one looks in the real audio folder.
 */
#include "audio/DefaultSoundTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "SoundFixture.h"
#include "platform/io/AssetPaths.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

class DefaultSoundTableTest : public SoundFixture {};

TEST_F(DefaultSoundTableTest, EveryEventHasOneEntryWithClips) {
    const auto table = DefaultSoundTable("/assets/audio");
    std::map<int, int> entries;
    for (const SoundConfig& config : table) {
        ++entries[int(config.soundEvent)];
        EXPECT_FALSE(config.clips.empty()) << config.name;
        for (const ClipConfig& clip : config.clips) {
            ASSERT_NE(clip.clip, nullptr) << config.name;
            EXPECT_EQ(fs::path(clip.clip->path).parent_path(), fs::path("/assets/audio"));
            EXPECT_GE(clip.repeat.count, 1) << config.name;
            EXPECT_GT(clip.volume, 0.0f) << config.name;
        }
    }
    // Indexing the map yields 0 for an absent event, so a missing entry fails here as well as a
    // doubled one. The size check then rules out entries for values outside the range.
    for (int e = 0; e < SoundEventCount; ++e) EXPECT_EQ(entries[e], 1) << "event " << e;
    EXPECT_EQ(int(table.size()), SoundEventCount);
}

TEST_F(DefaultSoundTableTest, ScoreChoosesAmongItsChords) {
    const auto table = DefaultSoundTable("/assets/audio");
    for (const SoundConfig& config : table)
        if (config.soundEvent == SoundEvent::Score) {
            std::vector<std::string> names;
            for (const ClipConfig& clip : config.clips) names.push_back(clip.clip->name);
            EXPECT_EQ(names, (std::vector<std::string>{"score_1", "score_2", "score_3", "score_4"}));
        }
}

TEST_F(DefaultSoundTableTest, EveryClipIsBuiltIntoTheAssets) {
    const fs::path dir = AssetPaths::AudioDir();
    // A build without generated sounds skips the test; once the folder exists, a single missing
    // clip fails it.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no generated sounds at " << dir;
    for (const SoundConfig& config : DefaultSoundTable())
        for (const ClipConfig& clip : config.clips)
            EXPECT_TRUE(fs::is_regular_file(clip.clip->path)) << clip.clip->path;
    EXPECT_TRUE(fs::is_regular_file(DefaultMusicClip()->path));
}

}  // namespace
}  // namespace tess::test
