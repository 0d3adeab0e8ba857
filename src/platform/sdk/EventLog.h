#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/EventParams.h"

namespace tess {

// The local stand-in for an SDK's transport: every event becomes one JSON object on its own line of
// <data dir>/events.jsonl, e.g.
//   {"name":"OnPlayClick","params":{},"source":"social","time":"2024-05-01T12:00:00.000Z","value":1.0}
// ("user" is added once an SDK has been told who the player is; "value" only when the event has one).
// The latest entries are also kept in memory for the control protocol and tests.
class EventLog {
public:
    struct Entry {
        std::string time;
        std::string source;
        std::string name;
        std::optional<float> value;
        EventParams params;
        std::optional<std::string> user;
    };

    static constexpr size_t KeptInMemory = 512;
    static constexpr const char* FileName = "events.jsonl";

    // Without a file the log lives in memory only. A file that cannot be opened is reported once and the
    // log goes on in memory; events are never a reason to stop the game.
    explicit EventLog(std::optional<std::filesystem::path> file = std::nullopt);

    void Append(std::string_view source, std::string_view name, std::optional<float> value = std::nullopt,
                const EventParams& params = {}, const std::optional<std::string>& user = std::nullopt);

    // Oldest first, at most KeptInMemory.
    const std::deque<Entry>& Recent() const { return recent_; }
    const std::optional<std::filesystem::path>& File() const { return file_; }

private:
    std::optional<std::filesystem::path> file_;
    std::ofstream out_;
    bool writeFailed_ = false;
    std::deque<Entry> recent_;
};

}  // namespace tess
