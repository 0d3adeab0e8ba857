#pragma once

#include <functional>
#include <optional>

#include "platform/remote/ApiFault.h"
#include "platform/remote/Outbox.h"
#include "platform/remote/RemoteApi.h"
#include "platform/remote/RetrySchedule.h"
#include "protocol/Matches.h"

namespace tess {

// Carries the outbox to the server, oldest entry first and one at a time, until the server has answered
// each: an entry goes only when the server took it (or refused it for good). A failed attempt waits
// longer each time (a Retry-After at least); a lost token stops the sending until there is a new one.
// Submissions are idempotent on the server, so an answer lost on the way only costs a resend.
class OutboxCourier {
public:
    struct Listener {
        // The server took the entry: its answer.
        std::function<void(const Outbox::Entry&, const protocol::MatchResult&)> delivered;
        // It did not; another attempt follows in `retryIn` seconds (or after a new token when unauthorized).
        std::function<void(const Outbox::Entry&, const ApiFault&, double retryIn)> deferred;
        // The server refused it for good (a deadline passed, another player's match...): it is dropped.
        std::function<void(const Outbox::Entry&, const ApiFault&)> refused;
    };

    OutboxCourier(Outbox& outbox, RemoteApi& api, RetrySchedule schedule, Listener listener)
        : outbox_(outbox), api_(api), schedule_(schedule), listener_(std::move(listener)) {}

    // The time answers are heard at: set before the client delivers them, so a wait starts when the
    // failure is known.
    void SetClock(double now) { now_ = now; }
    // Sends the next entry when it is due and none is on its way.
    void Update(double now);
    // Everything is due now (a start, the Retry button, a new token), or once the server's own
    // Retry-After has passed when it asked for one.
    void SendNow();
    bool Sending() const { return inFlight_.has_value(); }
    bool Paused() const { return paused_; }
    // When the next attempt is due (meaningless while sending or with an empty outbox).
    double NextAttemptAt() const { return dueAt_; }
    int Failures() const { return failures_; }

private:
    void Send(const Outbox::Entry& entry, double now);
    void Answered(const Outbox::Entry& entry, std::optional<protocol::MatchResult> result,
                  const ApiFault* fault);

    Outbox& outbox_;
    RemoteApi& api_;
    RetrySchedule schedule_;
    Listener listener_;
    std::optional<HttpClient::RequestId> inFlight_;
    double now_ = 0;
    double dueAt_ = 0;
    double notBefore_ = 0;  // the end of the wait the server asked for (Retry-After)
    int failures_ = 0;
    bool paused_ = false;
};

}  // namespace tess
