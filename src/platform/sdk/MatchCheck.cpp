#include "platform/sdk/MatchCheck.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/sdk/RulesFile.h"

namespace tess {

namespace {

// A record's rules as their text values by key; an unreadable column gives none.
std::map<std::string, std::string> RecordRules(const std::string& json) {
    std::map<std::string, std::string> rules;
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) return rules;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string())
            rules[key] = value.get<std::string>();
        else if (value.is_number())
            rules[key] = value.dump();
    }
    return rules;
}

std::optional<int> Number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Two texts of one rule agree when they name the same whole number (or, not numbers, are the same).
bool Same(const std::string& a, const std::string& b) {
    const auto x = Number(a), y = Number(b);
    return x && y ? *x == *y : a == b;
}

std::string Shown(const std::optional<std::string>& value) {
    return value ? *value : "none";
}

// "time 900 (tournament 120), trashes 99 (tournament 2)" for every rule key on which they differ.
std::string Differences(const std::map<std::string, std::string>& have,
                        const std::map<std::string, std::string>& want, const char* wantName) {
    std::string out;
    for (const auto& [key, unused] : RulesFile::Defaults()) {
        const auto h = have.find(key), w = want.find(key);
        const std::optional<std::string> hv = h == have.end() ? std::nullopt : std::optional(h->second);
        const std::optional<std::string> wv = w == want.end() ? std::nullopt : std::optional(w->second);
        if (hv && wv ? Same(*hv, *wv) : hv == wv) continue;
        if (!out.empty()) out += ", ";
        out += key + " " + Shown(hv) + " (" + wantName + " " + Shown(wv) + ")";
    }
    return out;
}

}  // namespace

std::vector<std::string> MatchCheck::AgainstLog(const MatchRecord& record, const PlayedMatch& played) {
    std::vector<std::string> flags;
    if (!played.rules) return flags;  // no match began in the log: nothing of it to hold against the record
    if (played.seed != record.seed)
        flags.push_back("the input log plays seed " + std::to_string(played.seed) + ", the record says " +
                        std::to_string(record.seed));
    std::map<std::string, std::string> logRules;
    for (const auto& [key, value] : *played.rules) logRules[key] = std::to_string(value);
    if (const std::string d = Differences(logRules, RecordRules(record.rulesJson), "recorded"); !d.empty())
        flags.push_back("the input log plays other rules than the record's: " + d);
    return flags;
}

std::optional<std::string> MatchCheck::AgainstTournament(const std::string& recordRulesJson,
                                                         const TournamentPlatform::Rules& tournament) {
    const std::string d = Differences(RecordRules(recordRulesJson), tournament, "tournament");
    if (d.empty()) return std::nullopt;
    return "played with other rules than the tournament's: " + d;
}

std::optional<std::string> MatchCheck::LogStoredTwice(MatchRecordStore& store, int64_t match, uint64_t seed,
                                                      const std::string* log) {
    std::optional<std::string> own;
    for (int64_t other : store.MatchesWithSeed(seed)) {
        if (other == match) continue;
        if (!log) {  // read once, and only when there is another match to hold it against
            own = store.InputLog(match);
            if (!own) return std::nullopt;
            log = &*own;
        }
        if (std::optional<std::string> theirs = store.InputLog(other); theirs && *theirs == *log)
            return "the same input log is stored for match #" + std::to_string(other);
    }
    return std::nullopt;
}

}  // namespace tess
