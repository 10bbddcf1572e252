// Input scripts: parsed, then played for a few frames into a world with a couple of UI
// objects, the way the runner feeds them.

#include <sstream>

#include "app/headless/InputScript.h"
#include "engine/core/World.h"
#include "engine/ui/UI.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prowl::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in{std::string(prowl::fuzz::text(data, size))};
    std::vector<prowl::headless::TimedEvent> script;
    std::string error;
    if (!prowl::headless::parseInputScript(in, "fuzz.txt", script, error)) return 0;

    prowl::fuzz::launchState();
    eng::World w;
    eng::GameObject& canvas = w.createObject("Canvas");
    for (const char* name : {"Play", "Eat", "Eat"}) {
        eng::GameObject& b = w.createObject(name);
        b.transform().setParent(&canvas.transform(), false);
        b.addComponent<eng::Button>();
    }
    std::ostringstream recording;
    prowl::headless::InputFeed feed(w);
    feed.setRecording(&recording);
    size_t next = 0;
    for (int64_t frame = 1; frame <= 40; ++frame) {
        feed.beginFrame(frame, w.time().unscaledTime);
        feed.applyDue(script, next);
        w.frame(0.05f);
    }
    // What was recorded is itself a script that parses.
    std::istringstream again(recording.str());
    std::vector<prowl::headless::TimedEvent> replay;
    prowl::fuzz::require(prowl::headless::parseInputScript(again, "recording", replay, error),
                         "a recording parses as a script");
    return 0;
}
