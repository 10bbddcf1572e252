#pragma once
// The command line of the game's programs: the options both front ends read (content and
// data folders, start scene, seed, frame time, preferences, coins, store channel, advert
// length) with one help text each, to which a front end adds its own. Every value is checked
// the same way in every program, so the same bad value gets the same message: numbers must be
// whole (no trailing text) and in their range, a value that is missing or looks like an option
// is refused, unknown options and stray arguments are refused. The help is made from the
// options themselves: a usage line, a paragraph, the shared section, the program's section.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/LogLevel.h"

namespace prowl::cli {

// Below this a frame advances the game so little that a run never gets anywhere.
inline constexpr float kMinFrameTime = 1e-4f;
inline constexpr float kMaxFrameTime = 1.f;

// What the shared options fill. A front end's own option record derives from it and sets its
// own defaults where they differ (the desktop's seed, frame time, advert length and content).
struct SharedOptions {
    bool headless = false;  // the runner rather than a window (./play reads it)
    std::string content;    // content folder; empty: the program's own
    std::string dataDir;    // empty: the program's own default
    std::string start;      // scene name; empty: the first of the build list
    uint64_t seed = 1;
    float dt = 1.f / 60.f;  // fixed frame time; 0 where a program may run on the real clock
    std::vector<std::pair<std::string, std::string>> prefs;  // KEY=VALUE in the order given
    std::optional<int> coins;
    std::string channel = "Other";
    float videoSeconds = 2.f;               // until a rewarded video pays
    std::string log;                        // the game's log also goes to this file
    std::optional<eng::LogLevel> logLevel;  // the file's minimum; the console's without a file
    std::string hostLog;                    // every host call and answer as JSON lines
    bool resume = false;                    // carry on the unfinished level of the data folder's journal
};

// Accepted values of a number: from `low` to `high`; `lowExcluded` makes it "more than low".
template <class T>
struct Range {
    T low = std::numeric_limits<T>::lowest();
    T high = std::numeric_limits<T>::max();
    bool lowExcluded = false;
};

class CommandLine {
public:
    // `program` names the usage line; `about` is the paragraph under it. The shared options
    // are bound to `shared` and listed first.
    CommandLine(std::string program, std::string about, SharedOptions& shared);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // The program's own options, listed under "Options of <program>:". `names` is one or
    // more spellings separated by commas, the first being the one messages use.
    void flag(const std::string& names, bool& out, bool value, const std::string& help);
    // A pair of flags for one setting ("--bot" / "--no-bot"); the last one given wins.
    void flagPair(const std::string& on, const std::string& off, std::optional<bool>& out, const std::string& help);
    void text(const std::string& names, const std::string& placeholder, std::string& out, const std::string& help);
    // A value read by `take`, which returns why it refuses it ("" when taken); the message
    // shown is "<name> <reason>".
    using Reader = std::function<std::string(const std::string& value)>;
    void value(const std::string& names, const std::string& placeholder, Reader take, const std::string& help);
    // A number in `range` into `out` (a number or an optional one).
    template <class T, class Out>
    void number(const std::string& names, const std::string& placeholder, Out& out, Range<T> range,
                const std::string& help) {
        value(
            names, placeholder,
            [&out, range](const std::string& v) {
                T n{};
                std::string why;
                if (!readNumber(v, n, range, why)) return why;
                out = n;
                return std::string();
            },
            help);
    }
    // A paragraph after the options.
    void footer(std::string text);

    enum class Outcome { Run, Help, Refused };
    // Fills the bound options from argv[1..]. On Refused, `error` says what and why.
    Outcome parse(int argc, const char* const* argv, std::string& error);
    std::string help() const;

    // Reading numbers as every option does; false with `error` set ("wants a whole number, got
    // '12abc'", "must be from 0.0001 to 1, got '1e-30'").
    static bool readNumber(const std::string& text, int& out, Range<int> range, std::string& error);
    static bool readNumber(const std::string& text, float& out, Range<float> range, std::string& error);
    static bool readNumber(const std::string& text, uint64_t& out, Range<uint64_t> range, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace prowl::cli
