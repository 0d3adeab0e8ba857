#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// In rising order: a level shows its own lines and those above it.
enum class LogLevel { Debug, Info, Warning, Error };

// The game's log. Lines go to standard error unless a sink is installed (tests capture them).
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    // Lines only a developer chasing one behaviour wants (one per drag movement, ...).
    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink; returns the previous one so it can be restored.
    static Sink SetSink(Sink sink);
    // Lines below `lowest` are dropped (the game keeps standard error to warnings and errors unless asked).
    static void SetLevel(LogLevel lowest);
    static LogLevel Level();
    // True when lines of `level` are written: a caller can skip building a line nobody reads.
    static bool Enabled(LogLevel level) { return level >= Level(); }
    // Info lines too, or from warnings on.
    static void SetVerbose(bool verbose) { SetLevel(verbose ? LogLevel::Info : LogLevel::Warning); }
    static bool Verbose() { return Enabled(LogLevel::Info); }
};

// Collects every log line while it lives, debug lines included; restores the previous sink and level on
// destruction.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    bool ContainsError(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Log::Sink previous_;
    LogLevel previousLevel_;
};

}  // namespace tess
