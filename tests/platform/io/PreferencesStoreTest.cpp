/*
 * Checks the preferences stores at three levels. One parameterised suite runs the same typed get,
 * set and delete checks on the memory store and the SQLite store; one test covers the process-wide
 * current store; the rest work on the SQLite file itself. The file tests prepare a path, often
 * with a crashed child process or foreign bytes, then open a store on it and look at values, log
 * and neighbouring files. A store has to be closed before its file is reopened or overwritten,
 * which is why many of them sit in inner blocks.
 */
#include "support/TempFolder.h"
#include "platform/io/PreferencesStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/io/MemoryPreferencesStore.h"
#include "platform/io/SqlitePreferencesStore.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace tess {
namespace {

using test::TempFolder;


// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the next
// line can already open the file.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// --- Behaviour every store shares -------------------------------------------------------------------------

struct StoreKind {
    const char* name;
    // Makes a new store for one test. The folder is that test's own, and a store without a file
    // may ignore it.
    std::function<std::unique_ptr<PreferencesStore>(const fs::path& folder)> make;
};

// googletest finds this overload by argument lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}

class AnyStoreTest : public testing::TestWithParam<StoreKind> {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use store_
    // without a null check.
    void SetUp() override {
        store_ = GetParam().make(folder_.Path());
        ASSERT_NE(store_, nullptr);
    }

    // Declared before store_ and therefore destroyed after it: the store closes its file while the
    // folder is still there.
    TempFolder folder_;
    std::unique_ptr<PreferencesStore> store_;
};

TEST_P(AnyStoreTest, MissingKeysGiveTheDefaults) {
    EXPECT_EQ(store_->GetInt("missing"), 0);
    EXPECT_EQ(store_->GetInt("missing", 7), 7);
    EXPECT_EQ(store_->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store_->GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store_->GetString("missing"), "");
    EXPECT_EQ(store_->GetString("missing", "none"), "none");
    EXPECT_FALSE(store_->HasKey("missing"));
}

TEST_P(AnyStoreTest, EachTypeRoundTrips) {
    store_->SetInt("min", INT_MIN);
    store_->SetInt("max", INT_MAX);
    // 0.1f has no exact binary value, so the exact comparison below fails if storage rounds it
    // even slightly.
    store_->SetFloat("volume", 0.1f);
    store_->SetFloat("far", -std::numeric_limits<float>::infinity());
    store_->SetString("name", "Zoë \xF0\x9F\x90\x9D");
    // The s suffix keeps all three characters; a plain literal would end at the NUL and the test
    // would only store "a".
    store_->SetString("nul", "a\0b"s);
    store_->SetString("empty", "");

    // The defaults passed here differ from the stored values, so a lost entry cannot pass as a
    // successful read.
    EXPECT_EQ(store_->GetInt("min", 1), INT_MIN);
    EXPECT_EQ(store_->GetInt("max", 1), INT_MAX);
    EXPECT_EQ(store_->GetFloat("volume", 1), 0.1f);
    EXPECT_EQ(store_->GetFloat("far", 1), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store_->GetString("name", "x"), "Zoë \xF0\x9F\x90\x9D");
    EXPECT_EQ(store_->GetString("nul", "x"), "a\0b"s);
    EXPECT_EQ(store_->GetString("empty", "x"), "");
    // An empty string is a stored value and not the same as a missing key.
    EXPECT_TRUE(store_->HasKey("empty"));
}

TEST_P(AnyStoreTest, ReadingAsAnotherTypeGivesTheDefault) {
    // Nothing is converted between types: the stored 5 gives neither 5.0f nor "5", only the
    // caller's default, although the key exists.
    store_->SetInt("level", 5);
    EXPECT_EQ(store_->GetFloat("level", 1.5f), 1.5f);
    EXPECT_EQ(store_->GetString("level", "d"), "d");
    EXPECT_TRUE(store_->HasKey("level"));

    store_->SetString("level", "five");  // a set replaces the type as well
    EXPECT_EQ(store_->GetInt("level", 9), 9);
    EXPECT_EQ(store_->GetString("level"), "five");

    store_->SetFloat("level", 5.0f);
    EXPECT_EQ(store_->GetInt("level", 9), 9);
    EXPECT_EQ(store_->GetString("level", "d"), "d");
    EXPECT_EQ(store_->GetFloat("level"), 5.0f);
}

TEST_P(AnyStoreTest, SetOverwrites) {
    store_->SetInt("best", 100);
    store_->SetInt("best", 250);
    store_->SetString("theme", "dark");
    store_->SetString("theme", "light");
    EXPECT_EQ(store_->GetInt("best"), 250);
    EXPECT_EQ(store_->GetString("theme"), "light");
}

TEST_P(AnyStoreTest, DeleteKeyRemovesOnlyThatKeyAndDeleteAllRemovesEverything) {
    store_->SetInt("a", 1);
    store_->SetFloat("b", 2);
    store_->SetString("c", "3");
    store_->DeleteKey("a");
    // Deleting a key that does not exist must leave the other entries alone.
    store_->DeleteKey("never-set");
    EXPECT_FALSE(store_->HasKey("a"));
    EXPECT_EQ(store_->GetInt("a", -1), -1);
    EXPECT_EQ(store_->GetFloat("b"), 2.0f);

    store_->DeleteAll();
    EXPECT_FALSE(store_->HasKey("b"));
    EXPECT_FALSE(store_->HasKey("c"));
    store_->SetInt("a", 4);  // still usable afterwards
    EXPECT_EQ(store_->GetInt("a"), 4);
}

// Each AnyStoreTest case runs once per kind, with the kind's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(
    Stores, AnyStoreTest,
    testing::Values(StoreKind{"Memory",
                              [](const fs::path&) -> std::unique_ptr<PreferencesStore> {
                                  return std::make_unique<MemoryPreferencesStore>();
                              }},
                    StoreKind{"Sqlite",
                              [](const fs::path& folder) -> std::unique_ptr<PreferencesStore> {
                                  auto store = SqlitePreferencesStore::Open(folder / "preferences.db");
                                  // Open falls back to memory when the file is unusable. Without
                                  // this check the Sqlite run could pass while testing no file at
                                  // all.
                                  EXPECT_FALSE(store->InMemory());
                                  return store;
                              }}),
    [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

// --- Access point ------------------------------------------------------------------------------------------

TEST(PreferencesStoreCurrent, InstallReplacesTheStoreAndNullRestoresAnEmptyMemoryStore) {
    // The cast of the address gives null for another store type, so this checks the type without
    // throwing.
    EXPECT_NE(dynamic_cast<MemoryPreferencesStore*>(&PreferencesStore::Current()), nullptr);
    PreferencesStore::Install(nullptr);
    PreferencesStore::Current().SetInt("left-over", 1);

    auto installed = std::make_unique<MemoryPreferencesStore>();
    // Kept because installed is empty after the move; the address is only compared, to show that
    // Current() returns this very object.
    PreferencesStore* raw = installed.get();
    PreferencesStore::Install(std::move(installed));
    EXPECT_EQ(&PreferencesStore::Current(), raw);
    EXPECT_FALSE(PreferencesStore::Current().HasKey("left-over"));

    // Besides being checked, this takes the test's own store out of the global slot before later
    // tests run.
    PreferencesStore::Install(nullptr);
    EXPECT_NE(dynamic_cast<MemoryPreferencesStore*>(&PreferencesStore::Current()), nullptr);
    EXPECT_FALSE(PreferencesStore::Current().HasKey("left-over"));
}

// --- SQLite file -------------------------------------------------------------------------------------------

class SqliteStoreTest : public testing::Test {
protected:
    fs::path File() const { return folder_.Path() / "preferences.db"; }
    TempFolder folder_;
};

TEST_F(SqliteStoreTest, ValuesSurviveACrashOfTheProcess) {
    // The child is a copy of the whole test process. It has to leave through _exit, or it would go
    // on to run the remaining tests.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = SqlitePreferencesStore::Open(File());
        store->SetInt("best", 4200);
        store->SetFloat("volume", 0.75f);
        // SQLite turns a NaN bound as a number into NULL, so this value needs care that ordinary
        // floats do not. It is read back with isnan because NaN is unequal even to itself.
        store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store->SetString("player", "ada");
        store->SetInt("deleted", 1);
        store->DeleteKey("deleted");
        // No destructor, no close, no checkpoint: as if the game had crashed right after the writes.
        _exit(store->InMemory() ? 2 : 0);
    }
    int status = 0;
    // Waiting also makes sure the child is gone before the file is opened again. Exit status 2
    // would mean that its store had fallen back to memory and wrote no file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    LogCapture log;
    auto store = SqlitePreferencesStore::Open(File());
    EXPECT_FALSE(store->InMemory());
    EXPECT_EQ(store->GetInt("best"), 4200);
    EXPECT_EQ(store->GetFloat("volume"), 0.75f);
    EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
    EXPECT_EQ(store->GetString("player"), "ada");
    EXPECT_FALSE(store->HasKey("deleted"));
    // Picking up after a crash is normal operation, so it must not log anything.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, KeysAndValuesWithSqlMetacharactersAreStoredVerbatim) {
    const std::vector<std::string> keys = {
        "it's", "say \"hi\"",   "'); DROP TABLE preferences; --", "a%", "a_c", "back\\slash", "",
        "?1",   "x' OR '1'='1",
    };
    {
        auto store = SqlitePreferencesStore::Open(File());
        store->SetInt("abc", 1);  // a LIKE-style match of "a%" or "a_c" would hit this key
        // Each key stores the next one as its value and the last stores the first, so the same
        // awkward texts are tried on both sides: "it's" holds say "hi", and x' OR '1'='1 holds
        // "it's".
        for (size_t i = 0; i < keys.size(); ++i) store->SetString(keys[i], keys[(i + 1) % keys.size()]);
        EXPECT_FALSE(store->HasKey("a"));
    }
    auto store = SqlitePreferencesStore::Open(File());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->GetString(keys[i], "missing"), keys[(i + 1) % keys.size()]) << "key: " << keys[i];
    EXPECT_EQ(store->GetInt("abc"), 1);
    // Taken as a pattern, "a%" would also delete "abc" and "a_c"; both have to survive.
    store->DeleteKey("a%");
    EXPECT_TRUE(store->HasKey("abc"));
    EXPECT_TRUE(store->HasKey("a_c"));
}

TEST_F(SqliteStoreTest, GarbageFileIsKeptAsideAndAFreshStoreReplacesIt) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string garbage(8192, '\0');
    for (char& byte : garbage) byte = static_cast<char>(random());
    WriteBytes(File(), garbage);

    {
        LogCapture log;
        auto store = SqlitePreferencesStore::Open(File());
        EXPECT_TRUE(log.ContainsError(File().string()));
        EXPECT_FALSE(store->InMemory());
        EXPECT_EQ(store->GetInt("best", 3), 3);
        store->SetInt("best", 10);
    }
    fs::path aside = File();
    // += appends to the file name without a separator, giving preferences.db.corrupt-1 in the same
    // folder; / would name a file inside preferences.db.
    aside += ".corrupt-1";
    EXPECT_EQ(ReadBytes(aside), garbage);

    LogCapture log;
    auto store = SqlitePreferencesStore::Open(File());
    EXPECT_EQ(store->GetInt("best"), 10);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, SomeOtherDatabaseIsKeptAsideNotReused) {
    sqlite3* db = nullptr;
    // A sound SQLite file with a foreign table: it opens without an error, so the store has to
    // look at the contents to refuse it.
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    fs::path aside = File();
    aside += ".corrupt-1";
    WriteBytes(aside, "an earlier casualty");  // the next free name is used, nothing is overwritten

    LogCapture log;
    auto store = SqlitePreferencesStore::Open(File());
    EXPECT_TRUE(log.ContainsError(File().string()));
    EXPECT_FALSE(store->InMemory());
    store->SetInt("best", 1);
    EXPECT_EQ(store->GetInt("best"), 1);
    EXPECT_EQ(ReadBytes(aside), "an earlier casualty");
    fs::path second = File();
    second += ".corrupt-2";
    // With .corrupt-1 taken, the scores database has to end up under .corrupt-2.
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(SqliteStoreTest, WriteAheadLogOfABrokenFileIsKeptWithIt) {
    {
        // Enough rows that the table spans many pages and a later write touches only one of them.
        auto store = SqlitePreferencesStore::Open(File());
        // 200 values of 100 bytes are 20000 bytes, nearly five pages of 4096.
        for (int i = 0; i < 200; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    // The store above is closed by now. A SQLite connection must not be carried across fork, so
    // parent and child each open their own.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = SqlitePreferencesStore::Open(File());
        store->SetInt("key150", 77);
        _exit(0);  // leaves that write in preferences.db-wal
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::path wal = File();
    wal += "-wal";
    // Copied before the next Open, because opening or closing the database can fold the log into
    // the main file or remove it.
    const std::string walBytes = ReadBytes(wal);
    ASSERT_FALSE(walBytes.empty());
    // Overwrites the start of the file, where the SQLite header belongs, while the log beside it
    // stays intact.
    WriteBytes(File(), std::string(4096, 'x'));

    {
        LogCapture log;
        auto store = SqlitePreferencesStore::Open(File());
        EXPECT_TRUE(log.ContainsError(File().string()));
        EXPECT_FALSE(store->InMemory());
        // The key was in the old file and in its log. Finding it here would mean that the old log
        // had been applied to the new database.
        EXPECT_FALSE(store->HasKey("key150"));
        store->SetInt("best", 1);
    }
    // Both kept exactly as found.
    fs::path aside = File(), walAside = File();
    aside += ".corrupt-1";
    // SQLite looks for the log under the database name plus "-wal", so this name keeps the pair
    // together: preferences.db.corrupt-1 and preferences.db.corrupt-1-wal.
    walAside += ".corrupt-1-wal";
    // Compared inside EXPECT_TRUE so that a failure does not print thousands of bytes.
    EXPECT_TRUE(ReadBytes(aside) == std::string(4096, 'x'));
    EXPECT_TRUE(ReadBytes(walAside) == walBytes);

    LogCapture log;
    auto store = SqlitePreferencesStore::Open(File());
    EXPECT_EQ(store->GetInt("best"), 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, UnusableLocationFallsBackToMemory) {
    // A regular file stands where the path needs a folder, so the database cannot be created there
    // whatever rights the test runs with.
    WriteBytes(folder_.Path() / "not-a-folder", "");
    const fs::path file = folder_.Path() / "not-a-folder" / "preferences.db";

    LogCapture log;
    auto store = SqlitePreferencesStore::Open(file);
    EXPECT_TRUE(store->InMemory());
    EXPECT_TRUE(log.ContainsError(file.string()));
    // The fallback store still has to take and return values.
    store->SetFloat("volume", 0.5f);
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
}

}  // namespace
}  // namespace tess
