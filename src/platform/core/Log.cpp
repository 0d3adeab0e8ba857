/*
 * Filters log lines by one process-wide level, then hands them to the installed sink or, without
 * one, to standard error. A capture borrows both settings for its lifetime by swapping in its own
 * sink.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace tess {

namespace {
// Built on first use, so logging during another file's static initialisation still finds a
// constructed sink.
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
LogLevel& Lowest() {
    static LogLevel lowest = LogLevel::Info;
    return lowest;
}
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    if (level < Lowest()) return;
    if (auto& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    // The precision bounds the read, since a string_view need not end in a null.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetLevel(LogLevel lowest) { Lowest() = lowest; }
LogLevel Log::Level() { return Lowest(); }

LogCapture::LogCapture() : previousLevel_(Log::Level()) {
    Log::SetLevel(LogLevel::Debug);
    // The sink holds this object's address, so nested captures must end in reverse order, or a
    // dead one's sink is reinstalled.
    previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
    Log::SetLevel(previousLevel_);
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::ContainsError(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace tess
