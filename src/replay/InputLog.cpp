/*
 * Records a run's input as one JSON object per line and reads such a log back for a replay.
 * OpenForWriting or OpenInMemory puts down the header, RecordFrame and RecordMatchSeed add lines,
 * and Finish adds the end line, all through WriteLine. Load hands a file to Parse, which tries
 * ReadFrameLine on lines after the header, falls back to the JSON reader, and packs frames with
 * Store for FrameFor to unpack. PutEvent, ToJson, LineReader and FromJson all spell out the event
 * format, so a change to one must be carried to the others.
 */
#include "replay/InputLog.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/sdk/RulesFile.h"
#include "replay/BoundedLines.h"
#include "replay/GameVersion.h"
#include "replay/LogLimits.h"

#include "platform/core/Log.h"

namespace tess {

namespace {
const char* ActionName(InputAction a) {
    switch (a) {
        case InputAction::Down:
            return "down";
        case InputAction::Up:
            return "up";
        case InputAction::Move:
            return "move";
    }
    return "move";
}
std::optional<InputAction> ActionFrom(const std::string& s) {
    if (s == "down") return InputAction::Down;
    if (s == "up") return InputAction::Up;
    if (s == "move") return InputAction::Move;
    return std::nullopt;
}
}  // namespace

// Decides which preferences ReadHeader takes over and how it checks them: an i must be a whole
// number in the 32-bit range, an f a finite number. The list is built on the first call and lives
// until the program ends.
const std::vector<std::pair<std::string, char>>& InputLog::TrackedPreferences() {
    // i: int, f: float.
    static const std::vector<std::pair<std::string, char>> keys = {
        {"HighScore", 'i'},     {"IsFirstLaunch", 'i'}, {"ShouldShowTutorialOnStart", 'i'},
        {"IsSoundsMuted", 'i'}, {"IsMusicMuted", 'i'},  {"SoundVolume", 'f'},
        {"MusicVolume", 'f'}};
    return keys;
}

// Gives an event under the keys FromJson looks for. The gyro's four numbers have no names in the
// log, so their order x, y, z, w is part of the format.
nlohmann::json InputLog::ToJson(const InputEvent& e) {
    nlohmann::json j;
    switch (e.kind) {
        case InputEvent::Kind::Pointer:
            j = {{"k", "p"}, {"a", ActionName(e.action)}, {"x", e.position.x}, {"y", e.position.y}};
            break;
        case InputEvent::Kind::Touch:
            j = {{"k", "t"},
                 {"a", ActionName(e.action)},
                 {"id", e.fingerId},
                 {"x", e.position.x},
                 {"y", e.position.y}};
            break;
        case InputEvent::Kind::Key:
            j = {{"k", "k"}, {"a", ActionName(e.action)}, {"key", e.key}};
            break;
        case InputEvent::Kind::Gyro:
            j = {{"k", "g"}, {"q", {e.attitude.x, e.attitude.y, e.attitude.z, e.attitude.w}}};
            break;
    }
    return j;
}

bool InputLog::IsKeyName(const std::string& key) {
    if (key.empty() || key.size() > MaxKeyName) return false;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, count as large values; as
    // signed chars they would be negative and fail the control character test.
    for (unsigned char c : key)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool InputLog::IsMatchId(std::string_view id) {
    if (id.empty() || id.size() > MaxMatchId) return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// Checks a parsed event field by field and stops at the first that does not fit, with the reason
// in why unless that is null. Keys it does not know are ignored. LineReader::Event must not accept
// an event that this refuses, or the two readers would disagree about a log.
std::optional<InputEvent> InputLog::FromJson(const nlohmann::json& j, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<InputEvent> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (!j.is_object()) return fail("an input event must be an object");
    auto kind = j.find("k");
    if (kind == j.end() || !kind->is_string()) return fail("field \"k\" must be p, t, k or g");
    const std::string k = kind->get<std::string>();
    InputEvent e;
    auto action = [&]() -> std::optional<InputAction> {
        auto a = j.find("a");
        if (a == j.end() || !a->is_string()) return std::nullopt;
        return ActionFrom(a->get<std::string>());
    };
    // A coordinate a real screen could report: finite as a float and within MaxCoordinate.
    auto coordinate = [&](const char* key, float& out) {
        auto v = j.find(key);
        if (v == j.end() || !v->is_number()) return false;
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > MaxCoordinate) return false;
        out = static_cast<float>(d);
        return true;
    };
    if (k == "p" || k == "t") {
        auto a = action();
        if (!a) return fail("field \"a\" must be down, move or up");
        if (!coordinate("x", e.position.x)) return fail("field \"x\" must be a finite screen position");
        if (!coordinate("y", e.position.y)) return fail("field \"y\" must be a finite screen position");
        e.kind = k == "p" ? InputEvent::Kind::Pointer : InputEvent::Kind::Touch;
        e.action = *a;
        if (k == "t") {
            auto id = j.find("id");
            // Compared as 64 bits, so 2147483648 is refused instead of wrapping in the cast to
            // int. A number above INT64_MAX comes out of get as negative and fails the test for <
            // 0.
            if (id == j.end() || !id->is_number_integer() || id->get<int64_t>() < 0 ||
                id->get<int64_t>() > INT32_MAX)
                return fail("field \"id\" must be a finger number");
            e.fingerId = static_cast<int>(id->get<int64_t>());
        }
    } else if (k == "k") {
        auto a = action();
        if (!a || *a == InputAction::Move) return fail("field \"a\" must be down or up");
        auto key = j.find("key");
        if (key == j.end() || !key->is_string() || !IsKeyName(key->get<std::string>()))
            return fail("field \"key\" must be a key name");
        e.kind = InputEvent::Kind::Key;
        e.action = *a;
        e.key = key->get<std::string>();
    } else if (k == "g") {
        auto q = j.find("q");
        if (q == j.end() || !q->is_array() || q->size() != 4) return fail("field \"q\" must be four numbers");
        float v[4];
        for (size_t i = 0; i < 4; ++i) {
            const auto& n = (*q)[i];
            // Each part may be any finite number from -1000 to 1000; the four are not required to
            // have length one. LineReader::Event uses the same bound.
            if (!n.is_number() || !std::isfinite(n.get<double>()) || std::fabs(n.get<double>()) > 1e3)
                return fail("field \"q\" must be four numbers");
            v[i] = n.get<float>();
        }
        e.kind = InputEvent::Kind::Gyro;
        e.attitude = {v[0], v[1], v[2], v[3]};
    } else {
        return fail("field \"k\" must be p, t, k or g");
    }
    return e;
}

namespace {
// Builds the first line of a log. rules, devRules, game and matchId are left out when unset or
// false, so ReadHeader has to go on accepting a header without them.
nlohmann::json HeaderJson(const InputLog::Header& header) {
    nlohmann::json h = {{"tessaroo", "input-log"}, {"version", 1},      {"seed", header.seed},
                        {"dev", header.dev},       {"fps", header.fps}, {"prefs", header.prefs}};
    if (header.rules) h["rules"] = *header.rules;  // a flat object of strings, as the platform hands them
    if (header.devRules) h["devRules"] = true;
    if (header.game) h["game"] = *header.game;
    if (header.matchId) h["matchId"] = *header.matchId;
    return h;
}
}  // namespace

bool InputLog::Out() const {
    return inMemory_ || file_.is_open();
}

// The one way out for header, frame, seed and end lines. Memory wins over a file, and with neither
// open the line is dropped. The newline is added here, so line must not hold one. A failed file
// write is not reported at once: the stream keeps its error state until ReplaceHeader or Finish
// tests it.
void InputLog::WriteLine(const std::string& line) {
    if (inMemory_) {
        // Grown in large steps, never by a line: the recording of a frame costs no heap call until
        // the log reaches its capacity, and each growth doubles it.
        if (memory_.size() + line.size() + 1 > memory_.capacity())
            memory_.reserve(std::max(MemoryChunk, 2 * memory_.capacity()));
        memory_ += line;
        memory_ += '\n';
    } else if (file_.is_open()) {
        file_ << line << '\n';
    }
}

// Truncates whatever the file held. path_ is kept because ReplaceHeader reads the file back
// through it, and line_ gets its room now so that ordinary frame lines need no allocation later.
bool InputLog::OpenForWriting(const std::filesystem::path& file, const Header& header) {
    file_.open(file, std::ios::out | std::ios::trunc);
    if (!file_) {
        Log::Error("cannot write the input log " + file.string());
        return false;
    }
    header_ = header;
    path_ = file;
    line_.reserve(LineRoom);
    WriteLine(HeaderJson(header).dump());
    return true;
}

// Swaps the first line and leaves the rest of the log as recorded. In memory that is one replace
// up to the first newline. A file is read back whole, written with the new header under a name
// beside it and renamed over the old one, so a failure before the rename leaves the old log in
// place. header_ changes only once the swap has succeeded.
bool InputLog::ReplaceHeader(const Header& header) {
    const std::string line = HeaderJson(header).dump();
    if (inMemory_) {
        const size_t end = memory_.find('\n');
        memory_.replace(0, end, line);
        header_ = header;
        return true;
    }
    // A log that already lost a write stays as it is, so that its end still says so.
    if (!file_.is_open() || !file_.flush()) return false;
    std::string text;
    {
        std::ifstream in(path_, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) return false;
    }
    // end is the position of the newline itself, so substr(end) starts with it and the new header
    // is written without one. A text with no newline has no complete header line to replace.
    const size_t end = text.find('\n');
    if (end == std::string::npos) return false;
    std::filesystem::path fresh = path_;
    fresh += ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << line << text.substr(end);
        // Closed by hand before the test, because buffered bytes may fail only as they are
        // flushed, and the destructor would not report that.
        out.close();
        if (out.fail()) {
            std::error_code ec;
            std::filesystem::remove(fresh, ec);
            Log::Error("cannot rewrite the header of the input log " + path_.string());
            return false;
        }
    }
    // Closed before the rename: Windows usually refuses to replace an open file, and elsewhere the
    // stream would go on writing to the old file, which no longer has the name.
    file_.close();
    std::error_code ec;
    std::filesystem::rename(fresh, path_, ec);
    // Writing goes on at the end of whichever file now has the name.
    file_.open(path_, std::ios::out | std::ios::app);
    if (ec) {
        Log::Error("cannot rewrite the header of the input log " + path_.string() + ": " + ec.message());
        return false;
    }
    header_ = header;
    return file_.is_open();
}

// Starts a log kept in memory_, dropping the text of an earlier one. inMemory_ has to be set
// before WriteLine, which would otherwise look for an open file and lose the header.
void InputLog::OpenInMemory(const Header& header) {
    header_ = header;
    inMemory_ = true;
    memory_.clear();
    memory_.reserve(MemoryChunk);
    line_.reserve(LineRoom);
    WriteLine(HeaderJson(header).dump());
}

namespace {
// The frame lines are written by hand into a reused buffer (a frame of input costs no heap call), in
// exactly the form nlohmann::json's dump gives the same line: keys in sorted order, numbers as it
// writes them (a float widened to double, shortest round trip), strings escaped as it escapes them.
void PutNumber(std::string& out, int64_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

void PutNumber(std::string& out, float f) {
    const double d = f;
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    // Gives the shortest digits that read back as the same double, with .0 on whole values: 540
    // becomes 540.0. The float 0.1 widens to a nearby double and becomes 0.10000000149011612,
    // which narrows back to the same float. No terminator is written, hence the append by range.
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, end);
}

void PutString(std::string& out, const std::string& s) {
    // These are the characters dump copies unchanged, so such a string can be appended directly.
    // LineReader::PlainString accepts the same set.
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += s;
        out += '"';
    } else {
        out += nlohmann::json(s).dump();  // escapes and UTF-8 checks as every other line of the log
    }
}

// Writes the keys in sorted order. The lambdas hold the shared parts: action opens the object and
// position closes it, so a kind without a position must add its own brace. Finger 0 going down at
// 540, 549.3125 gives {"a":"down","id":0,"k":"t","x":540.0,"y":549.3125}.
void PutEvent(std::string& out, const InputEvent& e) {
    auto action = [&] {
        out += "{\"a\":\"";
        out += ActionName(e.action);
        out += '"';
    };
    auto position = [&] {
        out += ",\"x\":";
        PutNumber(out, e.position.x);
        out += ",\"y\":";
        PutNumber(out, e.position.y);
        out += '}';
    };
    switch (e.kind) {
        case InputEvent::Kind::Pointer:
            action();
            out += ",\"k\":\"p\"";
            position();
            break;
        case InputEvent::Kind::Touch:
            action();
            out += ",\"id\":";
            PutNumber(out, int64_t(e.fingerId));
            out += ",\"k\":\"t\"";
            position();
            break;
        case InputEvent::Kind::Key:
            action();
            out += ",\"k\":\"k\",\"key\":";
            PutString(out, e.key);
            out += '}';
            break;
        case InputEvent::Kind::Gyro:
            out += "{\"k\":\"g\",\"q\":[";
            PutNumber(out, e.attitude.x);
            out += ',';
            PutNumber(out, e.attitude.y);
            out += ',';
            PutNumber(out, e.attitude.z);
            out += ',';
            PutNumber(out, e.attitude.w);
            out += "]}";
            break;
    }
}
}  // namespace

// Appends nothing for a frame with neither events nor app changes. f closes every line, so app and
// e can each end with a comma. One pause in frame 12 gives {"app":"pause","f":12}; a pause and a
// resume give {"app":["pause","resume"],"f":12}.
void InputLog::AppendFrameLine(std::string& out, int64_t frame, const std::vector<InputEvent>& events,
                               const std::vector<bool>& app) {
    if (events.empty() && app.empty()) return;
    auto name = [](bool paused) { return paused ? "\"pause\"" : "\"resume\""; };
    out += '{';
    if (app.size() == 1) {
        out += "\"app\":";
        out += name(app.front());
        out += ',';
    } else if (!app.empty()) {
        out += "\"app\":[";
        for (size_t i = 0; i < app.size(); ++i) {
            if (i) out += ',';
            out += name(app[i]);
        }
        out += "],";
    }
    if (!events.empty()) {
        out += "\"e\":[";
        for (size_t i = 0; i < events.size(); ++i) {
            if (i) out += ',';
            PutEvent(out, events[i]);
        }
        out += "],";
    }
    out += "\"f\":";
    PutNumber(out, frame);
    out += '}';
}

// An idle frame gives an empty string, which Snapshot takes as no last line.
std::string InputLog::FrameLine(int64_t frame, const std::vector<InputEvent>& events,
                                const std::vector<bool>& app) {
    std::string line;
    AppendFrameLine(line, frame, events, app);
    return line;
}

void InputLog::RecordFrame(int64_t frame, const std::vector<InputEvent>& events,
                           const std::vector<bool>& app) {
    // Idle frames leave no line, so the frame numbers in a log have gaps. The test is needed here
    // as well as in AppendFrameLine, since an empty line_ would still go out as a blank line.
    if (!Out() || (events.empty() && app.empty())) return;
    line_.clear();
    AppendFrameLine(line_, frame, events, app);
    WriteLine(line_);
}

// The line has a seed and no f, which is how Parse tells it from a frame line. Without a number
// the match key must stay absent: Parse refuses a match below 1 and stores 0 for a missing one.
void InputLog::RecordMatchSeed(uint64_t seed, std::optional<int64_t> number) {
    if (!Out()) return;
    nlohmann::json line = {{"seed", seed}};
    if (number) line["match"] = *number;
    WriteLine(line.dump());
}

// Writes the end line and stops the recording; with no log open there is nothing to fail and the
// answer is true. The end line has to go out before inMemory_ is cleared, as WriteLine chooses its
// target by it. Snapshot gives an empty string from then on, so it must be called earlier.
bool InputLog::Finish(int64_t lastFrame) {
    if (!Out()) return true;
    WriteLine(EndLine(lastFrame));
    inMemory_ = false;
    if (!file_.is_open()) return true;
    // Buffered writes fail only as they reach the file: the last of them as it closes.
    file_.close();
    // close does not clear an error that an earlier write left on the stream, so this reports that
    // one too.
    return !file_.fail();
}

void InputLog::Flush() {
    if (file_.is_open()) file_.flush();
}

std::string InputLog::EndLine(int64_t lastFrame) {
    return nlohmann::json{{"end", lastFrame}}.dump();
}

// Copies the recording so far and completes it with an end line, without ending it, so frames can
// still be added afterwards. lastLine goes in before the end line and comes without its newline. A
// log not kept in memory gives an empty string.
std::string InputLog::Snapshot(int64_t lastFrame, const std::string& lastLine) const {
    if (!inMemory_) return {};
    std::string text = memory_;
    if (!lastLine.empty()) text += lastLine + "\n";
    return text + EndLine(lastFrame) + "\n";
}

namespace {

// Each check names the field it refuses; Load adds the file and the line.
struct Refusal {
    // The type is not derived from std::exception, so Parse can catch it apart from library
    // exceptions and word the two differently.
    std::string what;
};

Refusal TooManyEvents() {
    return Refusal{"more than " + std::to_string(LogLimits::MaxEventsPerFrame) +
                   " input events in one frame"};
}

// nlohmann::json stores a parsed whole number without a minus sign as unsigned. That case is
// compared as unsigned, since a value above INT64_MAX would turn negative in int64_t. 2147483647
// passes and 2147483648 does not.
bool IsInt(const nlohmann::json& v) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(INT32_MAX);
    const int64_t n = v.get<int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
}

// Reads a frame number or throws. Presence and type are tested before get, and the unsigned range
// before the conversion to int64_t, where a huge value would wrap. lowest is 0 for the end line
// and 1 for a frame line.
int64_t FrameNumber(const nlohmann::json& line, const char* key, int64_t lowest) {
    auto v = line.find(key);
    if (v == line.end() || !v->is_number_integer() ||
        (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)) || v->get<int64_t>() < lowest ||
        v->get<int64_t>() > LogLimits::MaxFrames)
        throw Refusal{"field \"" + std::string(key) + "\" must be a frame number from " +
                      std::to_string(lowest) + " to " + std::to_string(LogLimits::MaxFrames)};
    return v->get<int64_t>();
}

// Fills h from the first line and throws at the first field that does not fit, which leaves h half
// filled; Parse then drops the whole log. The tag, version, seed, dev and fps must be present, the
// rest may be missing, and keys it does not know are passed over.
void ReadHeader(const nlohmann::json& j, InputLog::Header& h) {
    auto tag = j.find("tessaroo");
    auto version = j.find("version");
    if (tag == j.end() || *tag != "input-log") throw Refusal{"not a Tessaroo input log"};
    if (version == j.end() || *version != 1) throw Refusal{"field \"version\" must be 1"};
    auto seed = j.find("seed");
    // Accepts 0 to 18446744073709551615 and refuses negatives, fractions and 5.0, so a seed is
    // read back without rounding.
    if (seed == j.end() || !seed->is_number_unsigned())
        throw Refusal{"bad header: field \"seed\" must be a whole number"};
    h.seed = seed->get<uint64_t>();
    auto dev = j.find("dev");
    if (dev == j.end() || !dev->is_boolean())
        throw Refusal{"bad header: field \"dev\" must be true or false"};
    h.dev = dev->get<bool>();
    auto fps = j.find("fps");
    if (fps == j.end() || !fps->is_number() || !(fps->get<double>() >= LogLimits::MinFps) ||
        !(fps->get<double>() <= LogLimits::MaxFps))
        throw Refusal{"bad header: field \"fps\" must be a number from 1 to 1000"};
    h.fps = fps->get<double>();
    if (auto rules = j.find("rules"); rules != j.end()) {
        if (!rules->is_object()) throw Refusal{"bad header: field \"rules\" must be an object"};
        // The same reading a rules file gets, so the replay plays what the recorded run played.
        h.rules = RulesFile::FromJson(*rules, "of the input log");
    }
    if (auto devRules = j.find("devRules"); devRules != j.end()) {
        if (!devRules->is_boolean()) throw Refusal{"bad header: field \"devRules\" must be true or false"};
        h.devRules = devRules->get<bool>();
    }
    if (auto game = j.find("game"); game != j.end()) {
        if (!game->is_string() || !GameVersion::IsVersion(game->get<std::string>()))
            throw Refusal{"bad header: field \"game\" must be a version such as \"0.1.0\""};
        h.game = game->get<std::string>();
    }
    if (auto matchId = j.find("matchId"); matchId != j.end()) {
        if (!matchId->is_string() || !InputLog::IsMatchId(matchId->get<std::string>()))
            throw Refusal{"bad header: field \"matchId\" must be 1 to 64 of A-Z, a-z, 0-9, _ and -"};
        // A development run is no tournament match: no live run writes both.
        if (h.dev)
            throw Refusal{"bad header: field \"matchId\" names a tournament match, not a development run"};
        h.matchId = matchId->get<std::string>();
    }
    if (auto prefs = j.find("prefs"); prefs != j.end()) {
        if (!prefs->is_object()) throw Refusal{"bad header: field \"prefs\" must be an object"};
        // Runs over the tracked names and not over the object in the file, so an unknown
        // preference is ignored and a missing one is not set in h.prefs.
        for (const auto& [key, type] : InputLog::TrackedPreferences()) {
            auto v = prefs->find(key);
            if (v == prefs->end()) continue;
            const bool ok = type == 'i' ? IsInt(*v) : v->is_number() && std::isfinite(v->get<double>());
            if (!ok)
                throw Refusal{"bad header: field \"prefs." + key + "\" must be " +
                              (type == 'i' ? "a whole number" : "a number")};
            h.prefs[key] = *v;
        }
    }
}

}  // namespace

namespace {

// Powers of ten exact as doubles.
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A cursor over one frame line for ReadFrameLine: every read either matches exactly or fails, and a
// failure sends the whole line to the general reader.
struct LineReader {
    // The next character to read; end is one past the last. Lit, Number, Count and PlainString
    // move p only when the whole read succeeds, so after a failed Lit another can be tried from
    // the same place. Event and Coordinate can fail with p already moved, which does not matter
    // because the line is then given up.
    const char* p;
    const char* end;

    static bool HasExponent(const char* from, const char* to) {
        for (const char* c = from; c < to; ++c)
            if (*c == 'e' || *c == 'E') return true;
        return false;
    }

    // Literals only: their length is known here, so the comparison is a few loads, not a call.
    template <size_t N>
    bool Lit(const char (&s)[N]) {
        constexpr size_t n = N - 1;
        if (size_t(end - p) < n || std::memcmp(p, s, n) != 0) return false;
        p += n;
        return true;
    }
    bool Peek(char c) const { return p < end && *p == c; }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // A JSON number token as nlohmann reads it, and what it reads it as: a whole number when it has
    // neither fraction nor exponent (so "-0" is 0, not -0.0), otherwise the correctly rounded double
    // (as strtod gives). Anything out of range goes to the general reader.
    bool Number(double& out) {
        const char* start = p;
        const char* q = p;
        if (q < end && *q == '-') ++q;
        if (q >= end || !Digit(*q)) return false;
        // A leading zero stands alone in JSON: 012 is read as 0, and the caller's next Lit then
        // fails on the 1.
        if (*q == '0')
            ++q;
        else
            while (q < end && Digit(*q)) ++q;
        bool whole = true;
        if (q < end && *q == '.') {
            ++q;
            if (q >= end || !Digit(*q)) return false;
            while (q < end && Digit(*q)) ++q;
            whole = false;
        }
        if (q < end && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q < end && (*q == '+' || *q == '-')) ++q;
            if (q >= end || !Digit(*q)) return false;
            while (q < end && Digit(*q)) ++q;
            whole = false;
        }
        // The log's own numbers are short ("540.0", "549.3125"): up to 15 digits and no exponent, the
        // digits make an exact whole number m and the value is m / 10^k, both exact doubles, so the one
        // division is correctly rounded, the very double from_chars gives. Longer ones go to from_chars.
        const bool negative = *start == '-';
        const char* digits = start + (negative ? 1 : 0);
        // 16 characters leave room for 15 digits and a point; a bare 16-digit number gets in here
        // but is stopped by count <= 15 below. For 549.3125 the loop gives m = 5493125 and
        // fraction = 4, and 5493125 / 10000 is 549.3125.
        if (q - digits <= 16 && !HasExponent(digits, q)) {
            int64_t m = 0;
            int fraction = -1;  // digits after the point, once it is seen
            int count = 0;
            for (const char* c = digits; c < q; ++c) {
                if (*c == '.') {
                    fraction = 0;
                    continue;
                }
                m = m * 10 + (*c - '0');
                ++count;
                if (fraction >= 0) ++fraction;
            }
            if (count <= 15) {
                if (whole) {
                    // Negated as an integer, so -0 becomes 0. The branch below negates the double
                    // and keeps the sign of -0.0.
                    out = static_cast<double>(negative ? -m : m);
                } else {
                    const double v = static_cast<double>(m) / Pow10[fraction];
                    out = negative ? -v : v;
                }
                p = q;
                return true;
            }
        }
        if (whole) {
            int64_t n = 0;
            const auto r = std::from_chars(start, q, n);
            if (r.ec != std::errc() || r.ptr != q) return false;
            out = static_cast<double>(n);
        } else {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
            const auto r = std::from_chars(start, q, out, std::chars_format::general);
            if (r.ec != std::errc() || r.ptr != q) return false;
#else
            // No floating-point from_chars in this standard library (the browser build's): the token
            // is read by the JSON reader itself, so the value cannot differ.
            const auto j = nlohmann::json::parse(std::string_view(start, size_t(q - start)), nullptr, false);
            if (!j.is_number_float()) return false;  // out of range: the general reader says so
            out = j.get<double>();
#endif
        }
        p = q;
        return true;
    }
    // A whole number without sign or leading zero, at most max.
    bool Count(int64_t max, int64_t& out) {
        const char* q = p;
        if (q >= end || !Digit(*q) || (*q == '0' && q + 1 < end && Digit(q[1]))) return false;
        int64_t n = 0;  // at most 12 digits: no overflow
        while (q < end && Digit(*q) && q - p < 12) n = n * 10 + (*q++ - '0');
        // The number must end here: a thirteenth digit is refused, and so is a point or exponent,
        // as in 12.5, where the loop stopped after 12.
        if (q < end && (Digit(*q) || *q == '.' || *q == 'e' || *q == 'E')) return false;
        if (n > max) return false;
        out = n;
        p = q;
        return true;
    }
    bool Action(InputAction& a) {
        if (Lit("\"move\""))
            a = InputAction::Move;
        else if (Lit("\"down\""))
            a = InputAction::Down;
        else if (Lit("\"up\""))
            a = InputAction::Up;
        else
            return false;
        return true;
    }
    // The same range FromJson allows.
    bool Coordinate(float& out) {
        double d;
        if (!Number(d) || !std::isfinite(d) || std::fabs(d) > InputLog::MaxCoordinate) return false;
        out = static_cast<float>(d);
        return true;
    }
    // A plain printable ASCII string; escapes and other bytes go to the general reader.
    bool PlainString(std::string& out) {
        if (!Lit("\"")) return false;
        const char* q = p;
        while (q < end && *q != '"') {
            const auto u = static_cast<unsigned char>(*q);
            if (u < 0x20 || u >= 0x7f || u == '\\') return false;
            ++q;
        }
        if (q >= end) return false;
        out.assign(p, q);
        p = q + 1;
        return true;
    }
    // Accepts the layouts PutEvent writes, with the same key order and no spaces. A gyro event
    // starts with k and is tried first; the others start with the action and are told apart by the
    // text after it.
    bool Event(InputEvent& e) {
        if (Lit("{\"k\":\"g\",\"q\":[")) {
            float v[4];
            for (int i = 0; i < 4; ++i) {
                double d;
                if ((i && !Lit(",")) || !Number(d) || !std::isfinite(d) || std::fabs(d) > 1e3) return false;
                v[i] = static_cast<float>(d);
            }
            if (!Lit("]}")) return false;
            e.kind = InputEvent::Kind::Gyro;
            e.attitude = {v[0], v[1], v[2], v[3]};
            return true;
        }
        if (!Lit("{\"a\":") || !Action(e.action)) return false;
        if (Lit(",\"k\":\"p\"")) {
            e.kind = InputEvent::Kind::Pointer;
        } else if (Lit(",\"id\":")) {
            int64_t id;
            if (!Count(INT32_MAX, id) || !Lit(",\"k\":\"t\"")) return false;
            e.kind = InputEvent::Kind::Touch;
            e.fingerId = static_cast<int>(id);
        } else if (Lit(",\"k\":\"k\",\"key\":")) {
            // A key event closes its own object and returns, while pointer and touch go on to the
            // shared x and y below. The tests for move and for the name are those of FromJson.
            if (e.action == InputAction::Move || !PlainString(e.key) || !InputLog::IsKeyName(e.key) ||
                !Lit("}"))
                return false;
            e.kind = InputEvent::Kind::Key;
            return true;
        } else {
            return false;
        }
        return Lit(",\"x\":") && Coordinate(e.position.x) && Lit(",\"y\":") && Coordinate(e.position.y) &&
               Lit("}");
    }
    bool App(std::vector<bool>& app) {
        if (Lit("\"pause\""))
            app.push_back(true);
        else if (Lit("\"resume\""))
            app.push_back(false);
        else
            return false;
        return true;
    }
};

}  // namespace

// Reads a line in the form AppendFrameLine writes. False means that the line needs the JSON
// reader, not that it is bad: Parse hands it on and lets that reader decide. out may be half
// filled then, and the next call clears it.
bool InputLog::ReadFrameLine(std::string_view line, Frame& out) {
    LineReader r{line.data(), line.data() + line.size()};
    out.events.clear();
    out.app.clear();
    if (!r.Lit("{")) return false;
    if (r.Lit("\"app\":")) {
        if (r.Lit("[")) {
            do {
                if (out.app.size() == 64 || !r.App(out.app)) return false;
            } while (r.Lit(","));
            if (!r.Lit("]")) return false;
        } else if (!r.App(out.app)) {
            return false;
        }
        if (!r.Lit(",")) return false;
    }
    if (r.Lit("\"e\":[")) {
        do {
            // A fresh event for each entry, so the fields its kind does not set keep their
            // defaults.
            InputEvent& e = out.events.emplace_back();
            if (!r.Event(e)) return false;
        } while (r.Lit(","));
        if (!r.Lit("],")) return false;
    }
    // f must be the last key, with nothing after the closing brace. A '\r' at the end of the line
    // fails here and goes to the JSON reader, which skips it as white space.
    return r.Lit("\"f\":") && r.Count(LogLimits::MaxFrames, out.frame) && out.frame >= 1 && r.Lit("}") &&
           r.p == r.end;
}

std::optional<InputLog> InputLog::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the input log " + file.string();
        return std::nullopt;
    }
    return Parse(in, file.string(), error);
}

// Reads the whole log or gives nothing: the first bad line ends it with an error of the form
// name:line: reason. With fast false every line goes through the JSON reader. Both routes apply
// the same limits and end in Store, and they must give the same log for the same text.
std::optional<InputLog> InputLog::Parse(std::istream& in, const std::string& name, std::string& error,
                                        bool fast) {
    InputLog log;
    std::string line;
    int64_t number = 0;
    bool sawHeader = false, sawEnd = false;
    std::vector<std::string> held;  // keys down without their key-up yet
    auto trackHeld = [&held](const InputEvent& e) {
        if (e.kind != InputEvent::Kind::Key) return;
        // A repeated down of a held key is not counted twice, and an up without a down is ignored.
        // held is searched in full for each key event, so MaxHeldKeys also bounds that work.
        auto it = std::find(held.begin(), held.end(), e.key);
        if (e.action == InputAction::Up && it != held.end())
            held.erase(it);
        else if (e.action == InputAction::Down && it == held.end())
            held.push_back(e.key);
        if (held.size() > MaxHeldKeys)
            throw Refusal{"more than " + std::to_string(MaxHeldKeys) + " keys held at once"};
    };
    Frame frame;  // the fast reader's line, reused
    try {
        for (;;) {
            const BoundedLines::Result read = BoundedLines::Next(in, line, LogLimits::MaxLineBytes);
            if (read == BoundedLines::Result::End) break;
            // Counted before any test, blank lines included, so an error names the line's real
            // place in the file.
            ++number;
            if (read == BoundedLines::Result::TooLong)
                throw Refusal{"line longer than " + std::to_string(LogLimits::MaxLineBytes) + " bytes"};
            if (line.empty()) continue;
            // Nearly every line is a frame in the writer's own form: read it directly. The checks left
            // are those that span lines, in the order the general reader makes them.
            if (fast && sawHeader && ReadFrameLine(line, frame)) {
                // Numbers must rise strictly, so a repeated frame is refused too; the search in
                // FrameFor relies on this order.
                if (!log.frames_.empty() && frame.frame <= log.frames_.back().frame)
                    throw Refusal{"frames out of order"};
                if (frame.events.size() > LogLimits::MaxEventsPerFrame) throw TooManyEvents();
                for (const InputEvent& e : frame.events) trackHeld(e);
                log.Store(frame);
                continue;
            }
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.is_object()) throw Refusal{"not a JSON object"};
            if (!sawHeader) {
                ReadHeader(j, log.header_);
                sawHeader = true;
                continue;
            }
            // Tested before the other keys and stops the loop, so a line with both end and f
            // counts as the end, and nothing after it is read.
            if (j.contains("end")) {
                log.lastFrame_ = FrameNumber(j, "end", 0);
                sawEnd = true;
                break;
            }
            if (j.contains("seed") && !j.contains("f")) {
                auto seed = j.find("seed");
                if (!seed->is_number_unsigned())
                    throw Refusal{"bad match seed: field \"seed\" must be a whole number"};
                // 0 stands for a seed line without a number and cannot be mistaken for a given
                // one, because those start at 1. Both vectors grow together, so entry i of one
                // belongs to entry i of the other.
                int64_t matchNumber = 0;
                if (auto n = j.find("match"); n != j.end()) {
                    if (!IsInt(*n) || n->get<int64_t>() < 1 || n->get<int64_t>() > MaxMatchNumber)
                        throw Refusal{"bad match seed: field \"match\" must be a whole number from 1 to " +
                                      std::to_string(MaxMatchNumber)};
                    matchNumber = n->get<int64_t>();
                }
                log.matchSeeds_.push_back(seed->get<uint64_t>());
                log.matchNumbers_.push_back(matchNumber);
                continue;
            }
            if (!j.contains("f")) throw Refusal{"frame line without \"f\""};
            // A Frame of its own, as the reused one may hold the remains of a failed fast read.
            Frame f;
            f.frame = FrameNumber(j, "f", 1);
            if (!log.frames_.empty() && f.frame <= log.frames_.back().frame)
                throw Refusal{"frames out of order"};
            if (auto events = j.find("e"); events != j.end()) {
                if (!events->is_array()) throw Refusal{"field \"e\" must be a list"};
                if (events->size() > LogLimits::MaxEventsPerFrame) throw TooManyEvents();
                for (size_t i = 0; i < events->size(); ++i) {
                    std::string why;
                    auto e = FromJson((*events)[i], &why);
                    if (!e) throw Refusal{"bad input event " + std::to_string(i + 1) + ": " + why};
                    trackHeld(*e);
                    f.events.push_back(std::move(*e));
                }
            }
            if (auto app = j.find("app"); app != j.end()) {
                auto read = [&](const nlohmann::json& v) {
                    if (v != "pause" && v != "resume") throw Refusal{"bad \"app\": must be pause or resume"};
                    f.app.push_back(v == "pause");
                };
                // A single change may stand without a list, the form AppendFrameLine writes for
                // one.
                if (app->is_array()) {
                    if (app->size() > 64) throw Refusal{"bad \"app\": too many changes in one frame"};
                    for (const auto& v : *app) read(v);
                } else {
                    read(*app);
                }
            }
            log.Store(f);
        }
    } catch (const Refusal& r) {
        error = name + ":" + std::to_string(number) + ": " + r.what;
        return std::nullopt;
    } catch (const std::exception& e) {
        // Every field is checked above; this is the last line of defence against a surprise.
        error = name + ":" + std::to_string(number) + ": unreadable line (" + e.what() + ")";
        return std::nullopt;
    }
    if (!sawHeader) {
        error = name + ": empty input log";
        return std::nullopt;
    }
    // Without an end line, the last stored frame counts as the end of the run. Idle frames after
    // it left no line and so are not included.
    if (!sawEnd) log.lastFrame_ = log.frames_.empty() ? 0 : log.frames_.back().frame;
    return log;
}

// Packs a frame into flat arrays shared by the whole log. The frame's entry is pushed first
// because it notes the sizes of events_ and app_ before its own items go in; its range ends where
// the next entry starts. If frame 3 brings two events and frame 7 one, their firstEvent values are
// 0 and 2.
void InputLog::Store(const Frame& f) {
    frames_.push_back({static_cast<int32_t>(f.frame), static_cast<uint32_t>(events_.size()),
                       static_cast<uint32_t>(app_.size())});
    for (const InputEvent& e : f.events) {
        StoredEvent s{e.kind, e.action, 0, e.position.x, e.position.y};
        switch (e.kind) {
            case InputEvent::Kind::Pointer:
                break;
            case InputEvent::Kind::Touch:
                s.data = e.fingerId;
                break;
            case InputEvent::Kind::Key:
                // The index is taken before the push, so it is that of the name about to be added.
                // The gyro case does the same with attitudes_.
                s.data = static_cast<int32_t>(keys_.size());
                keys_.push_back(e.key);
                break;
            case InputEvent::Kind::Gyro:
                s.data = static_cast<int32_t>(attitudes_.size());
                attitudes_.push_back(e.attitude);
                s.x = s.y = 0;
                break;
        }
        events_.push_back(s);
    }
    app_.insert(app_.end(), f.app.begin(), f.app.end());
}

// Unpacks one frame's events, or gives null when the log has no line for it. The result points to
// unpacked_, which the next successful call overwrites, so a caller must finish with it or copy it
// first. Frames may be asked for in any order; rising order just spares the search.
const InputLog::Frame* InputLog::FrameFor(int64_t frame) const {
    // A replay asks for every frame in turn: the stored frame after the last one found (or the one at
    // the cursor, for the frames between) answers without a search.
    auto it = frames_.end();
    if (nextStored_ < frames_.size() && frames_[nextStored_].frame >= frame &&
        (nextStored_ == 0 || frames_[nextStored_ - 1].frame < frame))
        it = frames_.begin() + static_cast<std::ptrdiff_t>(nextStored_);
    else
        it = std::lower_bound(frames_.begin(), frames_.end(), frame,
                              [](const StoredFrame& f, int64_t n) { return f.frame < n; });
    // Kept even when the frame is not stored. With frames 3 and 7 stored, finding 3 leaves the
    // cursor at 1; asking for 4 keeps it there and gives null, and 7 is then found without a
    // search.
    nextStored_ = static_cast<size_t>(it - frames_.begin());
    if (it == frames_.end() || it->frame != frame) return nullptr;
    ++nextStored_;
    // An entry holds where its items start; they end at the start of the next entry, or at the end
    // of the array for the last one.
    const bool last = it + 1 == frames_.end();
    const size_t eventsEnd = last ? events_.size() : it[1].firstEvent;
    const size_t appEnd = last ? app_.size() : it[1].firstApp;
    unpacked_.frame = it->frame;
    // Slots are reused from the frame unpacked before, so the loop sets every field for every
    // kind, with 0, an empty name or a default Quat where the kind has none.
    unpacked_.events.resize(eventsEnd - it->firstEvent);
    for (size_t i = it->firstEvent; i < eventsEnd; ++i) {
        const StoredEvent& s = events_[i];
        InputEvent& e = unpacked_.events[i - it->firstEvent];
        e.kind = s.kind;
        e.action = s.action;
        e.fingerId = s.kind == InputEvent::Kind::Touch ? s.data : 0;
        e.position = {s.x, s.y};
        if (s.kind == InputEvent::Kind::Key)
            e.key = keys_[size_t(s.data)];
        else
            e.key.clear();
        e.attitude = s.kind == InputEvent::Kind::Gyro ? attitudes_[size_t(s.data)] : Quat{};
    }
    unpacked_.app.assign(app_.begin() + static_cast<std::ptrdiff_t>(it->firstApp),
                         app_.begin() + static_cast<std::ptrdiff_t>(appEnd));
    return &unpacked_;
}

}  // namespace tess
