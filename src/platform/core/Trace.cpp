/*
 * Writes events as one JSON object per line to a file, to memory, or to both. One function-local
 * static holds the file, the capture switch and the kept lines, and Emit does nothing until Open
 * or Capture turns on a destination. Turning capture off keeps the lines already gathered; only
 * ResetProcessState empties them.
 */
#include "platform/core/Trace.h"

#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {
struct TraceState {
    std::ofstream file;
    bool capture = false;
    std::vector<std::string> lines;
};
TraceState& State() {
    static TraceState state;
    return state;
}
}  // namespace

bool Trace::Open(const std::filesystem::path& file) {
    auto& s = State();
    s.file.close();
    s.file.open(file, std::ios::out | std::ios::trunc);
    if (!s.file) {
        Log::Error("cannot write the trace file " + file.string());
        return false;
    }
    return true;
}

bool Trace::Close() {
    auto& file = State().file;
    if (!file.is_open()) return true;
    file.close();
    // Stream error flags stick, so this one check also catches a write that failed in an earlier
    // Emit.
    return !file.fail();
}

void Trace::Capture(bool enabled) { State().capture = enabled; }

bool Trace::Enabled() {
    auto& s = State();
    return s.capture || s.file.is_open();
}

void Trace::Emit(const std::string& type, nlohmann::json fields) {
    auto& s = State();
    if (!s.capture && !s.file.is_open()) return;
    nlohmann::json line = nlohmann::json::object();
    Engine* engine = Engine::CurrentOrNull();
    line["frame"] = engine ? engine->FrameCount() : 0;
    line["type"] = type;
    // Fields are copied last, so one named "frame" or "type" replaces the stamp; anything but an
    // object is dropped.
    if (fields.is_object())
        for (auto& [key, value] : fields.items()) line[key] = value;
    std::string text = line.dump();
    if (s.file.is_open()) {
        s.file << text << '\n';
        s.file.flush();
    }
    if (s.capture) s.lines.push_back(std::move(text));
}

const std::vector<std::string>& Trace::Captured() { return State().lines; }

void Trace::ResetProcessState() {
    auto& s = State();
    s.file.close();
    s.capture = false;
    s.lines.clear();
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&Trace::ResetProcessState);
}  // namespace

}  // namespace tess
