#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Input.h"

namespace tess {

class Engine;

// The input log of a run (--record) and its playback (--replay). The first line is a header with what
// the run depends on besides input: the seed, the mode, the frame rate, the rules as the match played
// them and the stored preferences the game reads. Then one line per frame that had input: the raw
// events applied in that frame, and the application pauses and resumes that came before it ("app": one
// name, or a list when there were several between two frames). The last line gives the frame the run
// ended on. Loading checks every field and range, so a replay never runs on values a live run refuses.
class InputLog {
public:
    struct Header {
        uint64_t seed = 1;
        bool dev = false;
        double fps = 60;
        std::optional<TournamentPlatform::Rules> rules;  // the rules the matches were played with
        std::map<std::string, nlohmann::json> prefs;  // stored values the game reads at start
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
    void RecordFrame(int64_t frame, const std::vector<InputEvent>& events, const std::vector<bool>& app);
    void Finish(int64_t lastFrame);

    // Playback.
    static std::optional<InputLog> Load(const std::filesystem::path& file, std::string& error);
    const Header& GetHeader() const { return header_; }
    // The frame about to run: its events and pause change, if any.
    const Frame* FrameFor(int64_t frame) const;
    int64_t LastFrame() const { return lastFrame_; }

    static nlohmann::json ToJson(const InputEvent& e);
    // Null, with the reason in why, for anything a live run would not have produced.
    static std::optional<InputEvent> FromJson(const nlohmann::json& j, std::string* why = nullptr);
    static bool IsKeyName(const std::string& key);

private:
    Header header_;
    std::ofstream out_;
    std::vector<Frame> frames_;
    size_t cursor_ = 0;
    int64_t lastFrame_ = 0;
};

}  // namespace tess
