/*
 * Sends queued match reports one at a time and decides from each answer whether the entry goes or
 * waits. Update picks the oldest entry once it is due, Send starts the request, and Answered runs
 * when the reply comes, setting the next due time or pausing. The caller sets the clock before
 * answers are delivered, because waits are counted from it.
 */
#include "platform/remote/OutboxCourier.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "protocol/Paths.h"

namespace tess {

// With now at 100 and a server wait ending at 130, the next attempt is due at 130; with that wait
// over, it is due at once. The failure count stays, so a further failure still lengthens the wait.
void OutboxCourier::SendNow() {
    dueAt_ = std::max(now_, notBefore_);
    paused_ = false;
}

void OutboxCourier::Update(double now) {
    now_ = now;
    if (inFlight_ || paused_ || !api_.HasToken() || now < dueAt_) return;
    auto entries = outbox_.Entries();
    if (entries.empty()) return;
    Send(entries.front(), now);
}

void OutboxCourier::Send(const Outbox::Entry& entry, double now) {
    // Counted before the request leaves, so an attempt cut short by a crash counts too.
    outbox_.CountAttempt(entry.id);
    const bool submit = entry.kind == Outbox::Kind::Submit;
    nlohmann::json body = nlohmann::json::object();
    if (submit) body = protocol::SubmitRequest{entry.ticket, entry.score, entry.packedLog};
    const auto path = submit ? protocol::Paths::Submit(entry.match) : protocol::Paths::Abandon(entry.match);
    dueAt_ = now;
    inFlight_ = api_.Call<protocol::MatchResult>(
        "POST", path, body,
        [this, entry](std::optional<protocol::MatchResult> result, const ApiFault* fault) {
            Answered(entry, std::move(result), fault);
        },
        submit);
}

void OutboxCourier::Answered(const Outbox::Entry& entry, std::optional<protocol::MatchResult> result,
                             const ApiFault* fault) {
    // Cleared before any listener runs, so Sending() is already false there.
    inFlight_.reset();
    const char* what = entry.kind == Outbox::Kind::Submit ? "submission" : "abandonment";
    if (!fault) {
        // Removed before the listener is told, so an outbox size read there no longer includes
        // this entry.
        outbox_.Remove(entry.id);
        failures_ = 0;
        dueAt_ = now_;
        Log::Info(std::string("Match ") + std::to_string(entry.match) + ": the server took its " + what);
        if (listener_.delivered) listener_.delivered(entry, *result);
        return;
    }
    if (fault->kind == ApiFault::Kind::Unauthorized) {
        // Sending again with the same token changes nothing: wait for a sign-in.
        paused_ = true;
        Log::Warning(std::string("Match ") + std::to_string(entry.match) + ": " + what +
                     " waits for a sign-in");
        if (listener_.deferred) listener_.deferred(entry, *fault, 0);
        return;
    }
    if (fault->Retryable()) {
        ++failures_;
        const double wait = schedule_.WaitAfter(failures_, fault->retryAfterSeconds);
        dueAt_ = now_ + wait;
        notBefore_ = now_ + fault->retryAfterSeconds;
        Log::Warning(std::string("Match ") + std::to_string(entry.match) + ": " + what + " not taken (" +
                     fault->KindName() + "); again in " + std::to_string(wait) + " s");
        if (listener_.deferred) listener_.deferred(entry, *fault, wait);
        return;
    }
    // The server has decided (a passed deadline, a used ticket, another player's match): sending the same
    // again would be refused the same way.
    outbox_.Remove(entry.id);
    failures_ = 0;
    Log::Warning(std::string("Match ") + std::to_string(entry.match) + ": " + what + " refused (" +
                 fault->code + "): " + fault->serverMessage);
    if (listener_.refused) listener_.refused(entry, *fault);
}

}  // namespace tess
