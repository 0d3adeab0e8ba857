// Input logs as the verifier reads them, through the fast frame reader and through the general JSON
// reader: both take the same logs and read the same frames from them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/core/Log.h"
#include "replay/InputLog.h"

namespace {

using namespace tess;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetSink([](LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::istringstream fastIn(in), generalIn(in);
    std::string fastError, generalError;
    const auto fast = InputLog::Parse(fastIn, "fuzz", fastError, true);
    const auto general = InputLog::Parse(generalIn, "fuzz", generalError, false);
    Check(fast.has_value() == general.has_value());
    if (!fast) return 0;
    Check(fast->LastFrame() == general->LastFrame());
    Check(fast->MatchSeeds() == general->MatchSeeds());
    Check(fast->MatchNumbers() == general->MatchNumbers());
    Check(fast->GetHeader().seed == general->GetHeader().seed);
    Check(fast->GetHeader().matchId == general->GetHeader().matchId);
    for (int64_t frame = 0; frame <= std::min<int64_t>(fast->LastFrame(), 2000); ++frame) {
        const auto* a = fast->FrameFor(frame);
        const std::string lineA = a ? InputLog::FrameLine(a->frame, a->events, a->app) : "";
        const auto* b = general->FrameFor(frame);
        const std::string lineB = b ? InputLog::FrameLine(b->frame, b->events, b->app) : "";
        Check(lineA == lineB);
    }
    return 0;
}
