/*
 * Binds the window's own options to a DesktopOptions record and runs the shared CommandLine over
 * them. describe() is the one place where these options are declared, and both public functions
 * call it, so a new option reaches the parser and the help together. The bindings are references
 * into the record, which therefore has to outlive the CommandLine.
 */
#include "app/desktop/DesktopOptions.h"

namespace desk {

namespace {

using prowl::cli::CommandLine;
using prowl::cli::Range;

// DesktopApp::boot() gives the window the same 320 by 200 as its minimum size; change the two
// together.
constexpr int kMinWidth = 320, kMinHeight = 200, kMaxSide = 16384;

// The desktop's options after the shared ones; parsing and the help both read this list.
void describe(CommandLine& cl, DesktopOptions& o) {
    cl.value(
        "--size", "WxH",
        [&o](const std::string& v) {
            // "1280x720" splits at the first x into 1280 and 720. "800" has no x, and "800x600x2"
            // leaves "600x2", which is no whole number, so both are refused. The empty ranges
            // accept any int, leaving limits to the check below and its own message.
            size_t x = v.find('x');
            int w = 0, h = 0;
            std::string why;
            if (x == std::string::npos || !CommandLine::readNumber(v.substr(0, x), w, {}, why) ||
                !CommandLine::readNumber(v.substr(x + 1), h, {}, why))
                return "wants WIDTHxHEIGHT, got '" + v + "'";
            if (w < kMinWidth || h < kMinHeight || w > kMaxSide || h > kMaxSide)
                return "must be from " + std::to_string(kMinWidth) + "x" + std::to_string(kMinHeight) + " to " +
                       std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) + ", got '" + v + "'";
            // Stored only once both sides have passed, so a refused value changes neither.
            o.width = w;
            o.height = h;
            return std::string();
        },
        "window size, from " + std::to_string(kMinWidth) + "x" + std::to_string(kMinHeight) + " to " +
            std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) + " (default 1280x720)");
    cl.flag("--fullscreen", o.fullscreen, true, "start fullscreen (F11 toggles)");
    // The third argument is what the flag stores: this one turns off a setting that starts on.
    cl.flag("--no-vsync", o.vsync, false, "do not wait for the display's refresh");
    // Range<int>{0} sets just the low end, so negative numbers are refused.
    cl.number("--fps-cap", "N", o.fpsCap, Range<int>{0}, "at most N frames a second (default 0: no cap beyond vsync)");
    cl.number("--frames", "N", o.maxFrames, Range<int>{0}, "quit after N frames (default 0: never)");
    cl.text("--stats", "FILE", o.statsFile,
            "write frame-time figures (median, p95, p99 of the whole frame, drawing, swap and game) as JSON at exit "
            "(\"-\": standard output)");
    cl.value(
        "--camera-path", "NAME",
        [&o](const std::string& v) {
            if (v != "orbit") return "wants orbit, got '" + v + "'";
            o.cameraPath = v;
            return std::string();
        },
        "draw the world from a camera that moves the same way every run (orbit: around the player), for "
        "frame-time figures");
    // Without --frames no frame counts as the last, and DesktopApp::step() saves nothing.
    cl.text("--screenshot", "FILE", o.screenshot, "with --frames: save the last frame as a PNG");
    cl.flag("--dump-ui", o.dumpUi, true, "at exit, print where every UI element and GUI command was drawn");
    cl.flag("--touch-controls", o.touchControls, true,
            "show the on-screen touch controls from the start (F2 toggles; a touch shows them)");
    cl.flag("--touch-pad", o.showPad, true, "show the desktop's own on-screen stick and buttons");
    cl.flag("--show-interstitials", o.showInterstitials, true,
            "show interstitial adverts (otherwise they are only logged)");
    cl.flag("--no-audio", o.audio, false, "no sound output");
    cl.flag("--no-focus-pause", o.focusPause, false, "keep playing when the window loses focus");
}

constexpr const char* kAbout =
    "Plays Prowl in a window with keyboard, mouse, game controllers or the on-screen pad (docs/desktop.md); "
    "F1 in the game shows the controls.";

}  // namespace

bool parseDesktopOptions(int argc, char** argv, DesktopOptions& o, std::string& err, bool& help) {
    CommandLine cl("prowl-desktop", kAbout, o);
    describe(cl, o);
    CommandLine::Outcome got = cl.parse(argc, argv, err);
    // Asking for help also returns true, so the caller has to look at `help` before starting the
    // game.
    help = got == CommandLine::Outcome::Help;
    return got != CommandLine::Outcome::Refused;
}

std::string desktopHelpText() {
    // A throwaway record, needed because options must be bound to something even when nothing is
    // parsed.
    DesktopOptions o;
    CommandLine cl("prowl-desktop", kAbout, o);
    describe(cl, o);
    return cl.help();
}

}  // namespace desk
