/*
 * Sends each line to the optional file first, then to the live captures, and to stderr only when
 * no capture took it. Settings and the file live in one shared sink: the echo settings are atomics
 * read without a lock, while the file, its minimum and its stamp are changed and used under the
 * mutex. File and echo have separate minimum levels.
 */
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
    std::atomic<bool> fileOpen{false};  // lets lines pass without the lock when there is no file
    std::FILE* file = nullptr;          // guarded by mutex, as are the two below
    LogLevel fileMinimum = LogLevel::Info;
    std::function<std::string()> fileStamp;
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

void writeFile(Sink& s, LogLevel level, std::string_view text) {
    // A cheap early exit only; the file is tested again under the lock because closeFile() may run
    // in between.
    if (!s.fileOpen) {
        return;
    }
    std::lock_guard lock(s.mutex);
    if (!s.file || level < s.fileMinimum) {
        return;
    }
    // The stamp runs with the mutex held, so it must not log or call the file functions itself:
    // the mutex is not recursive.
    std::string line = s.fileStamp ? s.fileStamp() : std::string();
    line += prefix(level);
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), s.file);
    // Warnings and errors are flushed at once; lower levels may sit in the stdio buffer until a
    // later flush or close.
    if (level >= LogLevel::Warning) {
        std::fflush(s.file);
    }
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    Sink& s = sink();
    writeFile(s, level, text);
    if (LogCapture::deliver(level, text)) {
        return;
    }
    if (!s.echoEnabled || static_cast<int>(level) < s.echoMinimum) {
        return;
    }
    std::string line;
    // The longest prefix has 8 characters and the newline adds 1, so 10 spare covers both.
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

bool Log::openFile(const std::string& path, LogLevel minimum, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write log file " + path;
        return false;
    }
    // The new file is open by now, so a failed open keeps the old log running. closeFile() locks
    // the mutex itself and must come before the lock below.
    closeFile();
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    s.file = f;
    s.fileMinimum = minimum;
    s.fileOpen = true;
    return true;
}

void Log::closeFile() {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
    }
    s.file = nullptr;
    s.fileOpen = false;
}

void Log::setFileStamp(std::function<std::string()> stamp) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    s.fileStamp = std::move(stamp);
}

// An unknown name leaves out untouched.
bool logLevelFromName(std::string_view name, LogLevel& out) {
    if (name == "debug") out = LogLevel::Debug;
    else if (name == "info") out = LogLevel::Info;
    else if (name == "warning" || name == "warn") out = LogLevel::Warning;
    else if (name == "error") out = LogLevel::Error;
    else return false;
    return true;
}

}  // namespace eng
