#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/SqliteFile.h"

namespace tess {

// What must reach the tournament server even if the game stops first: final scores with their input
// logs, and matches that died mid-play (to be reported abandoned). Kept in SQLite in the data folder,
// each change committed before it returns, so a crash right after SubmitFinalScore loses nothing.
class Outbox {
public:
    enum class Kind { Submit, Abandon };
    struct Entry {
        int64_t id = 0;
        Kind kind = Kind::Submit;
        int64_t match = 0;
        std::string ticket;
        int64_t score = 0;
        std::string packedLog;  // as the submission carries it
        int attempts = 0;
    };

    // `file` empty keeps everything in memory (tests, or a data folder that cannot be written). Only
    // the entries of `server` (its address) are seen: a data folder may have played on several.
    static std::unique_ptr<Outbox> Open(const std::filesystem::path& file, const std::string& server = {});
    static std::filesystem::path FileIn(const std::filesystem::path& dataFolder);

    // A match is being played: if the process dies before Submit, the next start finds it here.
    bool BeginMatch(int64_t match, const std::string& ticket);
    // The final score and log, queued; the match stops being one in play (both in one commit).
    bool Submit(int64_t match, const std::string& ticket, int64_t score, const std::string& packedLog);
    // Matches a previous run left in play become abandonment reports; returns their match ids.
    std::vector<int64_t> AbandonLeftovers();
    // The match begun but not submitted yet in this store, if any.
    std::optional<int64_t> MatchInPlay();

    std::vector<Entry> Entries();  // oldest first
    size_t Size();
    bool Remove(int64_t id);
    bool CountAttempt(int64_t id);

    bool Persistent() const { return persistent_; }

    Outbox(SqliteHandle db, bool persistent, std::string server = {})
        : db_(std::move(db)), persistent_(persistent), server_(std::move(server)) {}

private:
    bool Exec(const char* sql);
    // Entries of an outbox from before servers were named become this server's.
    void AdoptUnnamed();
    SqliteHandle db_;
    bool persistent_ = false;
    std::string server_;
};

}  // namespace tess
