/*
 * Replays the log named by options.verify, which must be set, and turns the outcome into one JSON
 * line and an exit code.
 */
#include "app/Verifier.h"

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Replay.h"

namespace tess {

int Verifier::Main(const Options& options, std::ostream& out, bool ownsProcess) {
    auto answer = [&](const std::optional<ReplaySummary>& summary, const std::string& error) {
        if (!summary) {
            out << nlohmann::json{{"error", error}}.dump() << '\n';
            return 1;
        }
        out << summary->ToJson().dump() << '\n';
        if (options.expectScore) return summary->score == *options.expectScore ? 0 : 1;
        return 0;
    };
    std::string error;
    auto summary = Replay::Run(*options.verify, error, nullptr, options.checkInvariants,
                               ownsProcess ? Replay::Conclusion(answer) : Replay::Conclusion());
    // Reached when no Conclusion was given, or when Run came back without ending the process, for
    // example after an exception.
    return answer(summary, error);
}

}  // namespace tess
