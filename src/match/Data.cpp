/*
 * Keeps the state of one match for the whole process in a single struct and reaches it through
 * static accessors, with the four change events in a second struct beside it. Both are built on
 * first use. Init fills the state for a new match from GameParam and draws the grid, play then
 * changes it through the setters, AddScore and the Use functions, and Reset empties it afterwards.
 * Random numbers and the best score depend on the tournament platform: the same call is answered
 * from another source when a match is in progress or when the platform ranks matches.
 */
#include "match/Data.h"

#include "platform/core/Random.h"
#include "platform/core/Trace.h"

#include <algorithm>
#include <optional>

#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

namespace {

// The member initialisers are the process-start values: ResetProcessState assigns a fresh State,
// so a new member needs its starting value here.
struct State {
    // No value means that no grid has been built. An empty list is different: it is a built grid
    // of size zero, and Dots() does not rebuild it.
    std::optional<DotList> dots;
    int shufflesLeft = 0;
    int bombsLeft = 0;
    int trashesLeft = 0;
    int score = 0;
    int timeLeft = 0;
    int rows = 7;
    int columns = 7;
    bool gamePaused = false;
    bool gameStarted = false;
    bool clockRanOut = false;
    std::optional<int> rankedBest;  // the platform's best when this match began (read once a match)
    int collectionStreak = 0;
};

// A function-local static is built on the first call, so code that runs during static
// initialisation can use it whatever order the source files are initialised in.
State& S() {
    static State state;
    return state;
}

// Held outside State, so assigning a fresh State leaves the listeners in place; Reset and
// ResetProcessState clear each event themselves.
struct Events {
    Event scoreUpdated;
    Event trashUsed;
    Event shuffleUsed;
    Event bombUsed;
};

Events& E() {
    static Events events;
    return events;
}

// Numbers asked for with no engine around (tools, early start-up) still come from a seeded source.
Random& Fallback() {
    static Random random;
    return random;
}

// The count is lowered before the event is raised, so a listener that reads the allowance sees the
// new value.
void UseOne(int& left, Event& used) {
    left = std::max(0, left - 1);
    used.Invoke();
}

}  // namespace

void Data::Init() {
    State& s = S();
    // Replaces any earlier grid with an empty list, which the loops below then fill.
    s.dots.emplace();
    s.timeLeft = GameParam::Duration();
    s.trashesLeft = GameParam::Trashes();
    s.shufflesLeft = GameParam::Shuffles();
    s.bombsLeft = GameParam::Bombs();
    s.gamePaused = false;
    s.gameStarted = false;
    s.clockRanOut = false;
    s.rankedBest.reset();
    s.collectionStreak = 0;
    // Column by column: during a match these are the first draws of the platform's sequence.
    for (int i = 0; i < s.columns; ++i)
        for (int j = 0; j < s.rows; ++j) {
            // Each cell gets its own shared dot. The index is column * rows + row: with 7 rows,
            // column 2, row 3 is at 2 * 7 + 3 = 17.
            auto dot = std::make_shared<Dot>();
            dot->position = Vec2(static_cast<float>(i), static_cast<float>(j));
            dot->type = GetRandomType();
            s.dots->push_back(std::move(dot));
        }
}

// Whoever needs the final score must read it before this call. Listeners are dropped too, so they
// have to subscribe again for the next match.
void Data::Reset() {
    State& s = S();
    s.dots.reset();
    s.score = 0;
    s.rankedBest.reset();
    s.trashesLeft = 0;
    s.bombsLeft = 0;
    s.shufflesLeft = 0;
    Events& e = E();
    e.scoreUpdated.Clear();
    e.trashUsed.Clear();
    e.shuffleUsed.Clear();
    e.bombUsed.Clear();
}

void Data::AddScore(int value) {
    State& s = S();
    s.score += value;
    TournamentPlatform& platform = TournamentPlatform::Current();
    // The practice best is practice's own: a tournament keeps its best itself, from ranked matches only.
    if (!platform.RanksMatches()) SetHighScore(std::max(HighScore(), s.score));
    // Raised once the score and the practice best are up to date, so listeners can read both; the
    // platform hears of the total after them.
    E().scoreUpdated.Invoke();
    bool reported = platform.MatchInProgress();
    if (reported) platform.ReportRunningScore(s.score);
    if (Trace::Enabled())  // built only when a trace is written
        Trace::Emit("score", {{"added", value}, {"score", s.score}, {"reported", reported}});
}

void Data::UseTrash() {
    UseOne(S().trashesLeft, E().trashUsed);
}
void Data::UseShuffle() {
    UseOne(S().shufflesLeft, E().shuffleUsed);
}
void Data::UseBomb() {
    UseOne(S().bombsLeft, E().bombUsed);
}

// Picks the source anew on each call: platform, then engine, then the fallback. In a match the
// draws come from one sequence, so adding, dropping or reordering a draw changes what later calls
// receive.
int Data::GetRandomNumber(int min, int max) {
    TournamentPlatform& platform = TournamentPlatform::Current();
    if (platform.MatchInProgress()) return platform.FairRandomRange(min, max);
    if (Engine* engine = Engine::CurrentOrNull()) return engine->Rand().Range(min, max);
    return Fallback().Range(min, max);
}

int Data::GetRandomType() {
    return GetRandomNumber(0, 5);
}

// With no grid this runs the whole of Init, which also refills allowances and time and clears the
// flags. The reference is into the shared state and must not be kept across Reset, which destroys
// the list.
DotList& Data::Dots() {
    if (!S().dots) Init();
    return *S().dots;
}

int Data::Score() {
    return S().score;
}
int Data::TrashesLeft() {
    return S().trashesLeft;
}
int Data::ShufflesLeft() {
    return S().shufflesLeft;
}
int Data::BombsLeft() {
    return S().bombsLeft;
}
int Data::TimeLeft() {
    return S().timeLeft;
}
void Data::SetTimeLeft(int seconds) {
    S().timeLeft = seconds;
}
bool Data::GamePaused() {
    return S().gamePaused;
}
void Data::SetGamePaused(bool paused) {
    S().gamePaused = paused;
}
bool Data::GameStarted() {
    return S().gameStarted;
}
void Data::SetGameStarted(bool started) {
    S().gameStarted = started;
}
bool Data::ClockRanOut() {
    return S().clockRanOut;
}
void Data::SetClockRanOut(bool ranOut) {
    S().clockRanOut = ranOut;
}
int Data::CollectionStreak() {
    return S().collectionStreak;
}
void Data::SetCollectionStreak(int streak) {
    S().collectionStreak = streak;
}

int Data::HighScore() {
    TournamentPlatform& platform = TournamentPlatform::Current();
    if (!platform.RanksMatches()) return PreferencesStore::Current().GetInt(HighScoreKey, 0);
    if (!platform.MatchInProgress()) return platform.BestRankedScore().value_or(0);
    // During a match: the best as it began (asked once, not at every placement), or this match's score
    // once it beats it.
    State& s = S();
    // Having no ranked best is remembered as 0, so that answer is not asked for again either. Init
    // and Reset empty the memory. With a best of 500, a score of 430 gives 500 and a score of 520
    // gives 520.
    if (!s.rankedBest) s.rankedBest = platform.BestRankedScore().value_or(0);
    return std::max(*s.rankedBest, s.score);
}
// Stores the value without comparing it; AddScore takes the maximum beforehand.
void Data::SetHighScore(int score) {
    PreferencesStore::Current().SetInt(HighScoreKey, score);
}

// A missing flag counts as 1. The best score is looked up only if the flag is 1, and it comes from
// the platform when that ranks matches.
bool Data::IsFirstLaunch() {
    return PreferencesStore::Current().GetInt(IsFirstLaunchKey, 1) == 1 && HighScore() == 0;
}
void Data::SetIsFirstLaunch(bool firstLaunch) {
    PreferencesStore::Current().SetInt(IsFirstLaunchKey, firstLaunch ? 1 : 0);
}

int Data::Rows() {
    return S().rows;
}
int Data::Columns() {
    return S().columns;
}
// Takes effect at the next Init; a grid already built keeps its dots. Negative sizes become 0,
// which yields an empty grid.
void Data::SetGridSize(int columns, int rows) {
    S().columns = std::max(0, columns);
    S().rows = std::max(0, rows);
}

Event& Data::OnScoreUpdated() {
    return E().scoreUpdated;
}
Event& Data::OnTrashUsed() {
    return E().trashUsed;
}
Event& Data::OnShuffleUsed() {
    return E().shuffleUsed;
}
Event& Data::OnBombUsed() {
    return E().bombUsed;
}

void Data::ResetProcessState() {
    S() = State{};
    Events& e = E();
    e.scoreUpdated.Clear();
    e.trashUsed.Clear();
    e.shuffleUsed.Clear();
    e.bombUsed.Clear();
}

namespace {
// Tests start every case from the state of a fresh process.
[[maybe_unused]] const bool resetsWithTests = ServiceContext::OnReset(&Data::ResetProcessState);
}  // namespace

}  // namespace tess
