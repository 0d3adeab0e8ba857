// The writes a run could not get into the records before it closed: kept in a file for the next start.
#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/sdk/LogCompression.h"
#include "platform/sdk/MatchRecordStore.h"

namespace tess {

namespace {

// Carries unsaved match writes from one run to the next. When the database refuses writes,
// KeepForNextStart turns the waiting ops into versioned JSON in the first place from KeptFiles
// that accepts it. StoreKept looks in the same places, rebuilds the ops and applies them to the
// open database, one transaction per file. The version and the numeric op kinds are the format
// both sides share, so a change to either affects files already on disk.
constexpr int KeptVersion = 1;

}  // namespace

// Gives a reason only if writes are still waiting after a fresh retry and the refusal is more than
// a passing lock.
std::optional<std::string> MatchRecordStore::WhyNothingCanBeRecorded() {
    if (!Waiting() || RetrySaving()) return std::nullopt;
    // Another copy of the game in the middle of a write: this copy's records join the file after it.
    const int primary = refusalCode_ & 0xff;
    // The mask reduces an extended SQLite code to its primary one: SQLITE_BUSY_SNAPSHOT, 517,
    // becomes 5, SQLITE_BUSY.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return std::nullopt;
    return refusal_.empty() ? std::string("the match database cannot be written") : refusal_;
}

// For /data/tess/m.db this gives /data/tess/m.db.kept, then /data/tess-m.db.kept. KeepForNextStart
// stops at the first that works, while StoreKept tries both.
std::vector<std::filesystem::path> MatchRecordStore::KeptFiles() const {
    if (file_.empty()) return {};
    const std::filesystem::path folder = file_.parent_path();
    // Beside the data folder when the folder itself takes no file (read-only, or the disk is full).
    return {file_.string() + ".kept",
            folder.parent_path() / (folder.filename().string() + "-" + file_.filename().string() + ".kept")};
}

// True means nothing is left to lose: either no write was waiting or a file now holds them all.
bool MatchRecordStore::KeepForNextStart() {
    if (!Waiting() || waiting_.empty()) return true;
    nlohmann::json ops = nlohmann::json::array();
    // Logs go out as plain text even when held compressed, and a null marks an op that has no log.
    for (const Op& op : waiting_)
        ops.push_back({{"kind", static_cast<int>(op.kind)},
                       {"match", op.match},
                       {"logBase", op.logBase},
                       {"seed", op.seed},
                       {"number", op.number},
                       {"score", op.score},
                       {"text", op.text},
                       {"time", op.time},
                       {"log", !op.log ? nlohmann::json()
                               : op.logCompressed ? nlohmann::json(LogCompression::Decompress(*op.log).value_or(""))
                                                  : nlohmann::json(*op.log)},
                       {"owner", op.owner}});
    const std::string text = nlohmann::json{{"version", KeptVersion}, {"ops", std::move(ops)}}.dump();
    for (const std::filesystem::path& path : KeptFiles()) {
        // Written under another name and then renamed, so a write cut short never leaves half a
        // file under a name StoreKept reads.
        const std::filesystem::path partial = path.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << text;
            // Pushes buffered bytes out now, so a full disk shows in the stream state tested next.
            out.flush();
            if (!out) {
                out.close();
                std::error_code ec;
                std::filesystem::remove(partial, ec);
                continue;
            }
        }
        std::error_code ec;
        std::filesystem::rename(partial, path, ec);
        if (ec) {
            std::filesystem::remove(partial, ec);
            continue;
        }
        Log::Warning("Match database " + file_.string() + " could not be written before closing; " +
                     std::to_string(waiting_.size()) + " write(s) kept in " + path.string() +
                     " and stored at the next start");
        // Cleared only after the rename succeeded; until then memory holds the only complete copy.
        waiting_.clear();
        returnsToFile_ = false;
        return true;
    }
    Log::Error("Match database " + file_.string() + " could not be written before closing, nor could " +
               "what it waited for be kept beside it: this run's unsaved matches are lost");
    return false;
}

void MatchRecordStore::StoreKept() {
    for (const std::filesystem::path& path : KeptFiles()) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        // The whole file is parsed before the database is touched, so one bad entry rejects it
        // all.
        std::vector<Op> ops;
        try {
            const nlohmann::json kept = nlohmann::json::parse(in);
            if (kept.at("version").get<int>() != KeptVersion) throw std::runtime_error("unknown version");
            for (const nlohmann::json& j : kept.at("ops")) {
                const int kind = j.at("kind").get<int>();
                // Checked before the cast, and relies on Begin and Abandon being the first and
                // last kinds.
                if (kind < static_cast<int>(Op::Kind::Begin) || kind > static_cast<int>(Op::Kind::Abandon))
                    throw std::runtime_error("unknown write");
                Op op{static_cast<Op::Kind>(kind)};
                op.match = j.at("match").get<int64_t>();
                op.logBase = j.at("logBase").get<int64_t>();
                op.seed = j.at("seed").get<uint64_t>();
                op.number = j.at("number").get<int>();
                op.score = j.at("score").get<int>();
                op.text = j.at("text").get<std::string>();
                op.time = j.at("time").get<std::string>();
                if (!j.at("log").is_null()) PutLog(op, j.at("log").get<std::string>());
                op.owner = j.at("owner").get<std::string>();
                ops.push_back(std::move(op));
            }
        } catch (const std::exception& e) {
            Log::Error("Kept match records " + path.string() + " cannot be read (" + e.what() +
                       "); left as they are");
            continue;
        }
        in.close();
        std::map<int64_t, int64_t> moved;
        // Final scores among them: the commit reaches the disk before the file is removed.
        sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        // Takes the write lock up front, so a competing writer fails this step before any op is
        // applied. Results are mapped to SQLITE_DONE, the success value ApplyOps uses.
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE
                                                                                              : SQLITE_ERROR;
        if (rc == SQLITE_DONE) rc = ApplyOps(*statements_, db_, ops, moved);
        if (rc == SQLITE_DONE)
            rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE
                                                                                     : SQLITE_ERROR;
        sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        // On failure the kept file stays in place for a later start, and the loop moves on to the
        // other place.
        if (rc != SQLITE_DONE) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            LogFailure("store the records an earlier run kept");
            continue;
        }
        std::error_code ec;
        std::filesystem::remove(path, ec);
        Log::Info("Match database " + file_.string() + ": the " + std::to_string(ops.size()) +
                  " write(s) an earlier run kept in " + path.string() + " are stored");
    }
}

}  // namespace tess
