/*
 * Checks that input logs survive gzip compression unchanged, first through the compressor alone
 * and then through the record store. A long synthetic log gives the compressor something realistic
 * to shrink. The store test writes two matches whose logs share a beginning, closes the store and
 * rebuilds both logs from disk, then looks at the raw column to see that it really is compressed.
 * Both tests are skipped in a build without compression.
 */
#include "platform/sdk/LogCompression.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/sdk/MatchRecordStore.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// Makes a header line and one line per frame. With seed 2 the first frame has x = 37 + 2 = 39 and
// y = 91. The x values depend on the seed, so logs of different seeds differ throughout, and the
// same arguments give the same text.
std::string LongLog(int lines, int seed) {
    std::string log = "{\"v\":3,\"seed\":" + std::to_string(seed) + "}\n";
    for (int f = 1; f <= lines; ++f)
        log += "{\"f\":" + std::to_string(f) +
               ",\"e\":[{\"k\":\"p\",\"a\":\"move\",\"x\":" + std::to_string((f * 37 + seed) % 1080) +
               ",\"y\":" + std::to_string((f * 91) % 1920) + "}]}\n";
    return log;
}

TEST(LogCompressionTest, ALogComesBackByteForByteAndDamageIsRefused) {
    if (!LogCompression::Available()) GTEST_SKIP() << "this build stores logs as they are";
    // The empty text matters too: it compresses to a non-empty gzip stream, so the damage checks
    // below have bytes to work on.
    for (const std::string& text : {std::string(), std::string("end\n"), LongLog(20000, 1)}) {
        const auto gzip = LogCompression::Compress(text);
        ASSERT_TRUE(gzip);
        EXPECT_EQ(LogCompression::Decompress(*gzip), text);
        // The ratio is asked of the long log alone, as gzip's fixed header and trailer make very
        // short texts grow.
        if (text.size() > 100000) {
            EXPECT_LT(gzip->size() * 5, text.size());
        }
        std::string damaged = *gzip;
        // XOR with a nonzero value is certain to change the byte. A copy is damaged, so the
        // truncation check still starts from the good data.
        damaged[damaged.size() / 2] ^= 0x5a;
        EXPECT_FALSE(LogCompression::Decompress(damaged));
        // Losing a single byte cuts into the gzip trailer, which holds the checksum and length, so
        // even this must be refused.
        EXPECT_FALSE(LogCompression::Decompress(gzip->substr(0, gzip->size() - 1)));
    }
    EXPECT_FALSE(LogCompression::Decompress("not gzip at all, but long enough"));
}

// Stored compressed, a run's logs come back whole, each match's part chained to the one before.
TEST(LogCompressionTest, TheRecordsKeepLongLogsCompressedAndGiveThemBackWhole) {
    if (!LogCompression::Available()) GTEST_SKIP() << "this build stores logs as they are";
    TempFolder folder;
    const std::string first = LongLog(5000, 2) + "end\n";
    // The second log begins with the first one minus its end line, which is what a later match of
    // the same run looks like.
    const std::string second = LongLog(5000, 2) + LongLog(3000, 3) + "end\n";
    {
        auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
        const int64_t a = store->BeginMatch(1, "{}", "t0");
        ASSERT_TRUE(store->FinishMatch(a, 10, "t1", first));
        const int64_t b = store->BeginMatch(2, "{}", "t2");
        // Drops the four bytes of "end\n" to get the part both logs share. The second match stores
        // what follows it and names the first match as its base.
        const std::string body = first.substr(0, first.size() - 4);
        ASSERT_TRUE(store->FinishMatch(b, 20, "t3", std::string_view(second).substr(body.size()), a));
    }
    // Opened anew after the first store is closed, so the logs are rebuilt from the file. A fresh
    // database numbers its matches from 1.
    auto store = MatchRecordStore::Open(folder / MatchRecordStore::FileName);
    EXPECT_EQ(store->InputLog(1), first);
    EXPECT_EQ(store->InputLog(2), second);
    EXPECT_EQ(store->Load(1)->inputLog, first);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / MatchRecordStore::FileName).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(input_log), length(input_log) FROM matches ORDER BY id",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // A blob tells compressed data from a log stored as text. For a blob, length counts bytes, so
    // the next check compares real sizes: under a fifth of the log.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "blob");
    EXPECT_LT(static_cast<size_t>(sqlite3_column_int(s, 1)) * 5, first.size());
    sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace
}  // namespace tess::test
