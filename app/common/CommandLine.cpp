/*
 * Reads the command line of either front end into variables the caller owns. The constructor
 * registers the shared options, the front end adds its own, and parse then runs the readers, which
 * write through the references they were given; those variables must therefore outlive the parse.
 * A refused line may already have changed some of them. Each option is registered twice, with
 * CLI11 for parsing and in a list of entries from which help builds its text.
 */
#include "app/common/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/store/PrefsStore.h"

namespace prowl::cli {

namespace {

constexpr size_t kHelpWidth = 80;
constexpr size_t kLabelWidth = 26;  // "  --name PLACEHOLDER" column

// A value refused by an option's reader: the whole message for the user.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The spelling that error messages use: "--dt,--fixed-dt" gives "--dt". Without a comma, find
// returns npos and the whole text is kept.
std::string firstName(const std::string& names) { return names.substr(0, names.find(',')); }

// "--dt,--fixed-dt" -> "--dt, --fixed-dt"; a leading "!" (CLI11's negated flag) is dropped.
std::string shownNames(const std::string& names) {
    std::string out;
    size_t from = 0;
    while (from <= names.size()) {
        size_t comma = names.find(',', from);
        std::string name = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!name.empty() && name[0] == '!') name.erase(0, 1);
        out += (out.empty() ? "" : ", ") + name;
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// Words of `text` filled into lines of at most `width - indent` characters, each line but
// the first indented; a word longer than a line stands alone.
std::string wrap(const std::string& text, size_t indent, size_t width) {
    // `indent` must not exceed `width`: the difference is unsigned and would wrap round to a huge
    // line length. The result has no final newline; callers add their own.
    std::string out, line;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        std::string word = text.substr(from, to - from);
        from = to + 1;
        // Two spaces in a row give an empty word; skipping it folds them into one.
        if (word.empty()) continue;
        // The 1 is the joining space. With width 80 and indent 26 a line holds 54 characters: 50
        // plus a word of 3 makes 54 and fits, a word of 4 makes 55 and starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > width - indent) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

template <class T>
std::string shown(T v) {
    // "%g" drops trailing zeros, so 1 shows as "1" where std::to_string would give "1.000000".
    if constexpr (std::is_floating_point_v<T>) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", double(v));
        return buf;
    } else {
        return std::to_string(v);
    }
}

// "from 0.0001 to 1", "at least 1", "more than 0", "at most 9"; empty for a type's full range.
template <class T>
std::string rangeText(const Range<T>& r) {
    // A bound at the type's own limit goes unmentioned: low 0 is worth saying for an int but not
    // for a uint64_t. lowest() is used because min() of a floating type is its smallest positive
    // value.
    bool lowSet = r.low != std::numeric_limits<T>::lowest() || r.lowExcluded;
    bool highSet = r.high != std::numeric_limits<T>::max();
    if (lowSet && highSet)
        return (r.lowExcluded ? "more than " + shown(r.low) + " and at most " : "from " + shown(r.low) + " to ") +
               shown(r.high);
    if (lowSet) return (r.lowExcluded ? "more than " : "at least ") + shown(r.low);
    if (highSet) return "at most " + shown(r.high);
    return {};
}

// Reads a number the way std::from_chars does for a double: the longest prefix of
// [first, last) that is a decimal ("-1.5e3", ".5", "7."), an infinity or a NaN, with the end
// of that prefix, invalid_argument when there is none and result_out_of_range beyond a
// double or below its smallest step. Not every standard library has from_chars for floating
// types; the value comes from strtod, which rounds correctly everywhere (the programs never
// change the "C" locale).
std::from_chars_result readDecimal(const char* first, const char* last, double& out) {
    const char* p = first;
    // Only a minus is skipped, as from_chars does; "+5" or a leading space finds no digit below
    // and is refused, though strtod alone would take either.
    if (p != last && *p == '-') ++p;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto skipDigits = [&](const char*& q) {
        const char* from = q;
        while (q != last && isDigit(*q)) ++q;
        return q != from;
    };
    // Compares without regard to case, since `| 0x20` turns an ASCII capital into its small
    // letter. The length test keeps it from reading past `last`.
    auto word = [&](std::string_view w) {
        if (static_cast<size_t>(last - p) < w.size()) return false;
        for (size_t i = 0; i < w.size(); ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        return true;
    };
    const char* stop = p;
    // The longer word must be tried first, or "infinity" would match "inf" and leave "inity" over.
    if (word("infinity")) {
        stop = p + 8;
    } else if (word("inf")) {
        stop = p + 3;
    } else if (word("nan")) {
        stop = p + 3;
        const char* q = stop;
        // The bracketed part of "nan(x1)" counts only when it is closed; otherwise the number ends
        // after "nan".
        if (q != last && *q == '(') {
            ++q;
            while (q != last && (isDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q != last && *q == ')') stop = q + 1;
        }
    } else {
        bool whole = skipDigits(stop);
        bool fraction = false;
        // A point needs a digit on at least one side: "7." and ".5" pass, while a lone "." leaves
        // both flags false and is invalid.
        if (stop != last && *stop == '.') {
            const char* q = stop + 1;
            fraction = skipDigits(q);
            if (whole || fraction) stop = q;
        }
        if (!whole && !fraction) return {first, std::errc::invalid_argument};
        // The exponent joins the number only if it has digits. "2e+" ends after the 2, and readAny
        // then refuses it for the characters left over.
        if (stop != last && (*stop == 'e' || *stop == 'E')) {
            const char* q = stop + 1;
            if (q != last && (*q == '+' || *q == '-')) ++q;
            if (skipDigits(q)) stop = q;
        }
    }
    // The copy ends strtod's input where the scan stopped. Given all of "0x10" it would read
    // hexadecimal 16; here it sees "0", and the rest counts as left over.
    const std::string number(first, stop);
    // strtod sets errno on failure but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const double v = std::strtod(number.c_str(), nullptr);
    // ERANGE alone is not enough, as some libraries also set it for tiny values that a double can
    // still hold. "1e999" becomes infinity and "1e-999" becomes 0, so both fail; a written "inf"
    // passes here and is left to the caller.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {stop, std::errc::result_out_of_range};
    out = v;
    return {stop, std::errc()};
}

template <class T>
bool inRange(T v, const Range<T>& r) {
    bool aboveLow = r.lowExcluded ? v > r.low : v >= r.low;
    return aboveLow && v <= r.high;
}

// Reads a whole number (integral T) or a finite number (floating T) that is all of `text`.
template <class T>
bool readAny(const std::string& text, T& out, const Range<T>& range, std::string& error) {
    // `out` is assigned only after every test has passed, so a refused text leaves the old value
    // in place. The messages start with a verb because `value` puts the option's name before a
    // reader's answer.
    const char* end = text.data() + text.size();
    std::from_chars_result got;
    T v{};
    if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        got = readDecimal(text.data(), end, d);
        // "inf" and "nan" are well-formed to readDecimal but not finite: the first is reported as
        // out of range, the second as not a number.
        if (got.ec == std::errc() && !std::isfinite(d))
            got.ec = std::isnan(d) ? std::errc::invalid_argument : std::errc::result_out_of_range;
        // A float is read as a double first, and "1e39" fits a double but not a float; casting it
        // unchecked would be undefined.
        if (got.ec == std::errc() && std::fabs(d) > double(std::numeric_limits<T>::max()))
            got.ec = std::errc::result_out_of_range;
        if (got.ec == std::errc()) v = static_cast<T>(d);
    } else {
        // For an unsigned type from_chars does not accept a minus, so "-1" is reported as not a
        // whole number.
        got = std::from_chars(text.data(), end, v);
    }
    const char* kind = std::is_floating_point_v<T> ? "a number" : "a whole number";
    // Anything left over makes the text malformed, and this is tested before size: "1.5" read as
    // an int stops at the point, and an overlong number followed by letters is called malformed,
    // not out of range.
    if (got.ec == std::errc::invalid_argument || (got.ec == std::errc() && got.ptr != end) ||
        (got.ec == std::errc::result_out_of_range && got.ptr != end)) {
        error = std::string("wants ") + kind + ", got '" + text + "'";
        return false;
    }
    if (got.ec == std::errc::result_out_of_range) {
        error = "is out of range, got '" + text + "'";
        return false;
    }
    if (!inRange(v, range)) {
        error = "must be " + rangeText(range) + ", got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

}  // namespace

// Holds the CLI11 parser and the help entries, which nothing keeps in step: an option registered
// in `app` without a call to `listed` works but does not appear in the help.
struct CommandLine::Impl {
    struct Entry {
        std::string label;  // names and placeholder as the help shows them
        std::string help;
        bool shared;
    };

    std::string program, about, footer;
    CLI::App app;
    std::vector<Entry> entries;
    // True while the constructor registers the shared options; `listed` stamps it on each entry so
    // that help can split them into two sections.
    bool addingShared = true;
    // Owned by `app`; parse only asks for its count.
    CLI::Option* helpFlag = nullptr;

    void listed(const std::string& names, const std::string& placeholder, const std::string& help) {
        entries.push_back({shownNames(names) + (placeholder.empty() ? "" : " " + placeholder), help, addingShared});
    }

    // A flag whose each use calls `set` with true, or false for a negated spelling or an
    // explicit "=false"; any other value is refused.
    void flag(const std::string& names, const std::string& help, std::function<void(bool)> set) {
        std::string name = firstName(names);
        const std::string description = help;
        // TakeAll passes every use on in order, so the last one on the line decides. The callback
        // runs later, during parse, and so keeps its own copy of the name.
        app.add_flag(names, description)
            ->each([name, set = std::move(set)](const std::string& v) {
                if (v != "true" && v != "false") throw Refusal(name + " takes no value, got '" + v + "'");
                set(v == "true");
            })
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
};

// The readers registered here keep a reference to `o`, so it must still exist when parse runs. An
// option that is not given leaves its field as the caller set it.
CommandLine::CommandLine(std::string program, std::string about, SharedOptions& o) : impl_(std::make_unique<Impl>()) {
    impl_->program = std::move(program);
    impl_->about = std::move(about);
    CLI::App& app = impl_->app;
    // Called without a name, this removes the library's own help flag, so that `--help` can be an
    // ordinary flag answered with our text.
    app.set_help_flag();
    // Unknown options and stray arguments are kept and refused with our own message.
    app.allow_extras();

    flag("--headless", o.headless, true,
         "play without a window: ./play starts prowl for it; prowl always does, prowl-desktop ignores it");
    text("--content", "DIR", o.content,
         "the game's content folder (default: prowl the one it was built with; prowl-desktop content/ of the "
         "working folder)");
    text("--data-dir", "DIR", o.dataDir,
         "where saved progress lives (default: prowl a fresh temporary folder, removed afterwards; "
         "prowl-desktop the user's data folder)");
    text("--start", "SCENE", o.start, "start at a named scene instead of the first of the build list");
    number("--seed", "N", o.seed, Range<uint64_t>{},
           "seed of the game's random generator and of prowl's bot (default: prowl 1; prowl-desktop from the "
           "clock, also for 0)");
    // The help shows the same constants that the range check uses, so the two cannot drift apart.
    number("--dt,--fixed-dt", "SECONDS", o.dt, Range<float>{kMinFrameTime, kMaxFrameTime},
           "fixed frame time, from " + shown(kMinFrameTime) + " to " + shown(kMaxFrameTime) +
               " (default: prowl 1/60, prowl-desktop the real time of each frame)");
    // A reader returns an empty string when it accepts the value, otherwise the reason without the
    // option's name. Repeated preferences are appended in the order given, duplicates included.
    value(
        "--pref", "KEY=VALUE",
        [&o](const std::string& v) {
            std::string key, text;
            if (!eng::PrefsStore::splitAssignment(v, key, text)) return "wants KEY=VALUE, got '" + v + "'";
            o.prefs.emplace_back(key, text);
            return std::string();
        },
        "seed the preference store before start (repeatable; integers are stored as integers, anything else "
        "as text)");
    number("--coins", "N", o.coins, Range<int>{0}, "starting coin balance, 0 or more");
    value(
        "--channel", "NAME",
        [&o](const std::string& v) {
            if (v != "Vivo" && v != "Oppo" && v != "Other") return "must be Vivo, Oppo or Other, got '" + v + "'";
            o.channel = v;
            return std::string();
        },
        "store channel the simulated host reports: Vivo, Oppo or Other (default Other)");
    number("--video-seconds,--video-delay", "S", o.videoSeconds, Range<float>{0},
           "seconds a rewarded video plays before it pays, 0 or more (default: prowl 2, prowl-desktop 5)");
    text("--log", "FILE", o.log, "also write the game's log to FILE (from --log-level on, default info)");
    value(
        "--log-level", "LEVEL",
        [&o](const std::string& v) {
            // Read into a local first, so that a refused name leaves o.logLevel alone.
            eng::LogLevel level{};
            if (!eng::logLevelFromName(v, level)) return "must be debug, info, warning or error, got '" + v + "'";
            o.logLevel = level;
            return std::string();
        },
        "lowest level of the --log file: debug, info, warning or error; without --log, of what the console "
        "shows (default warning)");
    text("--host-log", "FILE", o.hostLog,
         "write every call to the host and every answer it sends back as JSON lines to FILE");
    flag("--resume", o.resume, true,
         "carry on the mission the data folder's journal holds where the game stopped (killed, crashed or "
         "quit), paused on that frame; without one, or when it is refused, start as usual");
    // The callback has nothing to do, since parse looks only at how often the flag was given.
    impl_->flag("-h,--help", "", [](bool) {});
    impl_->helpFlag = app.get_option("--help");
    impl_->listed("-h,--help", "", "this text");
    // Must stay last: whatever is listed from here on belongs to the front end's own section.
    impl_->addingShared = false;
}

// Defined here because destroying the unique_ptr needs the complete Impl.
CommandLine::~CommandLine() = default;

// `value` is what the plain flag stores; "=false" stores the opposite. With `value` true,
// "--headless=false" writes false.
void CommandLine::flag(const std::string& names, bool& out, bool value, const std::string& help) {
    impl_->flag(names, help, [&out, value](bool given) { out = given ? value : !value; });
    impl_->listed(names, "", help);
}

// The "!" makes `off` a negated spelling of the same flag, so with both on the line the later one
// wins. If neither is given `out` is not touched, and an empty optional still tells the caller so.
// The help entry is built without the "!".
void CommandLine::flagPair(const std::string& on, const std::string& off, std::optional<bool>& out,
                           const std::string& help) {
    impl_->flag(on + ",!" + off, help, [&out](bool given) { out = given; });
    impl_->listed(on + "," + off, "", help);
}

void CommandLine::text(const std::string& names, const std::string& placeholder, std::string& out,
                       const std::string& help) {
    value(
        names, placeholder,
        [&out](const std::string& v) {
            out = v;
            return std::string();
        },
        help);
}

// Every option that takes a value and is registered here shares these refusals. No value may begin
// with "--", even when one was meant; a single dash, as in "-5", passes on to `take`.
void CommandLine::value(const std::string& names, const std::string& placeholder, Reader take,
                        const std::string& help) {
    std::string name = firstName(names);
    const std::string description = help;
    impl_->app.add_option(names, description)
        ->each([name, take = std::move(take)](const std::string& v) {
            // An option right after an option that wants a value: the value is missing.
            if (v.rfind("--", 0) == 0) throw Refusal(name + " needs a value");
            std::string why = take(v);
            if (!why.empty()) throw Refusal(name + " " + why);
        })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    impl_->listed(names, placeholder, help);
}

void CommandLine::footer(std::string text) { impl_->footer = std::move(text); }

// Refusals arrive as exceptions from the readers and leave as text in `error`. ArgumentMismatch is
// a kind of ParseError, so its handler has to come first. `error` may also be filled when the
// outcome is Help.
CommandLine::Outcome CommandLine::parse(int argc, const char* const* argv, std::string& error) {
    error.clear();
    try {
        impl_->app.parse(argc, argv);
    } catch (const Refusal& r) {
        error = r.what();
    } catch (const CLI::ArgumentMismatch& e) {
        // The last option wants a value and the line ended: "NAME: 1 required ... missing".
        std::string what = e.what();
        // Keeps only the option's name from the library's text: "--seed: 1 required ..." becomes
        // "--seed needs a value". A message of another shape is passed on whole.
        size_t colon = what.find(':');
        error = what.rfind("-", 0) == 0 && colon != std::string::npos ? what.substr(0, colon) + " needs a value" : what;
    } catch (const CLI::ParseError& e) {
        error = e.what();
    }
    // Whatever else is on the line, --help shows the help.
    if (impl_->helpFlag->count() > 0) return Outcome::Help;
    if (!error.empty()) return Outcome::Refused;
    // Filled because extras are allowed; only the first stray argument is reported, and a leading
    // dash decides whether it is called an option.
    const std::vector<std::string> rest = impl_->app.remaining();
    if (!rest.empty()) {
        const std::string& a = rest.front();
        error = (a.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + a + "' (see --help)";
        return Outcome::Refused;
    }
    return Outcome::Run;
}

// Walks the entries once per section, so options appear in the order they were registered. Only
// the second section depends on the front end's own calls, and an empty about or footer is left
// out.
std::string CommandLine::help() const {
    std::string out = "Usage: " + impl_->program + " [options]\n\n";
    if (!impl_->about.empty()) out += wrap(impl_->about, 0, kHelpWidth) + "\n\n";
    auto section = [&](const std::string& title, bool shared) {
        out += title + "\n";
        for (const auto& e : impl_->entries) {
            if (e.shared != shared) continue;
            std::string label = "  " + e.label;
            // At least two spaces must separate label and text. "  --seed N" has 10 characters and
            // is padded to 26; "  --dt, --fixed-dt SECONDS" already has 26, so its text starts on
            // the next line. Either way the text begins at column 26, which is why wrap leaves its
            // first line unindented.
            if (label.size() + 2 > kLabelWidth) label += "\n" + std::string(kLabelWidth, ' ');
            else label += std::string(kLabelWidth - label.size(), ' ');
            out += label + wrap(e.help, kLabelWidth, kHelpWidth) + "\n";
        }
    };
    section("Options of both front ends (prowl and prowl-desktop):", true);
    out += "\n";
    section("Options of " + impl_->program + ":", false);
    if (!impl_->footer.empty()) out += "\n" + wrap(impl_->footer, 0, kHelpWidth) + "\n";
    return out;
}

// The overloads open the file-local readAny to other code for just these three types.
bool CommandLine::readNumber(const std::string& text, int& out, Range<int> range, std::string& error) {
    return readAny(text, out, range, error);
}
bool CommandLine::readNumber(const std::string& text, float& out, Range<float> range, std::string& error) {
    return readAny(text, out, range, error);
}
bool CommandLine::readNumber(const std::string& text, uint64_t& out, Range<uint64_t> range, std::string& error) {
    return readAny(text, out, range, error);
}

}  // namespace prowl::cli
