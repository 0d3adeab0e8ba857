/*
 * Puts storage faults under a SQLite preferences store and checks that values stay usable, that
 * the trouble is logged once and that changes reach the file after the fault is gone. The
 * parameterised tests apply a fault either before the store opens or while it is open, then heal
 * it and trigger another write. What was saved is judged through a separate read-only connection,
 * not through the store under test. Two further tests cover waiting for a lock and saving on
 * close.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "support/FaultyVfs.h"
#include "support/StorageFaults.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace tess::test {
namespace {

constexpr const char* HighScore = "HighScore";

// What a plain connection finds in the file, as text.
std::map<std::string, std::string> ReadBack(const fs::path& file) {
    // Stays empty when the file cannot be opened or has no such table, in which case a caller's
    // at() throws.
    std::map<std::string, std::string> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM preferences", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        sqlite3_finalize(s);
    }
    // SQLite usually hands out a handle even when opening fails, so the close stands outside the
    // branch.
    sqlite3_close(db);
    return values;
}

// The comparison adds 1 for an error line and 0 for one of another level.
int ErrorLines(const LogCapture& log) {
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.level == LogLevel::Error;
    return errors;
}

class PreferencesFaultTest : public testing::TestWithParam<StorageFault> {
protected:
    // The store closes when this function returns, so the fault meets a finished file that holds
    // 500 and 0.25.
    void SetUp() override {
        // A player with a high score and a setting, from an earlier run that closed normally.
        auto store = SqlitePreferencesStore::Open(place_.file);
        ASSERT_FALSE(store->InMemory());
        store->SetInt(HighScore, 500);
        store->SetFloat("MusicVolume", 0.25f);
    }
    // Runs after a failed assertion too. The tests also heal the place themselves, so a fault's
    // heal has to bear a second call.
    void TearDown() override { GetParam().heal(place_); }

    FaultyVfs vfs_;  // outlives every connection
    TempFolder folder_;
    // Built from vfs_ and folder_, so it has to stay declared after them.
    FaultPlace place_{vfs_, folder_.Path(), folder_ / "preferences.db"};
};

// Two suites, because each is instantiated with its own list of faults.
class PreferencesFaultAtStartTest : public PreferencesFaultTest {};
class PreferencesFaultMidRunTest : public PreferencesFaultTest {};

TEST_P(PreferencesFaultAtStartTest, TheFileIsKeptWhatItHoldsIsPlayedOnAndChangesAreSavedOnceItCanBeWritten) {
    GetParam().apply(place_);
    LogCapture log;
    auto store = SqlitePreferencesStore::Open(place_.file);
    // An unwritable file is not a corrupt one, so opening it must not move it aside.
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
    EXPECT_EQ(store->GetInt(HighScore), 500);
    EXPECT_EQ(store->GetFloat("MusicVolume"), 0.25f);

    store->SetInt(HighScore, 900);
    store->SetInt("IsFirstLaunch", 0);
    store->Checkpoint();  // the next scene, still unwritable
    EXPECT_EQ(store->GetInt(HighScore), 900);
    EXPECT_TRUE(store->HasUnsavedChanges());
    EXPECT_EQ(ErrorLines(log), 1) << "reported once";
    EXPECT_TRUE(log.ContainsError(place_.file.string()));

    GetParam().heal(place_);
    store->Checkpoint();
    EXPECT_FALSE(store->HasUnsavedChanges());
    EXPECT_FALSE(store->InMemory());
    const auto saved = ReadBack(place_.file);
    // count() is asked first because at() would throw for a missing key; this way the loss shows
    // as a plain mismatch.
    EXPECT_EQ(saved.count(HighScore) ? saved.at(HighScore) : "", "900");
    EXPECT_EQ(saved.count("IsFirstLaunch") ? saved.at("IsFirstLaunch") : "", "0");
    EXPECT_EQ(saved.count("MusicVolume") ? saved.at("MusicVolume") : "", "0.25");
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
}

TEST_P(PreferencesFaultMidRunTest, EveryChangeMadeMeanwhileIsSavedWithTheFirstWriteThatWorks) {
    auto store = SqlitePreferencesStore::Open(place_.file);
    // Applied after opening, so the store already holds its connection when the fault begins.
    GetParam().apply(place_);
    {
        LogCapture log;
        store->SetInt(HighScore, 700);
        store->SetString("Player", "ada");
        store->DeleteKey("MusicVolume");
        EXPECT_EQ(ErrorLines(log), 1) << "reported once";
    }
    EXPECT_EQ(store->GetInt(HighScore), 700);
    EXPECT_FALSE(store->HasKey("MusicVolume"));
    EXPECT_TRUE(store->HasUnsavedChanges());
    // The fault stops the store's writes but not this reader, which must still find the score from
    // SetUp.
    EXPECT_EQ(ReadBack(place_.file).at(HighScore), "500");

    GetParam().heal(place_);
    store->SetInt("CountOfRateUsClicks", 1);  // a later write must not lose the earlier ones
    EXPECT_FALSE(store->HasUnsavedChanges());
    // The whole map is compared, so a MusicVolume row that outlived its deletion would fail as
    // well.
    const std::map<std::string, std::string> expected = {
        {HighScore, "700"}, {"Player", "ada"}, {"CountOfRateUsClicks", "1"}};
    EXPECT_EQ(ReadBack(place_.file), expected);

    // And a crash now loses nothing: the next start reads it all.
    store.reset();
    auto next = SqlitePreferencesStore::Open(place_.file);
    EXPECT_EQ(next->GetInt(HighScore), 700);
    EXPECT_EQ(next->GetString("Player"), "ada");
}

// googletest allows only letters, digits and underscores in these names, and no duplicates within
// a suite.
auto Name = [](const testing::TestParamInfo<StorageFault>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Faults, PreferencesFaultAtStartTest, testing::ValuesIn(faults::AtStart()), Name);
INSTANTIATE_TEST_SUITE_P(Faults, PreferencesFaultMidRunTest, testing::ValuesIn(faults::MidRun()), Name);

TEST(PreferencesLockTest, ASaveNeverWaitsForAnotherProcesssLock) {
    FaultyVfs vfs;
    TempFolder folder;
    auto store = SqlitePreferencesStore::Open(folder / "preferences.db");
    FaultPlace place{vfs, folder.Path(), folder / "preferences.db"};
    faults::WriteLocked().apply(place);

    // The count is compared with a starting value because opening the store may already have
    // slept.
    const int before = vfs.Sleeps();
    store->SetInt(HighScore, 10);  // inside a frame
    store->Checkpoint();           // between scenes
    EXPECT_EQ(vfs.Sleeps(), before) << "waited for the lock";

    faults::CloseOther(place);
    store->Checkpoint();
    EXPECT_EQ(ReadBack(folder / "preferences.db").at(HighScore), "10");
}

TEST(PreferencesLockTest, ClosingTheGameSavesWhatIsStillUnsaved) {
    FaultyVfs vfs;
    TempFolder folder;
    auto store = SqlitePreferencesStore::Open(folder / "preferences.db");
    FaultPlace place{vfs, folder.Path(), folder / "preferences.db"};
    faults::IoError().apply(place);
    store->SetInt(HighScore, 42);
    // No store call comes between healing and reset(), so only the closing store can write the 42.
    vfs.Heal();
    store.reset();
    EXPECT_EQ(ReadBack(folder / "preferences.db").at(HighScore), "42");
}

}  // namespace
}  // namespace tess::test
