#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Input.h"

namespace tess {

class Engine;

// The input log of a run (--record) and its playback (--replay). The first line is a header with what
// the run depends on besides input: the seed, the mode, the frame rate, the rules as the matches played
// them and the stored preferences the game reads; and what a tournament server checks the run against:
// the version of the game that recorded it and the id of the server's match ticket, if any (older logs
// have neither). Then one line per frame that had input: the raw events applied in that frame (pointer
// and touch positions in reference pixels, so a log replays whatever the screen size), and the
// application pauses and resumes that came before it ("app": one name, or a list when there were
// several between two frames); a line {"seed": S} for every local tournament match begun, in order
// (logs without them seed matches from the header's seed), with "match": N when the match was named
// #N rather than by its place in the run. The last line gives the frame the run
// ended on. Loading checks every field and range, so a replay never runs on values a live run refuses.
class InputLog {
public:
    struct Header {
        uint64_t seed = 1;
        bool dev = false;
        double fps = 60;
        std::optional<TournamentPlatform::Rules> rules;  // the rules the matches were played with
        // A development run that played its rules (logs from before development runs did carry
        // rules they then ignored; without this flag a replay ignores them too).
        bool devRules = false;
        std::map<std::string, nlohmann::json> prefs;  // stored values the game reads at start
        std::optional<std::string> game;              // the recording game's version (GameVersion)
        std::optional<std::string> matchId;           // the tournament match ticket's id (IsMatchId)
    };
    struct Frame {
        int64_t frame = 0;
        std::vector<InputEvent> events;
        std::vector<bool> app;  // application pause (true) and resume (false), in order, before this frame
    };

    // Pointer and touch positions beyond this (screen pixels) are not input of any real screen.
    static constexpr float MaxCoordinate = 1e6f;
    // A key name longer than this is no key; more keys than this held at once is no keyboard.
    static constexpr size_t MaxKeyName = 32;
    static constexpr size_t MaxHeldKeys = 16;

    // The preference keys a run's behaviour depends on.
    static const std::vector<std::pair<std::string, char>>& TrackedPreferences();

    // Recording.
    bool OpenForWriting(const std::filesystem::path& file, const Header& header);
    // Kept in memory only (the local tournament stores each match's log); see Snapshot.
    void OpenInMemory(const Header& header);
    void RecordFrame(int64_t frame, const std::vector<InputEvent>& events, const std::vector<bool>& app);
    // The seed a local tournament match was begun with, so a replay plays the same matches, and the
    // number it was named by when that is not its place in the run (the n-th match of a run in a fresh
    // data folder is #n): {"match": N, "seed": S}.
    void RecordMatchSeed(uint64_t seed, std::optional<int64_t> number = std::nullopt);
    // The header again, as it should have been at the start (a server's ticket names the match and its
    // rules only once the run is under way). A file log is written anew beside itself and renamed over
    // it, so a reader never sees half of either; false (the old header kept) when that fails.
    bool ReplaceHeader(const Header& header);
    // False when a file log lost some of what was written to it (full disk, I/O error): it is not whole.
    bool Finish(int64_t lastFrame);
    // Pushes what a file log recorded so far to the file, so it can be read while the run goes on.
    void Flush();
    // The closing line Finish writes: a file log read mid-run ends with it to be a whole log.
    static std::string EndLine(int64_t lastFrame);
    // An in-memory log as a complete file that ends on lastFrame, with lastLine (a FrameLine of input
    // not recorded yet) before its end; recording goes on.
    std::string Snapshot(int64_t lastFrame, const std::string& lastLine = {}) const;
    // The line RecordFrame writes; empty when there is nothing to record.
    static std::string FrameLine(int64_t frame, const std::vector<InputEvent>& events,
                                 const std::vector<bool>& app);
    // The same line appended to out (no heap call when out has the room).
    static void AppendFrameLine(std::string& out, int64_t frame, const std::vector<InputEvent>& events,
                                const std::vector<bool>& app);
    // An in-memory log starts with this much room and doubles when full: about 17,000 frames of a
    // moving drag before the first growth.
    static constexpr size_t MemoryChunk = size_t(1) << 20;
    // Room for a frame line of several pointer events, taken when the log opens: the first frame with
    // more input than any before then grows nothing.
    static constexpr size_t LineRoom = 1024;

    // Playback.
    static std::optional<InputLog> Load(const std::filesystem::path& file, std::string& error);
    // `name` prefixes error messages. With fast false every line goes through the general JSON reader
    // (the fast reader is checked against it).
    static std::optional<InputLog> Parse(std::istream& in, const std::string& name, std::string& error,
                                         bool fast = true);
    // Reads a frame line in exactly the form AppendFrameLine writes, with every field valid. False for
    // anything else (header, seed and end lines, other spacing or key order, number forms the writer
    // never produces, any bad field): such lines go to the general reader, which names what is wrong.
    static bool ReadFrameLine(std::string_view line, Frame& out);
    const Header& GetHeader() const { return header_; }
    // The frame about to run: its events and pause change, if any. The frame is unpacked into a
    // buffer of the log's: the pointer holds until the next call.
    const Frame* FrameFor(int64_t frame) const;
    int64_t LastFrame() const { return lastFrame_; }
    const std::vector<uint64_t>& MatchSeeds() const { return matchSeeds_; }
    // The number each of those matches was named by; 0 where the log gives none (its place in the run).
    const std::vector<int64_t>& MatchNumbers() const { return matchNumbers_; }
    // How many tournament matches the log names (one seed line each); none when it names none (a
    // development run, or a log from before seed lines), and then every match it plays is its own.
    std::optional<size_t> RecordedMatches() const {
        return matchSeeds_.empty() ? std::nullopt : std::optional<size_t>(matchSeeds_.size());
    }

    static nlohmann::json ToJson(const InputEvent& e);
    // Null, with the reason in why, for anything a live run would not have produced.
    static std::optional<InputEvent> FromJson(const nlohmann::json& j, std::string* why = nullptr);
    static bool IsKeyName(const std::string& key);
    // A match ticket's id: 1 to MaxMatchId characters of A-Z, a-z, 0-9, '_' and '-'.
    static constexpr size_t MaxMatchId = 64;
    // The highest match number a seed line may name (a record id: far beyond any player's history).
    static constexpr int64_t MaxMatchNumber = 2'147'483'647;
    static bool IsMatchId(std::string_view id);

private:
    void WriteLine(const std::string& line);
    bool Out() const;

    Header header_;
    std::filesystem::path path_;  // a file log's
    std::ofstream file_;
    std::string memory_;  // an in-memory log's text
    std::string line_;    // the frame line being written, reused
    bool inMemory_ = false;
    // A loaded log is kept packed (a replay of a long match holds all of it): a fixed-size entry per
    // frame and per event, in flat lists, so its memory is a small fraction of the frames unpacked.
    void Store(const Frame& f);
    struct StoredFrame {
        int32_t frame;        // at most LogLimits::MaxFrames
        uint32_t firstEvent;  // into events_; a frame's events run to the next frame's first
        uint32_t firstApp;    // into app_, likewise
    };
    struct StoredEvent {
        InputEvent::Kind kind;
        InputAction action;
        int32_t data;  // Touch: the finger; Key: the index into keys_; Gyro: the index into attitudes_
        float x, y;
    };
    std::vector<StoredFrame> frames_;
    std::vector<StoredEvent> events_;
    std::vector<bool> app_;
    std::vector<std::string> keys_;
    std::vector<Quat> attitudes_;
    mutable Frame unpacked_;         // what FrameFor hands out
    mutable size_t nextStored_ = 0;  // where a replay asking frame after frame will look first
    std::vector<uint64_t> matchSeeds_;
    std::vector<int64_t> matchNumbers_;
    int64_t lastFrame_ = 0;
};

}  // namespace tess
