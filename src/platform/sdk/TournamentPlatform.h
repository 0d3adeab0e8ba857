#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tess {

// What the platform tells the game about the match that is about to begin.
struct MatchInfo {
    std::string name;
    std::optional<bool> isCash;
    std::optional<float> entryCash;
    std::optional<int> entryPoints;
};

// The game's side of a match: the platform calls these on the main thread.
class MatchDelegate {
public:
    virtual ~MatchDelegate() = default;
    virtual void OnMatchWillBegin(const MatchInfo& info) = 0;
    virtual void OnSkillzWillExit() = 0;
};

// The boundary to the cash-tournament platform that starts, seeds and scores every match.
class TournamentPlatform {
public:
    using Rules = std::map<std::string, std::string>;

    virtual ~TournamentPlatform() = default;

    virtual void OpenTournamentLobby(std::unique_ptr<MatchDelegate> matchDelegate) = 0;
    // True from OnMatchWillBegin until SubmitFinalScore.
    virtual bool MatchInProgress() const = 0;
    virtual Rules MatchRules() const = 0;
    // min <= value < max, from the current match's own sequence.
    virtual int FairRandomRange(int min, int max) = 0;
    virtual void ReportRunningScore(int score) = 0;
    virtual void SubmitFinalScore(int score) = 0;
    // False while the last submitted final score is not stored yet (kept until its record can be
    // written); such a platform traces "submitStored" itself once the score is stored.
    virtual bool SubmissionStored() const { return true; }
    // A platform that ranks its matches keeps the player's best: the best ranked final score (none before
    // the first ranked match). Without one (development mode) the game keeps a practice best itself.
    virtual bool RanksMatches() const { return false; }
    virtual std::optional<int> BestRankedScore() { return std::nullopt; }
    // Short name for logs and the control protocol ("dev", "local", "scripted").
    virtual std::string Kind() const = 0;
    // Called once a frame, between frames, on the main thread: work the platform does on the side (a
    // replay checking a submitted match) reports back here, so no frame ever waits for it.
    virtual void Update() {}

    // The platform the game talks to. Without one installed, development mode: no match is ever in progress.
    static TournamentPlatform& Current();
    static void Install(std::unique_ptr<TournamentPlatform> platform);
};

// Development mode: no platform at all.
class NoTournamentPlatform : public TournamentPlatform {
public:
    void OpenTournamentLobby(std::unique_ptr<MatchDelegate>) override {}
    bool MatchInProgress() const override { return false; }
    Rules MatchRules() const override { return {}; }
    int FairRandomRange(int min, int) override { return min; }
    void ReportRunningScore(int) override {}
    void SubmitFinalScore(int) override {}
    std::string Kind() const override { return "dev"; }
};

}  // namespace tess
