/*
 * Defines the fixed web addresses, of which HomeManager opens two. They are constant pointers to
 * string literals, so they can be read even during static initialisation and are not to be freed.
 */
#include "match/Links.h"

namespace tess {

const char* const Links::QuorvelUrl = "https://play.google.com/store/apps/details?id=games.tessaroo.quorvel";
const char* const Links::PimloUrl = "https://play.google.com/store/apps/details?id=games.tessaroo.pimlo";
const char* const Links::TessarooUrl =
    "https://play.google.com/store/apps/details?id=games.tessaroo.tessaroo";
const char* const Links::QuorvelSkillzUrl = "https://tournaments.tessaroo.games/play/quorvel";
const char* const Links::PimloSkillzUrl = "https://tournaments.tessaroo.games/play/pimlo";
const char* const Links::TessarooSkillzUrl = "https://tournaments.tessaroo.games/play/tessaroo";

}  // namespace tess
