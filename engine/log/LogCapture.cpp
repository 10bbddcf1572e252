/*
 * Keeps a list of live captures and copies each log line into all of them. Constructor and
 * destructor add and remove the capture's address, and the registry's one mutex guards that list
 * as well as the lines of every capture. Log::write() uses the result of deliver() to decide
 * whether to echo.
 */
#include "engine/log/LogCapture.h"

#include <algorithm>
#include <mutex>

namespace eng {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
};

// Never destroyed, like the log sink, so late logging at exit stays safe.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

}  // namespace

LogCapture::LogCapture() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.captures.push_back(this);
}

LogCapture::~LogCapture() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.captures.erase(std::remove(r.captures.begin(), r.captures.end(), this), r.captures.end());
}

bool LogCapture::deliver(LogLevel level, std::string_view text) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (LogCapture* capture : r.captures) {
        capture->lines_.push_back(LogLine{level, std::string(text)});
    }
    return !r.captures.empty();
}

bool LogCapture::anyActive() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return !r.captures.empty();
}

std::vector<LogLine> LogCapture::lines() const {
    // The caller gets a copy made under the lock, so later lines do not disturb it.
    std::lock_guard lock(registry().mutex);
    return lines_;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(registry().mutex);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const LogLine& line : lines_) {
        out.push_back(line.text);
    }
    return out;
}

// No lock here: count() takes the same mutex, which must not be locked twice by one thread.
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(registry().mutex);
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text.find(text) != std::string::npos;
    });
}

int LogCapture::count(std::string_view text) const {
    std::lock_guard lock(registry().mutex);
    // Counts lines, not occurrences: "a a" holds "a" twice but adds 1. An empty text matches every
    // line.
    return static_cast<int>(std::count_if(
        lines_.begin(), lines_.end(), [&](const LogLine& line) { return line.text.find(text) != std::string::npos; }));
}

void LogCapture::clear() {
    std::lock_guard lock(registry().mutex);
    lines_.clear();
}

}  // namespace eng
