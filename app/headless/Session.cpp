#include "app/headless/Session.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/SimulatedHost.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"

#ifndef PROWL_CONTENT_DIR
#define PROWL_CONTENT_DIR "content"
#endif

namespace prowl::headless {

const char* const kHelp = R"(Usage: prowl [options]

Plays Prowl without a window at a fixed frame time: boot, menus, shop, loading and the
missions, with the built-in bot at the controls unless told otherwise. Prints a progress
line per simulated 10 s and a JSON summary line at the end.

  --headless            run without a window (always so for this program)
  --content DIR         the game's content folder (default: the one it was built with)
  --data-dir DIR        where saved progress lives (default: a fresh temporary folder)
  --seed N              seed of the game's random generator and the bot (default 1)
  --dt SECONDS          fixed frame time (default 1/60)
  --start SCENE         start at a named scene instead of the boot screen
  --missions N          play N missions in a row (default 1)
  --max-seconds T       stop after T simulated seconds (default 120 + 900 per mission)
  --pref KEY=VALUE      seed the preference store before start (repeatable; integers are
                        stored as integers, anything else as text)
  --coins N             starting coin balance
  --channel NAME        store channel the simulated host reports: Vivo, Oppo or Other
  --video-delay S       seconds until a rewarded video completes (default 2)
  --bot / --no-bot      let the built-in bot play (default: on, off when --input is given)
  --input FILE          play an input script (format in README.md)
  --record FILE         write the input actually applied, the bot's included, as a script
  --trace FILE          write watched fields as JSON lines
  --watch FIELDS        fields to trace: object.Component.field,... (with --trace)
  --trace-every N       trace every N-th frame (default 1)
  --quiet               no progress lines
  --help                this text

The same seed, options and input give the same "stateHash"; a run replayed from its
--record file with --input (and the same other options) reproduces it.
)";

bool parseOptions(int argc, char** argv, Options& o, std::string& err, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = nullptr;
        auto value = [&]() -> bool {
            if (i + 1 >= argc) {
                err = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto number = [&](auto& out, auto convert) -> bool {
            if (!value()) return false;
            size_t used = 0;
            try {
                out = convert(std::string(v), &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != std::strlen(v)) {
                err = "bad value for " + a + ": '" + v + "'";
                return false;
            }
            return true;
        };
        auto toInt = [](const std::string& s, size_t* used) { return std::stoi(s, used); };
        auto toFloat = [](const std::string& s, size_t* used) { return std::stof(s, used); };
        auto toU64 = [](const std::string& s, size_t* used) {
            if (!s.empty() && s[0] == '-') throw std::invalid_argument(s);
            return std::stoull(s, used);
        };
        bool ok = true;
        if (a == "--headless") o.headless = true;
        else if (a == "--bot") o.bot = true;
        else if (a == "--no-bot") o.bot = false;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--help" || a == "-h") {
            help = true;
            return true;
        } else if (a == "--content") ok = value() && (o.content = v, true);
        else if (a == "--data-dir") ok = value() && (o.dataDir = v, true);
        else if (a == "--start") ok = value() && (o.start = v, true);
        else if (a == "--input") ok = value() && (o.input = v, true);
        else if (a == "--record") ok = value() && (o.record = v, true);
        else if (a == "--trace") ok = value() && (o.trace = v, true);
        else if (a == "--watch") ok = value() && (o.watch = v, true);
        else if (a == "--channel") ok = value() && (o.channel = v, true);
        else if (a == "--seed") ok = number(o.seed, toU64);
        else if (a == "--dt") ok = number(o.dt, toFloat);
        else if (a == "--missions") ok = number(o.missions, toInt);
        else if (a == "--trace-every") ok = number(o.traceEvery, toInt);
        else if (a == "--video-delay") ok = number(o.videoDelay, toFloat);
        else if (a == "--max-seconds") {
            float t = 0;
            ok = number(t, toFloat);
            o.maxSeconds = t;
        } else if (a == "--coins") {
            int c = 0;
            ok = number(c, toInt);
            o.coins = c;
        } else if (a == "--pref") {
            if (!(ok = value())) break;
            std::string key, text;
            if (!eng::PrefsStore::splitAssignment(v, key, text)) {
                err = "--pref wants KEY=VALUE, got '" + std::string(v) + "'";
                return false;
            }
            o.prefs.emplace_back(key, text);
        } else {
            err = "unknown option '" + a + "' (see --help)";
            return false;
        }
        if (!ok) return false;
    }
    if (!(o.dt > 0 && o.dt <= 1)) err = "--dt must be in (0, 1]";
    else if (o.maxSeconds && !(*o.maxSeconds > 0)) err = "--max-seconds must be positive";
    else if (o.missions < 1) err = "--missions must be at least 1";
    else if (o.channel != "Vivo" && o.channel != "Oppo" && o.channel != "Other")
        err = "--channel must be Vivo, Oppo or Other";
    else if (!(o.videoDelay >= 0)) err = "--video-delay must not be negative";
    else if (o.coins && *o.coins < 0) err = "--coins must not be negative";
    else if (o.traceEvery < 1) err = "--trace-every must be at least 1";
    else if (!o.watch.empty() && o.trace.empty()) err = "--watch needs --trace FILE";
    else if (!o.trace.empty() && o.watch.empty()) err = "--trace needs --watch FIELDS";
    return err.empty();
}

void seedStores(const Options& o) {
    for (const auto& [key, text] : o.prefs) eng::prefs().setFromText(key, text);
    if (o.coins) eng::funds().add(keys::Coins, *o.coins - eng::funds().balance(keys::Coins));
}

namespace {

// A world on clean ground: class statics, input and the random generator as at launch.
std::unique_ptr<eng::World> freshWorld(uint64_t seed) {
    eng::Statics::resetAll();
    eng::touch().clear();
    eng::keys().clear();
    eng::Random::global().setSeed(seed);
    return std::make_unique<eng::World>();
}

}  // namespace

Session::Session(Options o)
    : opt_(std::move(o)), world_(freshWorld(opt_.seed)), feed_(*world_), bot_(feed_, opt_.seed) {
    eng::SimulatedHost::Config host;
    host.channel = opt_.channel;
    host.videoDelay = opt_.videoDelay;
    eng::setHost(std::make_unique<eng::SimulatedHost>(host));
}

Session::~Session() {
    world_.reset();
    eng::Statics::resetAll();
}

bool Session::start(std::string& error) {
    eng::Content& c = eng::content();
    c.setRoot(opt_.content.empty() ? std::string(PROWL_CONTENT_DIR) : opt_.content);
    if (!c.loadBuildList(error) || !c.loadResources(error)) return false;
    c.install(*world_);
    if (!opt_.input.empty()) {
        std::ifstream in(opt_.input);
        if (!in) {
            error = "cannot read input script " + opt_.input;
            return false;
        }
        if (!parseInputScript(in, opt_.input, script_, error)) return false;
    }
    if (!opt_.record.empty()) {
        record_.open(opt_.record, std::ios::trunc);
        if (!record_) {
            error = "cannot write " + opt_.record;
            return false;
        }
        record_ << "# prowl input recording (seed " << opt_.seed << ", dt " << opt_.dt << ")\n";
        feed_.setRecording(&record_);
    }
    if (!opt_.trace.empty()) {
        if (!tracer_.watch(opt_.watch, error)) return false;
        tracer_.setEvery(opt_.traceEvery);
        trace_.open(opt_.trace, std::ios::trunc);
        if (!trace_) {
            error = "cannot write " + opt_.trace;
            return false;
        }
    }
    const auto& scenes = c.buildList();
    std::string first = opt_.start.empty() ? (scenes.empty() ? std::string() : scenes.front()) : opt_.start;
    if (first.empty()) {
        error = "the build list is empty";
        return false;
    }
    if (!world_->loadSceneNow(first, &error)) return false;
    return true;
}

void Session::frame() {
    ++frames_;
    double now = world_->time().unscaledTime;
    feed_.beginFrame(frames_, now);
    feed_.applyDue(script_, nextEvent_);
    if (opt_.botOn()) bot_.think(*world_, now, {true});
    world_->frame(opt_.dt);
    if (!world_->lastLoadError().empty()) dataError_ = world_->lastLoadError();
    observe();
    if (trace_.is_open()) tracer_.write(trace_, *world_, frames_, world_->time().unscaledTime);
}

void Session::observe() {
    gameplay* gp = gameplay::ins.get();
    if (gp != lastController_) {
        lastController_ = gp;
        lastKills_ = gp ? gp->kills : 0;
        successUp_ = failUp_ = false;
        if (gp) outcome_ = "running";  // a new mission (or a restart) begins
    }
    if (!gp) return;
    mission_ = gp->Currentlevel;
    lvlScore_ = gp->lvlScore;
    kills_ += gp->kills - lastKills_;  // every death, also two in one frame or past a full bar
    lastKills_ = gp->kills;
    bool success = gp->Success && gp->Success->activeInHierarchy();
    bool fail = gp->fail && gp->fail->activeInHierarchy();
    if (success && !successUp_) {
        ++missionsWon_;
        levelAtWin_ = eng::prefs().getInt(keys::Level, 0);
        outcome_ = "success";
    } else if (fail && !failUp_) {
        outcome_ = "failure";
    } else if (!success && !fail && outcome_ == "failure") {
        outcome_ = "running";  // revived
    }
    successUp_ = success;
    failUp_ = fail;
}

bool Session::finished() const {
    if (!dataError_.empty()) return true;
    if (world_->time().unscaledTime >= opt_.timeLimit() - 1e-6) return true;
    if (missionsWon_ < opt_.missions) return false;
    // With someone at the controls the run ends once "next mission" stored the next level.
    bool controlled = opt_.botOn() || !script_.empty();
    return !controlled || eng::prefs().getInt(keys::Level, 0) > levelAtWin_;
}

void Session::run() {
    while (!finished()) {
        frame();
        if (!opt_.quiet && world_->time().unscaledTime >= nextProgress_ - 1e-6) {
            std::printf("%s\n", progressLine().c_str());
            std::fflush(stdout);
            nextProgress_ += 10;
        }
    }
}

std::string Session::progressLine() const {
    char buf[256];
    std::string hp = "-";
    if (eng::GameObject* p = world_->findWithTag("Player"))
        if (auto* s = p->getComponent<StatusC>()) hp = std::to_string(s->health) + "/" + std::to_string(s->maxHealth);
    std::snprintf(buf, sizeof buf, "[%7.1fs] %-18s mission %d  kills %d  coins %d  hp %s  %s",
                  world_->time().unscaledTime, world_->activeScene().name.c_str(), mission_, kills_,
                  eng::funds().balance(keys::Coins), hp.c_str(), outcome_.c_str());
    return buf;
}

uint64_t Session::stateHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mixBits = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (i * 8)) & 0xff)) * 1099511628211ull;
    };
    auto mix = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mixBits(bits);
    };
    for (char ch : world_->activeScene().name) mixBits(static_cast<unsigned char>(ch));
    mixBits(static_cast<uint64_t>(frames_));
    for (const auto& o : world_->objects()) {
        if (!o->isLive()) continue;
        const eng::Transform& t = o->transform();
        eng::Vec3 p = t.position();
        eng::Quat q = t.rotation();
        mix(p.x), mix(p.y), mix(p.z);
        mix(q.x), mix(q.y), mix(q.z), mix(q.w);
        mixBits(o->activeInHierarchy());
        if (auto* s = o->getComponent<StatusC>()) mixBits(static_cast<uint64_t>(s->health));
    }
    mixBits(static_cast<uint64_t>(eng::funds().balance(keys::Coins)));
    mixBits(static_cast<uint64_t>(eng::prefs().getInt(keys::Level, 0)));
    return h;
}

nlohmann::json Session::summary(double wallSeconds) const {
    return {{"scene", world_->activeScene().name},
            {"mission", mission_},
            {"level", eng::prefs().getInt(keys::Level, 0)},
            {"outcome", outcome_},
            {"missionsWon", missionsWon_},
            {"kills", kills_},
            {"coins", eng::funds().balance(keys::Coins)},
            {"lvlScore", lvlScore_},
            {"frames", frames_},
            {"simSeconds", world_->time().unscaledTime},
            {"wallSeconds", wallSeconds},
            {"stateHash", std::to_string(stateHash())}};
}

}  // namespace prowl::headless
