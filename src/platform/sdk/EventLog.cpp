/*
 * Stamps each event with the UTC time, appends it as a JSON line to the optional file, then queues
 * it in memory. The constructor opens the stream that Append writes to. The first failed open or
 * write sets writeFailed_, which ends file output for good while the queue goes on.
 */
#include "platform/sdk/EventLog.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/sdk/Clock.h"

namespace tess {

EventLog::EventLog(std::optional<std::filesystem::path> file) : file_(std::move(file)) {
    if (!file_) return;
    std::error_code ec;
    // The error code is not read: if the folder cannot be made, the open below fails and reports
    // it.
    if (file_->has_parent_path()) std::filesystem::create_directories(file_->parent_path(), ec);
    out_.open(*file_, std::ios::out | std::ios::app | std::ios::binary);
    if (!out_) {
        Log::Error("Cannot open the event log " + file_->string() + "; events are kept in memory only");
        writeFailed_ = true;
    }
}

void EventLog::Append(std::string_view source, std::string_view name, std::optional<float> value,
                      const EventParams& params, const std::optional<std::string>& user) {
    Entry entry{Clock::IsoUtc(Clock::Now()), std::string(source), std::string(name), value, params, user};

    if (!writeFailed_ && out_.is_open()) {
        nlohmann::json line = {{"time", entry.time},
                               {"source", entry.source},
                               {"name", entry.name},
                               {"params", nlohmann::json(entry.params)}};
        if (entry.value) line["value"] = *entry.value;
        if (entry.user) line["user"] = *entry.user;
        // Replace, not throw, on invalid UTF-8: an odd event name must not take the game down.
        out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // Flushing per event brings a buffered write failure out in the stream state tested next.
        out_.flush();
        if (!out_) {
            Log::Error("Cannot write to the event log " + file_->string() +
                       "; events are kept in memory only");
            writeFailed_ = true;
        }
    }

    recent_.push_back(std::move(entry));
    // The 513th entry pushes out the oldest, leaving 512.
    if (recent_.size() > KeptInMemory) recent_.pop_front();
}

}  // namespace tess
