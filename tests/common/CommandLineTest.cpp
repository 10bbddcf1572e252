// The same command lines through the runner's and the desktop's parsers: shared options land
// in the same fields, bad values get the same message, and each help shows the same shared
// section. The desktop's parser joins in where its folder is built.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/headless/Session.h"
#ifdef PROWL_DESKTOP_OPTIONS
#include "app/desktop/DesktopOptions.h"
#endif

namespace {

using prowl::cli::SharedOptions;
using prowl::headless::Options;

// Outcome of one parse. A request for help counts as success, so ok and help are then both true;
// error is of use only when ok is false.
struct Parsed {
    bool ok = false;
    bool help = false;
    std::string error;
};

// args is taken by value because the parser wants writable char pointers: the strings live here
// until the parse is over. The first entry stands in for the program name, so the real arguments
// begin at index 1. There is no null pointer at the end, so a parser has to stop at argc.
template <class O, class Parse>
Parsed parseWith(Parse parse, std::vector<std::string> args, O& o) {
    std::vector<char*> argv{const_cast<char*>("program")};
    for (auto& a : args) argv.push_back(a.data());
    Parsed p;
    p.ok = parse(static_cast<int>(argv.size()), argv.data(), o, p.error, p.help);
    return p;
}

// The two wrappers fix the parser and the options type, so that a test can run the same list of
// arguments through either front end.
Parsed runner(std::vector<std::string> args, Options& o) { return parseWith(prowl::headless::parseOptions, args, o); }
#ifdef PROWL_DESKTOP_OPTIONS
Parsed desktop(std::vector<std::string> args, desk::DesktopOptions& o) {
    return parseWith(desk::parseDesktopOptions, args, o);
}
#endif

// Takes both sides as the shared part of their options, so the fields of a single front end don't
// matter here. A new shared field needs its own line, or a difference in it goes unnoticed.
void expectSameShared(const SharedOptions& a, const SharedOptions& b) {
    EXPECT_EQ(a.headless, b.headless);
    EXPECT_EQ(a.content, b.content);
    EXPECT_EQ(a.dataDir, b.dataDir);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.prefs, b.prefs);
    EXPECT_EQ(a.coins, b.coins);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.videoSeconds, b.videoSeconds);
    EXPECT_EQ(a.resume, b.resume);
}

// The line mixes the forms the parsers accept: a value as the next argument, a value after "=", a
// switch without a value, and options given twice. A repeated --seed replaces the earlier one,
// while repeated --pref entries add up in the order given.
TEST(CommandLine, SharedOptionsLandInTheSameFieldsInBothFrontEnds) {
    const std::vector<std::string> line = {
        "--headless", "--content", "c",        "--data-dir", "d",    "--start",        "Safari",
        "--seed",     "12",        "--seed",   "7",          "--dt", "0.02",           "--pref",
        "Level=4",    "--pref",    "Name=Rex", "--coins",    "900",  "--channel=Vivo", "--video-seconds",
        "3",          "--resume"};
    Options r;
    Parsed pr = runner(line, r);
    ASSERT_TRUE(pr.ok) << pr.error;
    EXPECT_TRUE(r.headless);
    EXPECT_EQ(r.content, "c");
    EXPECT_EQ(r.dataDir, "d");
    EXPECT_EQ(r.start, "Safari");
    EXPECT_EQ(r.seed, 7u);  // the last one given
    EXPECT_FLOAT_EQ(r.dt, 0.02f);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.prefs, (Pairs{{"Level", "4"}, {"Name", "Rex"}}));
    EXPECT_EQ(r.coins, 900);
    EXPECT_EQ(r.channel, "Vivo");
    EXPECT_FLOAT_EQ(r.videoSeconds, 3);
    EXPECT_TRUE(r.resume);

    // The old spellings still work; the smallest frame time is taken.
    Options aliased;
    // 0.0001 is the lower limit itself and has to be accepted. The comparison with kMinFrameTime
    // is exact, so the text must be read to the very same float.
    ASSERT_TRUE(runner({"--fixed-dt", "0.0001", "--video-delay", "1"}, aliased).ok);
    EXPECT_EQ(aliased.dt, prowl::cli::kMinFrameTime);
    EXPECT_FLOAT_EQ(aliased.videoSeconds, 1);

#ifdef PROWL_DESKTOP_OPTIONS
    desk::DesktopOptions d;
    Parsed pd = desktop(line, d);
    ASSERT_TRUE(pd.ok) << pd.error;
    // The runner's fields were checked against literal values above, so matching them is enough
    // for the desktop.
    expectSameShared(r, d);
    desk::DesktopOptions dAliased;
    ASSERT_TRUE(desktop({"--fixed-dt", "0.0001", "--video-delay", "1"}, dAliased).ok);
    EXPECT_EQ(dAliased.dt, prowl::cli::kMinFrameTime);
    EXPECT_FLOAT_EQ(dAliased.videoSeconds, 1);
#endif
}

// The values are ones a float holds exactly, so plain equality works. "-0" passes the limit of at
// least 0 because minus zero compares equal to zero.
TEST(CommandLine, DecimalsAreReadInEveryWrittenForm) {
    const struct {
        const char* text;
        float value;
    } cases[] = {{".5", 0.5f}, {"5.", 5.f}, {"2.5E-1", 0.25f}, {"25e-2", 0.25f}, {"-0", 0.f}, {"007.25", 7.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Options r;
        Parsed pr = runner({"--video-seconds", c.text}, r);
        ASSERT_TRUE(pr.ok) << pr.error;
        EXPECT_EQ(r.videoSeconds, c.value);
    }
}

TEST(CommandLine, BadValuesAreRefusedWithTheSameMessageInBothFrontEnds) {
    // Messages use the main spelling even when the alias was typed: --fixed-dt reports --dt.
    // "wants a number" means the text can't be read, "out of range" that the type can't hold it,
    // and "must be" that a readable value breaks the option's limits. So 1e-30 gets the limits
    // message, while 1e-400 is too small to be stored. For whole numbers, 18446744073709551616 is
    // 2 to the 64th, one more than 64 unsigned bits hold, and 3000000000 is past the largest
    // 32-bit int. A word such as --seed is not taken as the value of --data-dir, but -1 is taken
    // as a value and then judged.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--seed", "12abc"}, "--seed wants a whole number, got '12abc'"},
        {{"--seed", "-1"}, "--seed wants a whole number, got '-1'"},
        {{"--seed", "18446744073709551616"}, "--seed is out of range, got '18446744073709551616'"},
        {{"--dt", "1e-30"}, "--dt must be from 0.0001 to 1, got '1e-30'"},
        {{"--fixed-dt", "0"}, "--dt must be from 0.0001 to 1, got '0'"},
        {{"--dt", "1.5"}, "--dt must be from 0.0001 to 1, got '1.5'"},
        {{"--dt", "nan"}, "--dt wants a number, got 'nan'"},
        {{"--dt", "0.02s"}, "--dt wants a number, got '0.02s'"},
        {{"--video-seconds", "1e999"}, "--video-seconds is out of range, got '1e999'"},
        {{"--video-seconds", "1e-400"}, "--video-seconds is out of range, got '1e-400'"},
        {{"--dt", "inf"}, "--dt is out of range, got 'inf'"},
        {{"--dt", "infx"}, "--dt wants a number, got 'infx'"},
        {{"--dt", "0x1p-6"}, "--dt wants a number, got '0x1p-6'"},
        {{"--dt", "+0.02"}, "--dt wants a number, got '+0.02'"},
        {{"--dt", " 0.02"}, "--dt wants a number, got ' 0.02'"},
        {{"--dt", "."}, "--dt wants a number, got '.'"},
        {{"--video-delay", "-1"}, "--video-seconds must be at least 0, got '-1'"},
        {{"--coins", "-5"}, "--coins must be at least 0, got '-5'"},
        {{"--coins", "3000000000"}, "--coins is out of range, got '3000000000'"},
        {{"--pref", "=3"}, "--pref wants KEY=VALUE, got '=3'"},
        {{"--pref", "Level"}, "--pref wants KEY=VALUE, got 'Level'"},
        {{"--channel", "Huawei"}, "--channel must be Vivo, Oppo or Other, got 'Huawei'"},
        {{"--coins"}, "--coins needs a value"},
        {{"--data-dir", "--seed", "3"}, "--data-dir needs a value"},
        {{"--headless=yes"}, "--headless takes no value, got 'yes'"},
        {{"--speed", "2"}, "unknown option '--speed' (see --help)"},
        {{"Safari"}, "unexpected argument 'Safari' (see --help)"},
    };
    for (const auto& c : cases) {
        // Shows the option and its first value, if there is one, so that a failure names its case.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Options r;
        Parsed pr = runner(c.args, r);
        EXPECT_FALSE(pr.ok);
        EXPECT_FALSE(pr.help);
        EXPECT_EQ(pr.error, c.message);
#ifdef PROWL_DESKTOP_OPTIONS
        desk::DesktopOptions d;
        Parsed pd = desktop(c.args, d);
        EXPECT_FALSE(pd.ok);
        EXPECT_EQ(pd.error, c.message);
#endif
    }
    // --help wins over anything else on the line.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--seed", "x", "-h"}}) {
        Options r;
        Parsed pr = runner(args, r);
        EXPECT_TRUE(pr.ok && pr.help) << pr.error;
#ifdef PROWL_DESKTOP_OPTIONS
        desk::DesktopOptions d;
        Parsed pd = desktop(args, d);
        EXPECT_TRUE(pd.ok && pd.help) << pd.error;
#endif
    }
}

// Goes from the defaults to given values and then to refusals. Without --max-seconds, timeLimit()
// gives 1020; a given value replaces it, also when --missions is on the line.
TEST(CommandLine, TheRunnersOwnOptions) {
    Options o;
    Parsed p = runner({}, o);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(o.seed, 1u);
    EXPECT_FLOAT_EQ(o.dt, 1.f / 60.f);
    EXPECT_FLOAT_EQ(o.videoSeconds, 2);
    EXPECT_TRUE(o.content.empty());  // the folder it was built with
    EXPECT_TRUE(o.botOn());
    EXPECT_FLOAT_EQ(o.timeLimit(), 1020);

    p = runner({"--missions", "3", "--max-seconds", "60", "--trace", "t.jsonl", "--watch", "Snake.StatusC.health",
                "--trace-every", "2", "--quiet", "--bot", "--no-bot"},
               o);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(o.missions, 3);
    EXPECT_FLOAT_EQ(o.timeLimit(), 60);
    EXPECT_EQ(o.traceEvery, 2);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.botOn());  // the last of --bot / --no-bot wins

    // Whether the bot plays depends on two things: an explicit --bot or --no-bot decides, and
    // without either the bot is on unless an input script is given.
    Options scripted;
    ASSERT_TRUE(runner({"--input", "run.txt"}, scripted).ok);
    EXPECT_FALSE(scripted.botOn());  // a script plays unless the bot is asked for too
    ASSERT_TRUE(runner({"--input", "run.txt", "--bot"}, scripted).ok);
    EXPECT_TRUE(scripted.botOn());

    // --trace and --watch are each valid alone but need one another, so that check concerns the
    // whole line and not one value. --size belongs to the desktop and must be unknown here.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--missions", "0"}, "--missions must be at least 1, got '0'"},
        {{"--max-seconds", "0"}, "--max-seconds must be more than 0, got '0'"},
        {{"--trace-every", "0"}, "--trace-every must be at least 1, got '0'"},
        {{"--bot=no"}, "--bot takes no value, got 'no'"},
        {{"--trace", "t.jsonl"}, "--trace needs --watch FIELDS"},
        {{"--watch", "Snake.StatusC.health"}, "--watch needs --trace FILE (or --death-replay FILE)"},
        {{"--size", "1280x720"}, "unknown option '--size' (see --help)"},
    };
    for (const auto& c : bad) {
        Options r;
        Parsed pr = runner(c.args, r);
        EXPECT_FALSE(pr.ok) << c.args.front();
        EXPECT_EQ(pr.error, c.message);
    }
}

#ifdef PROWL_DESKTOP_OPTIONS
// Several shared defaults differ from the runner's: seed 0 and not 1, dt 0 and not 1/60, content
// "content" and not empty. expectSameShared() therefore suits only lines that set these fields, as
// the long line above does.
TEST(CommandLine, TheDesktopsOwnOptions) {
    desk::DesktopOptions o;
    Parsed p = desktop({}, o);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(o.seed, 0u);  // from the clock
    EXPECT_EQ(o.dt, 0);     // the real frame time
    EXPECT_FLOAT_EQ(o.videoSeconds, desk::HostOverlay::kVideoSeconds);
    EXPECT_EQ(o.content, "content");
    EXPECT_EQ(o.width, 1280);
    EXPECT_TRUE(o.vsync && o.audio && o.focusPause);

    // The lone "-" after --stats is a value although it starts with a dash, unlike a word such as
    // --seed.
    p = desktop({"--size", "1600x900", "--fullscreen", "--no-vsync", "--fps-cap", "30", "--frames", "10", "--stats",
                 "-", "--screenshot", "s.png", "--dump-ui", "--touch-pad", "--no-audio", "--no-focus-pause",
                 "--camera-path", "orbit"},
                o);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(o.width, 1600);
    EXPECT_EQ(o.height, 900);
    EXPECT_TRUE(o.fullscreen && o.dumpUi && o.showPad);
    EXPECT_FALSE(o.vsync || o.audio || o.focusPause);
    EXPECT_EQ(o.fpsCap, 30);
    EXPECT_EQ(o.maxFrames, 10);
    EXPECT_EQ(o.statsFile, "-");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.cameraPath, "orbit");

    // "1280x720x" is refused for what follows the second number, while 100x100 and 99999x720 have
    // the right form and fail the limits. --missions is the runner's and must be unknown here.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--size", "12"}, "--size wants WIDTHxHEIGHT, got '12'"},
        {{"--size", "1280x720x"}, "--size wants WIDTHxHEIGHT, got '1280x720x'"},
        {{"--size", "100x100"}, "--size must be from 320x200 to 16384x16384, got '100x100'"},
        {{"--size", "99999x720"}, "--size must be from 320x200 to 16384x16384, got '99999x720'"},
        {{"--fps-cap", "-1"}, "--fps-cap must be at least 0, got '-1'"},
        {{"--frames", "ten"}, "--frames wants a whole number, got 'ten'"},
        {{"--camera-path", "spiral"}, "--camera-path wants orbit, got 'spiral'"},
        {{"--missions", "3"}, "unknown option '--missions' (see --help)"},
    };
    for (const auto& c : bad) {
        desk::DesktopOptions d;
        Parsed pd = desktop(c.args, d);
        EXPECT_FALSE(pd.ok) << c.args.front();
        EXPECT_EQ(pd.error, c.message);
    }
}
#endif

// The option names a help text lists, section by section ("Options of ...:" lines).
std::map<std::string, std::set<std::string>> optionsBySection(const std::string& help) {
    std::map<std::string, std::set<std::string>> out;
    std::istringstream in(help);
    std::string line, section;
    // Matches lower-case names with one or two dashes, so value names in capitals are left out.
    const std::regex name("--?[a-z][a-z-]*");
    while (std::getline(in, line)) {
        if (line.rfind("Options of ", 0) == 0) section = line;
        // Skips what stands before the first section heading and each line that isn't an option
        // row, such as a continued description.
        if (section.empty() || line.rfind("  -", 0) != 0) continue;
        // The search starts at 2 to get past the indent. "  --dt, --fixed-dt SECONDS  text" is cut
        // before "  text" and yields --dt and --fixed-dt. Without a second gap the whole line is
        // used.
        std::string label = line.substr(0, line.find("  ", 2));  // the names, before the description
        for (std::sregex_iterator m(label.begin(), label.end(), name), end; m != end; ++m)
            out[section].insert(m->str());
    }
    return out;
}

// The heading must be in the text: if it isn't, substr() throws. When no other section follows,
// the length becomes huge and substr() stops at the end of the text.
std::string sharedSection(const std::string& help) {
    size_t from = help.find("Options of both front ends");
    size_t to = help.find("\nOptions of ", from + 1);
    return help.substr(from, to - from);
}

// A file that can't be opened gives an empty string and no error, so callers have to check for
// that. Paths are relative, so the tests must run from the folder that holds README.md and docs.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every option of a help appears in the page that documents it.
void expectDocumented(const std::string& help, const std::string& page) {
    std::string text = readFile(page);
    // Without this stop, a missing page would report each option as undocumented. ASSERT leaves
    // only this function; the calling test goes on.
    ASSERT_FALSE(text.empty()) << page;
    for (const auto& [section, names] : optionsBySection(help))
        for (const std::string& n : names) {
            if (n == "-h") continue;
            // Looks for the opening backtick and the name without a closing one, because the page
            // may write a value inside the same quotes, as in "`--coins N`".
            EXPECT_NE(text.find("`" + n), std::string::npos) << n << " of \"" << section << "\" in " << page;
        }
}

TEST(CommandLine, EachHelpShowsTheSharedSectionThenItsOwn) {
    const std::string runnerHelp = prowl::headless::helpText();
    auto sections = optionsBySection(runnerHelp);
    ASSERT_EQ(sections.size(), 2u) << runnerHelp;
    // A missing heading would give an empty set here, so the checks below would fail by name. The
    // reference stays good although sections is indexed again later, since a std::map doesn't move
    // its entries on insertion.
    const auto& shared = sections["Options of both front ends (prowl and prowl-desktop):"];
    for (const char* n : {"--content", "--dt", "--fixed-dt", "--video-seconds", "--video-delay", "--help"})
        EXPECT_TRUE(shared.count(n)) << n;
    EXPECT_TRUE(sections["Options of prowl:"].count("--trace-every"));
    expectDocumented(runnerHelp, "README.md");
#ifdef PROWL_DESKTOP_OPTIONS
    const std::string desktopHelp = desk::desktopHelpText();
    // The shared text must be identical character for character, not just list the same names.
    EXPECT_EQ(sharedSection(desktopHelp), sharedSection(runnerHelp));
    // auto makes a copy of the set, which is needed because the map it comes from is a temporary
    // that ends with this statement.
    auto own = optionsBySection(desktopHelp)["Options of prowl-desktop:"];
    EXPECT_TRUE(own.count("--no-focus-pause"));
    EXPECT_FALSE(own.count("--trace"));
    expectDocumented(desktopHelp, "docs/desktop.md");
#endif
}

}  // namespace
