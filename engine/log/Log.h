#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/log/LogCapture.h"
#include "engine/log/LogLevel.h"

namespace eng {

// The one process-wide log. Texts are passed through byte for byte (the game
// logs exact strings, some of them Chinese UTF-8). Lines go to every live
// LogCapture; when none is alive they are echoed to stderr with a level
// prefix ("[warn] ", "[error] ", ...) if their level reaches the echo
// minimum, which starts at Warning. A mutex guards the sink; everything
// logs from the main thread anyway.
class Log {
public:
    static void write(LogLevel level, std::string_view text);
    static void debug(std::string_view text);
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);

    // Lowest level echoed to stderr (the headless runner widens it to Info or Debug).
    static void setEcho(LogLevel minimum);
    // Turns the stderr echo off entirely, errors included, or back on.
    static void setEchoEnabled(bool enabled);
    static LogLevel echoMinimum();
    static bool echoEnabled();

    // Also writes every line at or above `minimum` to a file (the front ends' --log), with
    // or without live captures and whatever the echo does; false with `error` set when the
    // file cannot be written. Each line is "<stamp>[level] text".
    static bool openFile(const std::string& path, LogLevel minimum, std::string& error);
    static void closeFile();
    // What stands at the start of each file line (the runner puts the frame there).
    static void setFileStamp(std::function<std::string()> stamp);
};

// "debug", "info", "warning" (or "warn") and "error"; false for anything else.
bool logLevelFromName(std::string_view name, LogLevel& out);

}  // namespace eng
