#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

enum class LogLevel { Info, Warning, Error };

// The game's log. Lines go to standard error unless a sink is installed (tests capture them).
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink; returns the previous one so it can be restored.
    static Sink SetSink(Sink sink);
    // Info lines are dropped unless verbose (headless runs keep standard error quiet by default).
    static void SetVerbose(bool verbose);
    static bool Verbose();
};

// Collects every log line while it lives; restores the previous sink on destruction.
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
    bool previousVerbose_;
};

}  // namespace tess
