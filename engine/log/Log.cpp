#include "engine/log/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace eng {

namespace {

struct Sink {
    std::mutex mutex;
    std::atomic<int> echoMinimum{static_cast<int>(LogLevel::Warning)};
    std::atomic<bool> echoEnabled{true};
};

// Never destroyed: stores save from static destructors at exit and may still log.
Sink& sink() {
    static Sink* const instance = new Sink;
    return *instance;
}

std::string_view prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "[debug] ";
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warn] ";
        case LogLevel::Error: return "[error] ";
    }
    return "[?] ";
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    if (LogCapture::deliver(level, text)) {
        return;
    }
    Sink& s = sink();
    if (!s.echoEnabled || static_cast<int>(level) < s.echoMinimum) {
        return;
    }
    std::string line;
    line.reserve(text.size() + 10);
    line += prefix(level);
    line += text;
    line += '\n';
    std::lock_guard lock(s.mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Log::debug(std::string_view text) { write(LogLevel::Debug, text); }
void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::setEcho(LogLevel minimum) { sink().echoMinimum = static_cast<int>(minimum); }
void Log::setEchoEnabled(bool enabled) { sink().echoEnabled = enabled; }
LogLevel Log::echoMinimum() { return static_cast<LogLevel>(sink().echoMinimum.load()); }
bool Log::echoEnabled() { return sink().echoEnabled; }

}  // namespace eng
