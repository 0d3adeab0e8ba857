// The pure parts of the tournament rules: names, tickets, logs, ratings and the fair-play verdict.
#include <gtest/gtest.h>
#include <sodium.h>

#include "server/tournament/Crypto.h"
#include "server/tournament/DisplayName.h"
#include "server/tournament/FairPlay.h"
#include "server/tournament/LogCodec.h"
#include "server/tournament/Rating.h"
#include "server/tournament/TicketSigner.h"

using namespace tess::server;
using nlohmann::json;

namespace {

// A name and whether it should be accepted, that is, whether the name check finds no problem with
// it.
struct NameCase {
    const char* name;
    bool ok;
};

TEST(DisplayNameTest, AcceptsShowableNamesAndRefusesTheRest) {
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // without the break, the "e" of "evil", the "b" and the "A" of "Ann" would become part of the
    // escape before them.
    const NameCase cases[] = {
        {"Ann", true},
        {"Robert'); DROP TABLE players;--", false},  // 31 characters: too long, however harmless
        {"x' OR '1'='1", true},                      // stored as it is: queries are parameterised
        {"<b>Zoë</b>", true},
        {"李小龙", true},
        {"🐱 cat", true},
        {"Jose\u0301", true},                        // a combining accent inside the name
        {"", false},
        {" Ann", false},
        {"Ann ", false},
        {"A  nn", false},
        {"A\tnn", false},
        {"Ann\n", false},
        {"\xe2\x80\xae" "evil", false},                 // right-to-left override
        {"a\xe2\x80\x8b" "b", false},                // zero-width space
        {"\xef\xbb\xbf"
         "Ann", false},               // byte order mark
        {"\xc0\xaf", false},                         // overlong UTF-8
        {"\xed\xa0\x80", false},                     // a surrogate
        {"\xff", false},
        {"\xe2\x80\x83", false},                     // an em space alone
        {"\u0301", false},                           // nothing but a combining mark
        {"abcdefghijklmnopqrstuvwx", true},          // 24 characters
        {"abcdefghijklmnopqrstuvwxy", false},        // 25
    };
    for (const auto& c : cases)
        EXPECT_EQ(!DisplayName::Problem(c.name).has_value(), c.ok) << c.name << ": " << DisplayName::Problem(c.name).value_or("ok");
    // A very long name must come back as a problem like the others, not fail in some other way.
    EXPECT_TRUE(DisplayName::Problem(std::string(100000, 'a')).has_value());
}

TEST(TicketSignerTest, OpensOnlyWhatItsKeySigned) {
    ASSERT_TRUE(Crypto::Init());
    const auto key = Crypto::Base64(std::string(32, '\x07'));
    // The newline after the key must be ignored, as a secret kept in a text file often ends with
    // one.
    auto signer = TicketSigner::FromSecret(key + "\n");
    ASSERT_TRUE(signer);
    const json payload = {{"m", 5}, {"p", 9}, {"s", 123456789}};
    const auto ticket = signer->Sign(payload);
    ASSERT_EQ(signer->Open(ticket), payload);
    EXPECT_EQ(signer->Sign(payload), ticket) << "the same ticket again for the same match";

    // A well-formed key that differs from the first must not open its tickets.
    auto other = TicketSigner::FromSecret(Crypto::Base64(std::string(32, '\x08')));
    EXPECT_FALSE(other->Open(ticket));
    // A payload changed under its signature.
    const auto dot = ticket.find('.');
    // The payload now says player field 10 instead of 9, while everything from the dot onwards,
    // the signature included, is kept from the real ticket.
    const auto forged = Crypto::Base64Url(json{{"m", 5}, {"p", 10}, {"s", 123456789}}.dump()) + ticket.substr(dot);
    EXPECT_FALSE(signer->Open(forged));
    // These include a ticket cut off before its signature, one with a character added after it,
    // and one of 5000 characters. All must give an empty result instead of throwing.
    for (const std::string& bad : std::vector<std::string>{"", ".", "abc", ticket.substr(0, dot), ticket + "x", std::string(5000, 'a')})
        EXPECT_FALSE(signer->Open(bad)) << bad.substr(0, 40);
    EXPECT_FALSE(TicketSigner::FromSecret("short"));
    // 64 hex digits spell out 32 bytes, the same key length as the Base64 form above.
    EXPECT_TRUE(TicketSigner::FromSecret(std::string(64, 'a')));  // hex
}

TEST(PasswordHashTest, Argon2idAtTheRecognisedMinimumAndOlderHashesStillCheck) {
    ASSERT_TRUE(Crypto::Init());
    const auto hash = Crypto::HashPassword("correct horse battery");
    ASSERT_TRUE(hash);
    // OWASP's minimum for argon2id: 19 MiB, two passes, one lane; the cost a sign-in pays.
    EXPECT_EQ(hash->rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << *hash;
    EXPECT_TRUE(Crypto::CheckPassword(*hash, "correct horse battery"));
    EXPECT_FALSE(Crypto::CheckPassword(*hash, "correct horse batterY"));
    // The salt makes two hashes of one password differ, so a password has to be checked through
    // CheckPassword and not by comparing hashes.
    EXPECT_NE(Crypto::HashPassword("correct horse battery"), hash) << "each hash has its own salt";
    // A hash stored at the earlier cost (64 MiB) signs its player in as before.
    char made[crypto_pwhash_STRBYTES];
    // The 10 is the password's length, the 2 the number of passes. The memory is given in bytes
    // here but written in KiB in the hash: 64 MiB appears as m=65536.
    ASSERT_EQ(crypto_pwhash_str_alg(made, "old secret", 10, 2, 64u << 20, crypto_pwhash_ALG_ARGON2ID13), 0);
    EXPECT_EQ(std::string(made).rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << made;
    // The hash text carries its own cost settings, so the check works whatever cost new hashes are
    // made at.
    EXPECT_TRUE(Crypto::CheckPassword(made, "old secret"));
    EXPECT_FALSE(Crypto::CheckPassword(made, "old secreT"));
}

TEST(LogCodecTest, ExpandsWithinTheLimitOnly) {
    const std::string log(100000, 'x');
    const auto gz = LogCodec::Compress(log);
    EXPECT_LT(gz.size(), 1000u);
    std::string out;
    // The limit is inclusive: exactly 100000 bytes fit, and one byte less in the limit below gives
    // TooLarge.
    EXPECT_EQ(LogCodec::Expand(gz, log.size(), out), LogCodec::Outcome::Ok);
    EXPECT_EQ(out, log);
    EXPECT_EQ(LogCodec::Expand(gz, log.size() - 1, out), LogCodec::Outcome::TooLarge);
    // The output still held the log from the successful call, so a failed call has to clear it; a
    // caller cannot pick up old or partial text.
    EXPECT_TRUE(out.empty());
    // A bomb: 1 GB of zeros is a megabyte compressed; expanding stops at the limit.
    const auto bomb = LogCodec::Compress(std::string(64u << 20, '\0'));
    EXPECT_EQ(LogCodec::Expand(bomb, 1u << 20, out), LogCodec::Outcome::TooLarge);
    EXPECT_EQ(LogCodec::Expand("not gzip at all", 1000, out), LogCodec::Outcome::NotGzip);
    // A stream that breaks off halfway is refused as a whole, even though its beginning could be
    // expanded.
    EXPECT_EQ(LogCodec::Expand(gz.substr(0, gz.size() / 2), log.size(), out), LogCodec::Outcome::NotGzip);
    // Bytes after the end of the gzip stream are refused too, not skipped.
    EXPECT_EQ(LogCodec::Expand(gz + "trailing", log.size(), out), LogCodec::Outcome::NotGzip);
}

TEST(RatingTest, WinnerGainsWhatTheLoserLosesAndUpsetsMoveMore) {
    // The last argument is the first player's result: 1 for a win, 0.5 for a draw. Between equals
    // a win moves each rating by 16.
    auto [a, b] = Rating::Update(1500, 0, 1500, 0, 1);
    EXPECT_DOUBLE_EQ(a, 1516);
    EXPECT_DOUBLE_EQ(b, 1484);
    auto [c, d] = Rating::Update(1400, 0, 1600, 0, 1);  // the weaker one wins
    // Beating a player rated 200 higher must bring more than the 16 points that a win between
    // equals brings.
    EXPECT_GT(c - 1400, 16);
    // What one gains the other loses, with a small tolerance for floating-point rounding.
    EXPECT_NEAR((c - 1400) + (d - 1600), 0, 1e-9);
    auto [e, f] = Rating::Update(1500, 0, 1500, 0, 0.5);
    EXPECT_DOUBLE_EQ(e, 1500);
    EXPECT_DOUBLE_EQ(f, 1500);
}

// A replay's report with nothing to flag; the cases below each spoil a copy. Its 900 frames at 60
// a second make a match of 15 seconds, which the elapsed time in the facts is measured against.
json HonestOutput() {
    return {{"score", 1620},
            {"submitted", true},
            {"endReason", "No Time Left"},
            {"matches", 1},
            {"runningScoreWentDown", false},
            {"seed", 77},
            {"rules", {{"time", 10}, {"trashes", 2}}},
            {"dev", false},
            {"fps", 60.0},
            {"game", "0.1.0"},
            {"verifierGame", "0.1.0"},
            {"matchId", "5"},
            {"matchFrames", 900},
            {"pointer",
             {{"reaction", {{"count", 20}, {"median", 420}, {"p10", 260}, {"stdev", 150}}},
              {"press", {{"count", 30}, {"median", 300}, {"p10", 150}, {"max", 900}, {"stdev", 90}}}}}};
}

// The server's side of the same match, agreeing with the report above: 20 seconds elapsed for 15
// played, and running scores that rise to the final 1620. The match id is a number here and text
// in the report. The report also names a rule missing here, and that alone is not flagged.
FairPlay::Facts HonestFacts() {
    FairPlay::Facts f;
    f.matchId = 5;
    f.seed = 77;
    f.rules = {{"time", 10}};
    f.claimedScore = 1620;
    f.elapsedSeconds = 20;
    f.runningScores = {100, 400, 1620};
    return f;
}

TEST(FairPlayTest, EachDepartureIsFlaggedWithItsCode) {
    const FairPlay::Limits limits;
    // The untouched pair must pass first; otherwise a flag in the cases below would prove nothing
    // about the change made there.
    auto honest = FairPlay::Judge(HonestFacts(), HonestOutput(), "", limits);
    EXPECT_TRUE(honest.flags.empty()) << honest.flags.dump();
    EXPECT_EQ(honest.replayedScore, 1620);

    // The change is applied to fresh copies of the facts and the report, so a case can spoil
    // either side or replace the report entirely.
    struct Case {
        const char* code;
        std::function<void(FairPlay::Facts&, json&)> change;
    };
    // The timing cases play against the 15 second match: 10 seconds elapsed is too short and 80
    // too long. A low p10 is flagged as too fast even when the median stays at 420, and presses
    // whose p10 equals their maximum are flagged as too regular.
    const Case cases[] = {
        {"score", [](auto& f, auto&) { f.claimedScore = 1700; }},
        {"seed", [](auto&, auto& o) { o["seed"] = 78; }},
        {"rules", [](auto&, auto& o) { o["rules"]["time"] = 900; }},
        {"match_id", [](auto&, auto& o) { o["matchId"] = "6"; }},
        {"match_id", [](auto&, auto& o) { o.erase("matchId"); }},
        {"game_version", [](auto&, auto& o) { o["game"] = "0.0.9"; }},
        {"not_a_tournament_log", [](auto&, auto& o) { o["dev"] = true; }},
        {"match_count", [](auto&, auto& o) { o["matches"] = 2; }},
        {"not_submitted", [](auto&, auto& o) { o["submitted"] = false; }},
        {"running_score_down", [](auto&, auto& o) { o["runningScoreWentDown"] = true; }},
        {"reported_score_down", [](auto& f, auto&) { f.runningScores = {100, 50, 1620}; }},
        {"reported_score_above", [](auto& f, auto&) { f.runningScores = {100, 2000}; }},
        {"end_reason", [](auto&, auto& o) { o["endReason"] = "abandoned"; }},
        {"faster_than_real_time", [](auto& f, auto&) { f.elapsedSeconds = 10; }},
        {"slower_than_real_time", [](auto& f, auto&) { f.elapsedSeconds = 80; }},
        {"no_match_length", [](auto&, auto& o) { o.erase("matchFrames"); }},
        {"reaction_too_fast", [](auto&, auto& o) { o["pointer"]["reaction"]["median"] = 33; }},
        {"reaction_too_regular", [](auto&, auto& o) { o["pointer"]["reaction"]["stdev"] = 0; }},
        {"press_too_short", [](auto&, auto& o) { o["pointer"]["press"]["median"] = 16; }},
        {"reaction_too_fast", [](auto&, auto& o) { o["pointer"]["reaction"]["p10"] = 133; }},
        {"press_too_regular", [](auto&, auto& o) { o["pointer"]["press"]["p10"] = o["pointer"]["press"]["max"] = 300; }},
        {"does_not_replay", [](auto&, auto& o) { o = json{{"error", "line 3: bad field"}}; }},
    };
    for (const auto& c : cases) {
        auto facts = HonestFacts();
        auto out = HonestOutput();
        c.change(facts, out);
        const auto v = FairPlay::Judge(facts, out, "", limits);
        ASSERT_FALSE(v.flags.empty()) << c.code;
        bool found = false;
        // The expected code has to be among the flags but need not be alone, as one change may
        // trip more than one check.
        for (const auto& f : v.flags) found = found || f["code"] == c.code;
        EXPECT_TRUE(found) << c.code << " not in " << v.flags.dump();
    }
    // The bot's own figures (a 120 s match) are a machine's; with the checks off they pass.
    auto bot = HonestOutput();
    // Two flags are expected: a reaction p10 of 133, and a press p10 equal to the maximum of 300.
    // Both appear singly in the cases above.
    bot["pointer"] = {{"reaction", {{"count", 226}, {"median", 667}, {"p10", 133}, {"stdev", 1107}}},
                      {"press", {{"count", 233}, {"median", 300}, {"p10", 300}, {"max", 300}, {"stdev", 26}}}};
    EXPECT_EQ(FairPlay::Judge(HonestFacts(), bot, "", limits).flags.size(), 2u);
    auto off = limits;
    off.humanChecks = false;
    EXPECT_TRUE(FairPlay::Judge(HonestFacts(), bot, "", off).flags.empty());
    // Too few presses to judge timing: no timing flag.
    auto out = HonestOutput();
    // With only three reactions counted, a median of 10 and no spread go unflagged, and the absent
    // p10 does no harm. The press figures stay honest.
    out["pointer"]["reaction"] = {{"count", 3}, {"median", 10}, {"stdev", 0}};
    EXPECT_TRUE(FairPlay::Judge(HonestFacts(), out, "", limits).flags.empty());
    // No answer at all.
    const auto none = FairPlay::Judge(HonestFacts(), nullptr, "the verifier ran past its time limit", limits);
    ASSERT_EQ(none.flags.size(), 1u);
    EXPECT_EQ(none.flags[0]["code"], "does_not_replay");
    // The score is left unset, so it cannot be mistaken for a replayed score of 0.
    EXPECT_FALSE(none.replayedScore);
}

}  // namespace
