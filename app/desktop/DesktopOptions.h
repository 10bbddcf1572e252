#pragma once
// The desktop's command line: the options both front ends share, then the window's own.
// Needs no display, so tests read it anywhere.

#include <string>

#include "app/common/CommandLine.h"
#include "app/desktop/HostOverlay.h"

namespace desk {

struct DesktopOptions : prowl::cli::SharedOptions {
    // The desktop's defaults of the shared options: the seed from the clock (also for 0),
    // the real frame time (dt 0), its own advert length, content/ of the working folder;
    // an empty data folder is the user's (engine DataDir).
    DesktopOptions() {
        content = "content";
        seed = 0;
        dt = 0;
        videoSeconds = HostOverlay::kVideoSeconds;
    }

    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int fpsCap = 0;  // 0: no cap beyond vsync
    bool audio = true;
    bool focusPause = true;
    bool showPad = false;
    bool touchControls = false;      // the scene's on-screen touch controls from the start
    bool showInterstitials = false;  // show interstitial adverts (otherwise only logged)
    int maxFrames = 0;               // > 0: quit after this many frames
    std::string statsFile;           // frame-time figures as JSON at exit ("-" for stdout)
    std::string cameraPath;          // empty: the game's camera; "orbit" (CameraPath.h)
    std::string screenshot;          // PNG of the last frame (with maxFrames)
    bool dumpUi = false;             // print the last frame's UI rectangles and GUI draw list
};

// Parses the command line; false with `error` set on a bad option. `help` is set for --help.
bool parseDesktopOptions(int argc, char** argv, DesktopOptions& o, std::string& error, bool& help);
// What --help prints.
std::string desktopHelpText();

}  // namespace desk
