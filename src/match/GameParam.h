#pragma once

#include <string>
#include <string_view>

#include "platform/sdk/TournamentPlatform.h"

namespace tess {

// The typed numbers a match plays with, taken from the platform's rules table. Static only; each field
// is read through an accessor named after it (`Duration()` for duration, ...).
//
// Every field has a default and a key that is absent from a table resets its field to it, so a match
// never keeps a value of an earlier one. A listed key whose value is not an integer, or is below the
// field's minimum (0, and 1 second for the countdown), is logged as an error and its field takes the
// default too; the other fields are still set, so the match still starts.
class GameParam {
public:
    using Table = TournamentPlatform::Rules;

    static constexpr std::string_view DurationKey = "time";
    static constexpr std::string_view TrashesKey = "trashes";
    static constexpr std::string_view ShufflesKey = "shuffles";
    static constexpr std::string_view BombsKey = "bombs";
    static constexpr std::string_view ScoreSelectedDotKey = "score_selected_dot";
    static constexpr std::string_view ScoreSelectedDotBonusKey = "score_selected_dot_bonus";
    static constexpr std::string_view ScoreAdditionalDotKey = "score_additional_dot";

    static constexpr int DefaultDuration = 120;
    static constexpr int DefaultTrashes = 2;
    static constexpr int DefaultShuffles = 2;
    static constexpr int DefaultBombs = 0;
    static constexpr int DefaultScoreSelectedDot = 10;
    static constexpr int DefaultScoreSelectedDotBonus = 10;
    static constexpr int DefaultScoreAdditionalDot = 10;

    // Logs every entry as "!KK <key> <value>", then sets all seven fields.
    static void InitWith(const Table& table);
    // The value a match with these rules plays with for `key` (one of the seven), as InitWith would set
    // it, without logging: what the lobby shows.
    static int ValueFor(const Table& table, std::string_view key);

    static int Duration();  // seconds of the countdown
    static int Trashes();
    static int Shuffles();
    static int Bombs();
    static int ScoreSelectedDotValue();
    static int ScoreSelectedDotBonusValue();
    static int ScoreAdditionalDotValue();

    // Back to the state at process start (the start-up table {"time": 120} applied again).
    static void ResetProcessState();

private:
    static void InitDuration(const Table& table);
    static void InitTrashes(const Table& table);
    static void InitShuffles(const Table& table);
    static void InitBombs(const Table& table);
    static void InitScores(const Table& table);
    static int GetValueOrDefault(const Table& table, std::string_view key, int def);
    static int Resolve(const Table& table, std::string_view key, int def, bool report);
};

}  // namespace tess
