/*
 * Keeps the installed platform in a slot of the current ServiceContext, shared by Current and
 * Install.
 */
#include "platform/sdk/TournamentPlatform.h"

#include "platform/core/ServiceContext.h"

namespace tess {

namespace {
struct InstalledPlatform {
    std::unique_ptr<TournamentPlatform> platform = std::make_unique<NoTournamentPlatform>();
};
std::unique_ptr<TournamentPlatform>& Installed() { return ServiceContext::Current().Get<InstalledPlatform>().platform; }
}  // namespace

TournamentPlatform& TournamentPlatform::Current() { return *Installed(); }

void TournamentPlatform::Install(std::unique_ptr<TournamentPlatform> platform) {
    // Null puts development mode back, so Current has an object to dereference; the replaced
    // platform is destroyed.
    Installed() = platform ? std::move(platform) : std::make_unique<NoTournamentPlatform>();
}

}  // namespace tess
