// prowl-desktop: the game in a window. See DesktopApp.h and docs/desktop.md.

#include <cstdio>
#include <string>

#include "app/desktop/DesktopApp.h"

// Turns the command line into options, then boots and runs the app; exit status 2 means bad
// options, 1 a failed boot, and otherwise run() decides.
int main(int argc, char** argv) {
    desk::DesktopOptions opt;
    std::string err;
    bool help = false;
    if (!desk::parseDesktopOptions(argc, argv, opt, err, help)) {
        std::fprintf(stderr, "prowl-desktop: %s\n", err.c_str());
        return 2;
    }
    // Answered before the app is constructed, so asking for help never boots the game.
    if (help) {
        std::fputs(desk::desktopHelpText().c_str(), stdout);
        return 0;
    }
    desk::DesktopApp app(opt);
    if (!app.boot(err)) {
        std::fprintf(stderr, "prowl-desktop: %s\n", err.c_str());
        return 1;
    }
    return app.run();
}
