#include "platform/sdk/TournamentPlatform.h"

namespace tess {

namespace {
std::unique_ptr<TournamentPlatform>& Installed() {
    static std::unique_ptr<TournamentPlatform> platform = std::make_unique<NoTournamentPlatform>();
    return platform;
}
}  // namespace

TournamentPlatform& TournamentPlatform::Current() { return *Installed(); }

void TournamentPlatform::Install(std::unique_ptr<TournamentPlatform> platform) {
    Installed() = platform ? std::move(platform) : std::make_unique<NoTournamentPlatform>();
}

}  // namespace tess
