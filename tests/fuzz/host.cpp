// Host messages as the host activity may send them, in any order and with any text, to a
// game that asks for rewarded videos now and then. One line per step:
//   ?                 the shop asks for a coins video (CallAdEvent VideoClick)
//   -                 the shop withdraws its callback (RemoveEvent)
//   <method> <arg>    a message from the host to "AndroidObj"
// A frame runs after each line, so messages are delivered by the engine as in play.

#include <sstream>

#include "engine/core/FieldTypes.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "platform/AndroidTool.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A by-name method on the bridge's object that the host must never reach.
struct FuzzBystander : eng::Component {
    static inline int calls = 0;
    void Poke(std::string) { ++calls; }
};

PROWL_COMPONENT(FuzzBystander) { r.method<&FuzzBystander::Poke>("Poke"); }

// A host that answers nothing by itself: every message comes from the input.
class ScriptedHost : public eng::HostActivity {
public:
    void call(const std::string&, const std::vector<std::string>&) override {}
    void send(std::string method, std::string argument) { post({std::move(method), std::move(argument)}); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prowl::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using prowl::AndroidTool;
    using prowl::AndroidToolEnum;
    prowl::fuzz::launchState();
    auto owned = std::make_unique<ScriptedHost>();
    ScriptedHost& host = *owned;
    eng::setHost(std::move(owned));
    FuzzBystander::calls = 0;
    eng::World w;
    AndroidTool& bridge = AndroidTool::single();
    bridge.gameObject().addComponent<FuzzBystander>();

    int requests = 0, paid = 0;
    AndroidTool::AdCallBack pay([&] { ++paid; });
    std::istringstream lines{std::string(prowl::fuzz::text(data, size))};
    std::string line;
    for (int steps = 0; steps < 64 && std::getline(lines, line); ++steps) {
        if (line == "?") {
            ++requests;
            bridge.CallAdEvent(AndroidToolEnum::VideoClick, pay);
        } else if (line == "-") {
            bridge.RemoveEvent(AndroidToolEnum::VideoClick, pay);
        } else {
            size_t space = line.find(' ');
            host.send(line.substr(0, space), space == std::string::npos ? std::string() : line.substr(space + 1));
        }
        w.frame(1.f / 60.f);
        prowl::fuzz::require(paid <= requests, "a reward is paid at most once per request");
        prowl::fuzz::require(FuzzBystander::calls == 0, "the host reaches only the bridge's callbacks");
    }
    return 0;
}
