#include "app/headless/Session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/EngineSystems.h"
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

namespace {

// The runner's options after the shared ones; parsing and the help both read this list.
void describe(cli::CommandLine& cl, Options& o) {
    cl.number("--missions", "N", o.missions, cli::Range<int>{1}, "play N missions in a row, 1 or more (default 1)");
    cl.number("--max-seconds", "T", o.maxSeconds, cli::Range<float>{.low = 0, .lowExcluded = true},
              "stop after T simulated seconds, more than 0 (default 120 + 900 per mission)");
    cl.flagPair("--bot", "--no-bot", o.bot,
                "let the built-in bot play, or not (default: on, off when --input is given)");
    cl.text("--input", "FILE", o.input, "play an input script (format in README.md)");
    cl.text("--record", "FILE", o.record, "write the input actually applied, the bot's included, as an input script");
    cl.text("--trace", "FILE", o.trace, "write watched fields as JSON lines (with --watch)");
    cl.text("--watch", "FIELDS", o.watch, "fields to trace: object.Component.field,... (with --trace)");
    cl.number("--trace-every", "N", o.traceEvery, cli::Range<int>{1}, "trace every N-th frame, 1 or more (default 1)");
    cl.flag("--quiet", o.quiet, true, "no progress lines");
    cl.footer(
        "The same seed, options and input give the same \"stateHash\"; a run replayed from its --record file with "
        "--input (and the same other options) reproduces it.");
}

constexpr const char* kAbout =
    "Plays Prowl without a window at a fixed frame time: boot, menus, shop, loading and the missions, with the "
    "built-in bot at the controls unless told otherwise. Prints a progress line per simulated 10 s and a JSON "
    "summary line at the end.";

}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& err, bool& help) {
    cli::CommandLine cl("prowl", kAbout, o);
    describe(cl, o);
    cli::CommandLine::Outcome got = cl.parse(argc, argv, err);
    help = got == cli::CommandLine::Outcome::Help;
    if (got != cli::CommandLine::Outcome::Run) return help;
    if (!o.watch.empty() && o.trace.empty()) err = "--watch needs --trace FILE";
    else if (!o.trace.empty() && o.watch.empty()) err = "--trace needs --watch FIELDS";
    return err.empty();
}

std::string helpText() {
    Options o;
    cli::CommandLine cl("prowl", kAbout, o);
    describe(cl, o);
    return cl.help();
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
    auto w = std::make_unique<eng::World>();
    eng::installEngineSystems(*w);
    return w;
}

}  // namespace

Session::Session(Options o)
    : opt_(std::move(o)), world_(freshWorld(opt_.seed)), feed_(*world_), bot_(feed_, opt_.seed) {
    eng::SimulatedHost::Config host;
    host.channel = opt_.channel;
    host.videoDelay = opt_.videoSeconds;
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
    const double now = world_->time().unscaledTime;
    if (gp != lastController_) {
        lastController_ = gp;
        lastKills_ = gp ? gp->kills : 0;
        lastPlayerKills_ = gp ? gp->playerKills : 0;
        successUp_ = failUp_ = false;
        if (gp) {
            outcome_ = "running";  // a new mission (or a restart) begins
            missionStart_ = now;
            missionTable_.push_back({gp->Currentlevel});
        }
    }
    if (!gp) return;
    mission_ = gp->Currentlevel;
    lvlScore_ = gp->lvlScore;
    // Every death, also two in one frame or past a full bar.
    const int newKills = gp->kills - lastKills_, newPlayerKills = gp->playerKills - lastPlayerKills_;
    kills_ += newKills;
    playerKills_ += newPlayerKills;
    lastKills_ = gp->kills;
    lastPlayerKills_ = gp->playerKills;
    MissionRecord& row = missionTable_.back();
    if (row.outcome != "success") {  // a row counts the mission's kills up to its win
        row.kills += newKills;
        row.playerKills += newPlayerKills;
        row.seconds = now - missionStart_;
    }
    bool success = gp->Success && gp->Success->activeInHierarchy();
    bool fail = gp->fail && gp->fail->activeInHierarchy();
    if (success && !successUp_) {
        ++missionsWon_;
        levelAtWin_ = eng::prefs().getInt(keys::Level, 0);
        outcome_ = "success";
        row.outcome = outcome_;
        if (!opt_.quiet)
            std::printf("[%7.1fs] mission %d won: kills %d (player %d, others %d) in %.1f s\n", now, row.mission,
                        row.kills, row.playerKills, row.kills - row.playerKills, row.seconds);
    } else if (fail && !failUp_) {
        outcome_ = "failure";
    } else if (!success && !fail && outcome_ == "failure") {
        outcome_ = "running";  // revived
    }
    if (row.outcome != "success") row.outcome = outcome_;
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
    char buf[320];
    std::string hp = "-";
    if (eng::GameObject* p = world_->findWithTag("Player"))
        if (auto* s = p->getComponent<StatusC>()) hp = std::to_string(s->health) + "/" + std::to_string(s->maxHealth);
    std::snprintf(buf, sizeof buf, "[%7.1fs] %-18s mission %d  kills %d (player %d)  coins %d  hp %s  %s",
                  world_->time().unscaledTime, world_->activeScene().name.c_str(), mission_, kills_, playerKills_,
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
    nlohmann::json table = nlohmann::json::array();
    for (const MissionRecord& r : missionTable_)
        table.push_back({{"mission", r.mission},
                         {"outcome", r.outcome},
                         {"kills", r.kills},
                         {"playerKills", r.playerKills},
                         {"otherKills", r.kills - r.playerKills},
                         {"seconds", std::round(r.seconds * 10) / 10}});
    return {{"scene", world_->activeScene().name},
            {"mission", mission_},
            {"level", eng::prefs().getInt(keys::Level, 0)},
            {"outcome", outcome_},
            {"missionsWon", missionsWon_},
            {"kills", kills_},
            {"playerKills", playerKills_},
            {"otherKills", kills_ - playerKills_},
            {"missionTable", table},
            {"coins", eng::funds().balance(keys::Coins)},
            {"lvlScore", lvlScore_},
            {"frames", frames_},
            {"simSeconds", world_->time().unscaledTime},
            {"wallSeconds", wallSeconds},
            {"saveErrors", eng::storeSaveErrors()},
            {"stateHash", std::to_string(stateHash())}};
}

}  // namespace prowl::headless
