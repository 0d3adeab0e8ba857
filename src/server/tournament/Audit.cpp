/*
 * Inserts one audit_log row through the caller's transaction, so the row is kept or rolled back
 * together with the change it describes.
 */
#include "server/tournament/Audit.h"

#include "server/store/Prepared.h"

namespace tess::server {

namespace {
// An absent id travels as empty text, which NULLIF in the INSERT turns into NULL; id 7 goes as "7"
// and is cast to bigint.
std::string Opt(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : std::string(); }
}  // namespace

void WriteAudit(pqxx::work& w, const AuditRecord& r) {
    Prepared0(
        w,
        "INSERT INTO audit_log (actor, action, player_id, tournament_id, match_id, detail) VALUES ($1, $2, "
        "NULLIF($3, '')::bigint, NULLIF($4, '')::bigint, NULLIF($5, '')::bigint, $6::jsonb)",
        r.actor, r.action, Opt(r.player), Opt(r.tournament), Opt(r.match), r.detail.dump());
}

std::string PlayerActor(int64_t player) { return "player:" + std::to_string(player); }

}  // namespace tess::server
