#pragma once

#include <climits>

#include "match/Dot.h"
#include "platform/core/Event.h"

namespace tess {

// The state of the current match, held for the whole process: score, seconds left, trash, shuffle and
// bomb allowances, pause and start flags, the collection streak, the dot grid, the persisted high score
// and first-launch flag, and the change events the match screen listens to. Static only.
//
// Accessors: a property X is read with `X()` and, where the game may write it, set with `SetX(value)`.
// The allowances and the score change only through UseTrash/UseShuffle/UseBomb, AddScore, Init and Reset.
class Data {
public:
    static constexpr const char* HighScoreKey = "HighScore";
    static constexpr const char* IsFirstLaunchKey = "IsFirstLaunch";

    // Prepares a new match: allowances and time from GameParam, flags cleared, a fresh dot grid (column
    // by column, one random type per dot). The score is left as it is.
    static void Init();
    // Clears the match after its end: no dots, score and allowances 0, every listener of the four
    // events removed. Time, flags and streak stay until the next Init.
    static void Reset();

    // Adds to the score, keeps the high score, raises OnScoreUpdated and, during a match, reports the new
    // total to the platform. Runs all of this also for 0.
    static void AddScore(int value);
    // One use fewer, never below 0; the event is raised either way.
    static void UseTrash();
    static void UseShuffle();
    static void UseBomb();

    // [min, max): the platform's fair sequence while a match is in progress, the engine's otherwise.
    static int GetRandomNumber(int min = 0, int max = INT_MAX);
    // The type of a new dot, 0 ... 4.
    static int GetRandomType();

    // The dot grid; built by Init first when there is none.
    static DotList& Dots();

    static int Score();
    static int TrashesLeft();
    static int ShufflesLeft();
    static int BombsLeft();
    static int TimeLeft();
    static void SetTimeLeft(int seconds);
    static bool GamePaused();
    static void SetGamePaused(bool paused);
    static bool GameStarted();
    static void SetGameStarted(bool started);
    // The countdown has reached its end in this match ("No Time Left").
    static bool ClockRanOut();
    static void SetClockRanOut(bool ranOut);
    static int CollectionStreak();
    static void SetCollectionStreak(int streak);

    // Read from and written to the preferences store on every access.
    static int HighScore();
    static void SetHighScore(int score);
    // True only while "IsFirstLaunch" is 1 and no high score is stored.
    static bool IsFirstLaunch();
    static void SetIsFirstLaunch(bool firstLaunch);

    // Size of the dot grid (7 x 7).
    static int Rows();
    static int Columns();
    static void SetGridSize(int columns, int rows);

    static Event& OnScoreUpdated();
    static Event& OnTrashUsed();
    static Event& OnShuffleUsed();
    static Event& OnBombUsed();

    // Back to the state at process start: initial values, no dots, 7 x 7, no listeners.
    static void ResetProcessState();
};

}  // namespace tess
