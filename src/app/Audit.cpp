/*
 * Goes through the stored matches and collects, for each, the reasons its record does not hold
 * together. The record is checked on its own, its rules are compared with the tournament's, and
 * its input log, when there is one, is replayed so that the score can be held against the stored
 * one. The findings gather in one list per match, and an empty list is what makes a match ok.
 * Trouble with the store goes to the error stream, so the output stream carries nothing but JSON
 * lines.
 */
#include "app/Audit.h"

#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Replay.h"
#include "platform/io/DataFolder.h"
#include "platform/sdk/MatchCheck.h"
#include "platform/sdk/MatchRecordStore.h"
#include "platform/sdk/RulesFile.h"

namespace tess {

int Audit::Main(const Options& options, std::ostream& out) {
    const auto folder = DataFolder::Resolve(
        options.dataDir ? std::optional<std::filesystem::path>(*options.dataDir) : std::nullopt);
    const auto file = folder / MatchRecordStore::FileName;
    std::error_code ec;
    // With the error_code argument a failing lookup does not throw; it reads as a missing file.
    if (!std::filesystem::exists(file, ec)) {
        std::cerr << "tessaroo: no match records at " << file.string() << '\n';
        return 1;
    }
    auto store = MatchRecordStore::Open(file);
    if (store->InMemory()) {
        std::cerr << "tessaroo: cannot read the match records at " << file.string() << '\n';
        return 1;
    }
    // The tournament the matches are ranked in: the rules file given, or the built-in rules.
    const TournamentPlatform::Rules tournament =
        options.rules ? RulesFile::Load(*options.rules) : RulesFile::Defaults();
    bool anyFailed = false;
    for (int64_t id : store->MatchIds()) {
        auto record = store->Load(id);
        // An id without a loadable record prints no line and leaves the exit code as it is.
        if (!record) continue;
        nlohmann::json flags = nlohmann::json::array();
        // Stays null in the output when there is no input log or the log does not replay.
        nlohmann::json replayed = nullptr;
        // Starting at 1 leaves lists of zero or one score alone. With 10, 25, 20 the drop shows at
        // i = 2, and the break keeps it to one flag however often the score falls.
        for (size_t i = 1; i < record->runningScores.size(); ++i)
            if (record->runningScores[i] < record->runningScores[i - 1]) {
                flags.push_back("running score went down");
                break;
            }
        // The chain gives at most one of these flags: an abandoned match is not called unfinished
        // too.
        if (record->abandoned)
            flags.push_back("abandoned: " + *record->abandoned);
        else if (!record->endedAt)
            flags.push_back("unfinished");
        else if (!record->inputLog)
            flags.push_back("no input log");
        if (std::optional<std::string> rules = MatchCheck::AgainstTournament(record->rulesJson, tournament))
            flags.push_back(*rules);
        if (record->inputLog) {
            if (auto twice = MatchCheck::LogStoredTwice(*store, record->id, record->seed, &*record->inputLog))
                flags.push_back(*twice);
            std::string error;
            auto summary = Replay::RunText(*record->inputLog, error);
            if (summary)
                for (std::string& flag : MatchCheck::AgainstLog(*record, {summary->seed, summary->rules}))
                    flags.push_back(std::move(flag));
            if (!summary) {
                flags.push_back("does not replay: " + error);
            } else if (!summary->submitted) {
                flags.push_back("the replay submits no score");
                replayed = summary->score;
            } else {
                replayed = summary->score;
                // A record without a final score also counts as differing.
                if (!record->finalScore || summary->score != *record->finalScore)
                    flags.push_back("replayed score differs from the submitted one");
                if (summary->runningScoreWentDown) flags.push_back("running score went down in the replay");
            }
        }
        if (record->finalScore && !record->runningScores.empty() &&
            *record->finalScore != record->runningScores.back() && !record->abandoned)
            flags.push_back("final score is not the last running score");
        const bool ok = flags.empty();
        anyFailed = anyFailed || !ok;
        out << nlohmann::json{{"match", record->id},
                              {"seed", record->seed},
                              {"submittedScore",
                               record->finalScore ? nlohmann::json(*record->finalScore) : nullptr},
                              {"replayedScore", replayed},
                              {"flags", flags},
                              {"ok", ok}}
                   .dump()
            << '\n';
    }
    return anyFailed ? 1 : 0;
}

}  // namespace tess
