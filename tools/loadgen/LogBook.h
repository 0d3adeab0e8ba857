#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tess::loadgen {

// Input logs recorded beforehand by the game's bot on the tournament's shared seed, under a placeholder
// match id. A ticket's log is one of them with the placeholder replaced by the ticket's match id: only
// the header's text changes, so the log replays as recorded, and each submission's log is unique.
class LogBook {
public:
    static constexpr const char* kPlaceholder = "LOADGENMATCHPLACEHOLDER";

    struct Entry {
        std::string before, after;  // the log's text either side of the placeholder
        int64_t score = 0;          // what the replay scores
    };

    // A manifest of lines "SCORE FILE" (file names relative to the manifest's folder).
    static LogBook Load(const std::filesystem::path& manifest);
    size_t Size() const { return entries_.size(); }
    const Entry& At(size_t i) const { return entries_[i % entries_.size()]; }
    // The submit body {"ticket", "score", "log": base64(gzip(log))}.
    std::string SubmitBody(size_t i, const std::string& matchId, const std::string& ticket,
                           int64_t claimedScore) const;

private:
    std::vector<Entry> entries_;
};

}  // namespace tess::loadgen
