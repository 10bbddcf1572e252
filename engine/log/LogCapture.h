#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/log/LogLevel.h"

namespace eng {

struct LogLine {
    LogLevel level;
    std::string text;

    bool operator==(const LogLine&) const = default;
};

// Records every log line, in order, for as long as it lives (meant for tests).
// Captures nest: all live captures see each line. While any capture is alive
// nothing is echoed to stderr, which keeps test output clean. Not copyable:
// the log holds on to its address.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts() const;

    // contains/count match a part of a line's text, so a test can look for the
    // interesting bit without restating the whole message; compare lines() or
    // texts() for exact texts.
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    int count(std::string_view text) const;

    void clear();

    static bool anyActive();

private:
    friend class Log;
    // Hands the line to every live capture; false when there is none.
    static bool deliver(LogLevel level, std::string_view text);

    std::vector<LogLine> lines_;
};

}  // namespace eng
