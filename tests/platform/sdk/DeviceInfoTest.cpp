/*
 * Checks that a device gets one random identifier and keeps it in a file of the data folder, with
 * a new one made when that file is invalid or cannot be written. The last test pins the clock that
 * timestamps come from. The installed device and the clock are shared by the whole process, so the
 * tests that replace them put the real ones back before they end.
 */
#include "platform/sdk/DeviceInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "support/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/sdk/Clock.h"

namespace tess::test {
namespace {

TEST(DeviceInfoTest, NewIdentifiersAreVersion4UuidsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = DeviceInfo::NewUuidV4();
        EXPECT_TRUE(DeviceInfo::IsUuidV4(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

// Among the refused: version digit 1 instead of 4, variant digit 7, capital letters, missing
// hyphens, one digit short, and a "g".
TEST(DeviceInfoTest, RecognisesOnlyCanonicalVersion4Uuids) {
    EXPECT_TRUE(DeviceInfo::IsUuidV4("3f2b8c1e-9d4a-4e6f-8a1b-2c3d4e5f6a7b"));
    for (const char* bad :
         {"", "3f2b8c1e-9d4a-1e6f-8a1b-2c3d4e5f6a7b", "3f2b8c1e-9d4a-4e6f-7a1b-2c3d4e5f6a7b",
          "3F2B8C1E-9D4A-4E6F-8A1B-2C3D4E5F6A7B", "3f2b8c1e9d4a4e6f8a1b2c3d4e5f6a7b",
          "3f2b8c1e-9d4a-4e6f-8a1b-2c3d4e5f6a7", "3f2b8c1e-9d4a-4e6f-8a1b-2c3d4e5f6a7g",
          "../../etc/passwd-aaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(DeviceInfo::IsUuidV4(bad)) << bad;
}

TEST(DeviceInfoTest, TheIdentifierIsMadeOnceAndKept) {
    TempFolder folder;
    const std::string id = DeviceInfo::LoadOrCreate(folder.Path())->DeviceUniqueIdentifier();
    EXPECT_TRUE(DeviceInfo::IsUuidV4(id));
    // A second load from the same folder, so the match can only come from the file.
    EXPECT_EQ(DeviceInfo::LoadOrCreate(folder.Path())->DeviceUniqueIdentifier(), id);
#ifdef __linux__
    EXPECT_EQ(DeviceInfo::LoadOrCreate(folder.Path())->Platform(), "Linux");
#endif
    EXPECT_FALSE(std::filesystem::exists(folder / "device-id.tmp"));
}

TEST(DeviceInfoTest, AnInvalidFileGetsANewIdentifier) {
    TempFolder folder;
    folder.Write("device-id", "not-a-uuid\n");
    // Must exist before the load to catch its error.
    LogCapture capture;
    const std::string id = DeviceInfo::LoadOrCreate(folder.Path())->DeviceUniqueIdentifier();
    EXPECT_TRUE(DeviceInfo::IsUuidV4(id));
    EXPECT_TRUE(capture.ContainsError("device-id"));
    // The replacement was saved over the bad file, not just used once.
    EXPECT_EQ(DeviceInfo::LoadOrCreate(folder.Path())->DeviceUniqueIdentifier(), id);
}

TEST(DeviceInfoTest, AnUnwritableFolderStillGivesAnIdentifier) {
    TempFolder folder;
    // A plain file used as the folder: nothing can be created under it, whatever the user's
    // permissions.
    folder.Write("file", "x");
    LogCapture capture;
    auto device = DeviceInfo::LoadOrCreate(folder / "file");
    EXPECT_TRUE(DeviceInfo::IsUuidV4(device->DeviceUniqueIdentifier()));
    EXPECT_TRUE(capture.ContainsError("this run only"));
}

TEST(DeviceInfoTest, CurrentCanBeReplacedByTests) {
    DeviceInfo::Install(std::make_unique<DeviceInfo>("test-device", "Linux"));
    EXPECT_EQ(DeviceInfo::Current().DeviceUniqueIdentifier(), "test-device");
    // Removes the fake, so Current gives a real identifier again.
    DeviceInfo::Install(nullptr);
    EXPECT_TRUE(DeviceInfo::IsUuidV4(DeviceInfo::Current().DeviceUniqueIdentifier()));
}

TEST(ClockTest, TestsPinAndAdvanceTheClock) {
    Clock::SetNowForTests(Clock::FromUtc(2023, 12, 31, 23, 59, 59));
    EXPECT_EQ(Clock::IsoUtc(Clock::Now()), "2023-12-31T23:59:59.000Z");
    // 1001 ms after 23:59:59.000 is 00:00:00.001, which carries through every field up to the
    // year.
    Clock::AdvanceForTests(std::chrono::milliseconds(1001));
    EXPECT_EQ(Clock::IsoUtc(Clock::Now()), "2024-01-01T00:00:00.001Z");
    Clock::ResetProcessState();
    const auto now = std::chrono::system_clock::now();
    // The margin allows for the time between the two readings.
    EXPECT_LT(std::chrono::abs(Clock::Now() - now), std::chrono::seconds(5));
}

}  // namespace
}  // namespace tess::test
