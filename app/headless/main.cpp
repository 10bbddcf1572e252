// The headless runner: plays the game at a fixed frame time without a window.
//
// Until the game's scenes exist as data it runs a small demo world (a ground and a few
// creatures walking with character controllers) and prints a progress line per
// simulated 10 s and a one-line JSON summary at the end.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/DataDir.h"
#include "engine/store/Stores.h"

namespace {

struct Options {
    bool headless = false;
    std::string dataDir;
    uint64_t seed = 1;
    float dt = 1.f / 60.f;
    std::string start;
    int missions = 1;
    float maxSeconds = 60.f;
    std::vector<std::pair<std::string, std::string>> prefs;
    std::optional<int> coins;
    std::string channel = "Other";
    float videoDelay = 2.f;
    bool bot = true;
    std::string input, record, trace, watch;
};

const char* kHelp = R"(Usage: prowl [options]

  --headless            run without a window (the default for this program)
  --data-dir DIR        where saved progress lives (default: a fresh temporary folder)
  --seed N              seed of the game's random generator (default 1)
  --dt SECONDS          fixed frame time (default 1/60)
  --start SCENE         start at a named scene instead of the boot screen
  --missions N          play N missions in a row
  --max-seconds T       stop after T simulated seconds (default 60)
  --pref KEY=VALUE      seed the preference store before start (repeatable)
  --coins N             starting coin balance
  --channel NAME        store channel the simulated host reports (Vivo, Oppo, Other)
  --video-delay S       seconds until a rewarded video completes
  --bot / --no-bot      let the built-in bot play (default on)
  --input FILE          replay an input script
  --record FILE         write the input actually applied
  --trace FILE          write watched fields as JSON lines
  --watch FIELDS        fields to trace: Object.Component.field,...
  --help                this text
)";

bool parse(int argc, char** argv, Options& o, std::string& err) {
    auto need = [&](int& i, const char* name) -> const char* {
        if (i + 1 >= argc) {
            err = std::string(name) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = nullptr;
        try {
            if (a == "--headless") o.headless = true;
            else if (a == "--bot") o.bot = true;
            else if (a == "--no-bot") o.bot = false;
            else if (a == "--help" || a == "-h") {
                std::fputs(kHelp, stdout);
                std::exit(0);
            } else if (a == "--data-dir") { if (!(v = need(i, "--data-dir"))) return false; o.dataDir = v; }
            else if (a == "--seed") { if (!(v = need(i, "--seed"))) return false; o.seed = std::stoull(v); }
            else if (a == "--dt") { if (!(v = need(i, "--dt"))) return false; o.dt = std::stof(v); }
            else if (a == "--start") { if (!(v = need(i, "--start"))) return false; o.start = v; }
            else if (a == "--missions") { if (!(v = need(i, "--missions"))) return false; o.missions = std::stoi(v); }
            else if (a == "--max-seconds") { if (!(v = need(i, "--max-seconds"))) return false; o.maxSeconds = std::stof(v); }
            else if (a == "--coins") { if (!(v = need(i, "--coins"))) return false; o.coins = std::stoi(v); }
            else if (a == "--channel") { if (!(v = need(i, "--channel"))) return false; o.channel = v; }
            else if (a == "--video-delay") { if (!(v = need(i, "--video-delay"))) return false; o.videoDelay = std::stof(v); }
            else if (a == "--input") { if (!(v = need(i, "--input"))) return false; o.input = v; }
            else if (a == "--record") { if (!(v = need(i, "--record"))) return false; o.record = v; }
            else if (a == "--trace") { if (!(v = need(i, "--trace"))) return false; o.trace = v; }
            else if (a == "--watch") { if (!(v = need(i, "--watch"))) return false; o.watch = v; }
            else if (a == "--pref") {
                if (!(v = need(i, "--pref"))) return false;
                std::string kv = v;
                auto eq = kv.find('=');
                if (eq == std::string::npos || eq == 0) {
                    err = "--pref wants KEY=VALUE, got '" + kv + "'";
                    return false;
                }
                o.prefs.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
            } else {
                err = "unknown option '" + a + "' (see --help)";
                return false;
            }
        } catch (const std::exception&) {
            err = "bad value for " + a + ": '" + (v ? v : "") + "'";
            return false;
        }
    }
    if (!(o.dt > 0 && o.dt <= 1)) {
        err = "--dt must be in (0, 1]";
        return false;
    }
    if (o.maxSeconds <= 0) {
        err = "--max-seconds must be positive";
        return false;
    }
    return true;
}

// A hash of what moved, so two runs with the same seed can be compared.
uint64_t stateHash(const eng::World& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (const auto& o : w.objects()) {
        if (!o->isLive()) continue;
        eng::Vec3 p = o->transform().position();
        mix(p.x);
        mix(p.y);
        mix(p.z);
    }
    return h;
}

class Wanderer : public eng::Component {
public:
    float speed = 2;
    float heading = 0;
    void update() override {
        if (eng::Random::global().range(0, 120) == 0) heading = eng::Random::global().range(0.f, 360.f);
        transform().setRotation(eng::Quat::euler(0, heading, 0));
        if (auto* cc = getComponent<eng::CharacterController>()) cc->simpleMove(transform().forward() * speed);
    }
};

void buildDemo(eng::World& w) {
    w.newScene("Demo");
    auto& ground = w.createObject("Ground");
    ground.addComponent<eng::BoxCollider>().size = {200, 1, 200};
    ground.transform().setPosition({0, -0.5f, 0});
    for (int i = 0; i < 8; ++i) {
        auto& c = w.createObject("Creature" + std::to_string(i));
        c.transform().setPosition({float(i * 3 - 12), 0.1f, 0});
        c.addComponent<eng::CharacterController>();
        c.addComponent<Wanderer>().heading = float(i * 45);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string err;
    if (!parse(argc, argv, opt, err)) {
        std::fprintf(stderr, "prowl: %s\n", err.c_str());
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path data = opt.dataDir.empty()
                        ? fs::temp_directory_path() / ("prowl-run-" + std::to_string(::getpid()))
                        : fs::path(opt.dataDir);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "prowl: cannot use data folder %s: %s\n", data.c_str(), ec.message().c_str());
        return 2;
    }
    eng::DataDir::set(data);
    eng::openStores(data, opt.coins.value_or(0));
    for (auto& [k, v] : opt.prefs) {
        try {
            size_t used = 0;
            int iv = std::stoi(v, &used);
            if (used == v.size()) {
                eng::prefs().setInt(k, iv);
                continue;
            }
        } catch (...) {
        }
        eng::prefs().setString(k, v);
    }
    if (opt.coins) {
        int have = eng::funds().balance("coins");
        eng::funds().add("coins", *opt.coins - have);
    }
    eng::Random::global().setSeed(opt.seed);

    auto wallStart = std::chrono::steady_clock::now();
    eng::World world;
    buildDemo(world);
    int64_t frames = 0;
    double nextReport = 10;
    while (world.time().unscaledTime < opt.maxSeconds) {
        world.frame(opt.dt);
        ++frames;
        if (world.time().unscaledTime >= nextReport) {
            std::printf("[%6.1fs] scene %s, %zu objects\n", world.time().unscaledTime,
                        world.activeScene().name.c_str(), world.liveObjectCount());
            nextReport += 10;
        }
    }
    eng::flushStores();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    nlohmann::json summary = {{"scene", world.activeScene().name},
                              {"mission", eng::prefs().getInt("Level", 0)},
                              {"outcome", "running"},
                              {"kills", 0},
                              {"coins", eng::funds().balance("coins")},
                              {"lvlScore", 0},
                              {"frames", frames},
                              {"simSeconds", world.time().time},
                              {"wallSeconds", wall},
                              {"stateHash", std::to_string(stateHash(world))}};
    std::printf("%s\n", summary.dump().c_str());
    if (opt.dataDir.empty()) fs::remove_all(data, ec);
    return 0;
}
