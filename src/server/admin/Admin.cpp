/*
 * Turns admin command lines into calls on the tournament services and prints each result as JSON.
 * CLI11 parses the arguments into one shared State, then runs the chosen subcommand's callback.
 * Most callbacks go through the run wrapper, which opens a transaction, hands it over with the
 * State and prints what comes back. check and sweep do without it, because one must fail after
 * printing and the other works on the whole Database. A ServiceError thrown in a callback is not
 * caught here and goes on to whoever runs the parser.
 */
#include "server/admin/Admin.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server/admin/BooksCheck.h"
#include "server/store/Database.h"
#include "server/tournament/Crypto.h"
#include "server/tournament/Ledger.h"
#include "server/tournament/Players.h"
#include "server/tournament/ServiceError.h"
#include "server/tournament/Settlement.h"
#include "server/tournament/Tournaments.h"

namespace tess::server {

using nlohmann::json;

namespace {

// Option targets for all subcommands at once. Some fields are shared: id is a tournament for close
// and a match for approve and reject, and player serves the money commands and ledger. That works
// because exactly one subcommand is taken per run. The initial values are the defaults for absent
// options.
struct State {
    std::function<Database&()> database;
    std::ostream* out = nullptr;
    std::string as;
    // create-tournament
    Tournaments::Spec spec;
    std::string rules, prizes;
    double hours = 0;
    double windowHours = 24;
    int64_t deadlineSeconds = 0;
    // money, decisions
    std::string player, transferId, note;
    int64_t amount = 0, id = 0;
};

// The name comes from --as, then from USER, then falls back to operator. getenv returns null for
// an unset variable, so its result is tested before it becomes a string.
std::string Actor(const State& s) {
    std::string who = s.as;
    if (who.empty())
        if (const char* user = std::getenv("USER")) who = user;
    return "admin:" + (who.empty() ? std::string("operator") : who);
}

// Text made only of digits is taken as an id without a lookup, so 42 means player 42 even if
// somebody is named 42. Anything else, the empty string included, is looked up by name and throws
// NotFound when there is no match.
int64_t PlayerId(pqxx::work& w, const std::string& text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return std::stoll(text);
    auto id = Players::FindByName(w, text);
    if (!id) throw ServiceError(protocol::errors::NotFound, "no player named " + text);
    return *id;
}

void Print(State& s, const json& j) { *s.out << j.dump(2) << '\n'; }

}  // namespace

void Admin::AddCommands(CLI::App& admin, std::function<Database&()> database, std::ostream& out) {
    // CLI11 keeps references to these fields and writes them while parsing, after this function
    // has returned. The callbacks' copies of the shared pointer keep the State alive until then;
    // out is a plain pointer, so the stream must outlive the parser.
    auto s = std::make_shared<State>();
    s->database = std::move(database);
    s->out = &out;
    admin.add_option("--as", s->as, "the operator's name for the audit log (default: $USER)");
    admin.require_subcommand(1);
    // Print gets its argument only once InTransaction has returned, so a callback that throws
    // prints no JSON. The database function is called here too, so asking for help needs no
    // database.
    auto run = [s](auto fn) {
        return [s, fn] { Print(*s, s->database().InTransaction([&](pqxx::work& w) { return fn(w, *s); })); };
    };

    auto* create = admin.add_subcommand("create-tournament", "create a tournament");
    create->add_option("--name", s->spec.name, "shown to players")->required();
    create->add_option("--format", s->spec.format, "head_to_head, leaderboard or practice")->required();
    create->add_option("--fee", s->spec.entryFee, "entry fee in minor units");
    create->add_option("--prizes", s->prizes, "leaderboard prize table: basis points of the pool by rank, e.g. 5000,3000,2000");
    create->add_option("--house-share", s->spec.houseShareBp, "the house's share of the pot in basis points (1000 = 10%)");
    create->add_option("--rules", s->rules, "match rules: a JSON object or a file holding one");
    create->add_option("--seed-policy", s->spec.seedPolicy, "leaderboard: shared (one seed for all) or per_attempt");
    create->add_option("--hours", s->hours, "open for this long (default: until closed)");
    create->add_option("--window-hours", s->windowHours, "head-to-head: unmatched entries are refunded after this");
    create->add_option("--max-attempts", s->spec.maxAttempts, "leaderboard: paid attempts per player");
    create->add_option("--deadline-seconds", s->deadlineSeconds, "from ticket to submission (default: match time + 15 min)");
    create->add_option("--start-within-seconds", s->spec.startWithinSeconds, "from join to start");
    create->callback(run([](pqxx::work& w, State& st) {
        if (!st.rules.empty()) {
            std::string text = st.rules;
            // The first character decides: { means inline JSON, anything else is a file path, so
            // JSON with a space in front would be looked for as a file.
            if (text.front() != '{') {
                std::ifstream in(text);
                if (!in) throw ServiceError(protocol::errors::InvalidField, "cannot read the rules file " + text);
                std::stringstream ss;
                ss << in.rdbuf();
                text = ss.str();
            }
            st.spec.rules = json::parse(text, nullptr, false);
            if (st.spec.rules.is_discarded()) throw ServiceError(protocol::errors::InvalidField, "the rules are not JSON");
        }
        std::stringstream prizes(st.prizes);
        // 5000,3000,2000 becomes three ranks in that order, and an empty part, as in 5000,,2000,
        // is skipped without leaving a gap. Text that does not start with a number makes std::stoi
        // throw.
        for (std::string part; std::getline(prizes, part, ',');)
            if (!part.empty()) st.spec.prizeTable.push_back(std::stoi(part));
        // Hours may be fractional: 1.5 becomes 5400 seconds. Zero or less leaves the spec's own
        // default, as with the deadline below, while the pairing window is always written, 24
        // hours giving 86400.
        if (st.hours > 0) st.spec.durationSeconds = static_cast<int64_t>(st.hours * 3600);
        st.spec.pairingWindowSeconds = static_cast<int64_t>(st.windowHours * 3600);
        if (st.deadlineSeconds > 0) st.spec.matchDeadlineSeconds = st.deadlineSeconds;
        const auto id = Tournaments::Create(w, st.spec, Actor(st));
        return Tournaments::Describe(w, id);
    }));

    auto* list = admin.add_subcommand("tournaments", "list every tournament");
    list->callback(run([](pqxx::work& w, State&) { return Tournaments::List(w, false); }));

    auto* close = admin.add_subcommand("close", "close a tournament to joins (it settles once every match is decided)");
    close->add_option("tournament", s->id)->required();
    close->callback(run([](pqxx::work& w, State& st) {
        const bool closed = Tournaments::Close(w, st.id, Actor(st));
        return json{{"tournament", st.id}, {"closed", closed}};
    }));

    for (const char* name : {"credit", "payout", "debit"}) {
        const bool in = std::string(name) == "credit";
        auto* money = admin.add_subcommand(name, in ? "deposit coins into a player's wallet" : "pay coins out of a player's wallet");
        money->add_option("player", s->player, "id or name")->required();
        money->add_option("amount", s->amount, "minor units")->required();
        money->add_option("--transfer-id", s->transferId, "the payment's own id: the same id never applies twice");
        money->callback(run([in](pqxx::work& w, State& st) {
            const auto player = PlayerId(w, st.player);
            // Without --transfer-id each run makes a fresh random id, so repeating the command
            // moves the money again; give the payment's id when a retry is possible. debit is the
            // same action as payout and uses its prefix.
            const std::string id = st.transferId.empty() ? (in ? "credit:" : "payout:") + Crypto::RandomToken() : st.transferId;
            const bool applied = in ? Settlement::Credit(w, player, st.amount, id, Actor(st))
                                    : Settlement::Payout(w, player, st.amount, id, Actor(st));
            return json{{"player", player}, {"transfer", id}, {"applied", applied},
                        {"balance", Ledger::Balance(w, Ledger::Account(w, Ledger::Kind::Wallet, player))}};
        }));
    }

    auto* flagged = admin.add_subcommand("flagged", "list flagged matches with their flags and evidence");
    flagged->callback(run([](pqxx::work& w, State&) { return Settlement::Flagged(w); }));

    for (const char* name : {"approve", "reject"}) {
        const bool approve = std::string(name) == "approve";
        auto* decide = admin.add_subcommand(name, approve ? "approve a flagged match (it counts with its replayed score)"
                                                          : "reject a flagged match (it is forfeit)");
        decide->add_option("match", s->id)->required();
        decide->add_option("--note", s->note, "why, for the audit log");
        decide->callback(run([approve](pqxx::work& w, State& st) {
            const bool done = Settlement::Decide(w, st.id, approve, Actor(st), st.note);
            if (!done) throw ServiceError(protocol::errors::WrongState, "match " + std::to_string(st.id) + " is not flagged");
            return json{{"match", st.id}, {"decision", approve ? "approved" : "rejected"}};
        }));
    }

    auto* ledger = admin.add_subcommand("ledger", "a player's wallet entries with the running balance");
    ledger->add_option("player", s->player, "id or name")->required();
    ledger->callback(run([](pqxx::work& w, State& st) {
        const auto player = PlayerId(w, st.player);
        return json{{"player", player}, {"entries", Settlement::PlayerLedger(w, player)},
                    {"balance", Ledger::Balance(w, Ledger::Account(w, Ledger::Kind::Wallet, player))}};
    }));

    auto* check = admin.add_subcommand("check", "check the books and the queue (exit 1 on a problem)");
    check->callback([s] {
        auto problems = s->database().InTransaction([](pqxx::work& w) { return BooksCheck::Problems(w); });
        Print(*s, json{{"ok", problems.empty()}, {"problems", problems}});
        // Thrown after the report is printed and the transaction is over, so the operator still
        // sees the problems when the command fails.
        if (!problems.empty()) throw CLI::RuntimeError(1);
    });

    auto* sweep = admin.add_subcommand("sweep", "forfeit overdue matches, refund unmatched duels, settle closed tournaments now");
    sweep->callback([s] {
        const auto c = Settlement::Sweep(s->database(), Actor(*s));
        Print(*s, json{{"expired", c.expired}, {"refunded", c.refunded}, {"closed", c.closed}, {"settled", c.settled}});
    });
}

}  // namespace tess::server
