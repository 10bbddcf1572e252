#include "app/headless/Session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/EngineSystems.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/HostRecorder.h"
#include "engine/host/SimulatedHost.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"
#include "menus/guimenu.h"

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
    cl.text("--input", "FILE", o.input, "play an input script (every event in docs/runner.md)");
    cl.text("--record", "FILE", o.record, "write the input actually applied, the bot's included, as an input script");
    cl.text("--trace", "FILE", o.trace, "write watched fields as JSON lines (with --watch)");
    cl.text("--watch", "ITEMS", o.watch, "what to trace, comma-separated (every form below; with --trace)");
    cl.number("--trace-every", "N", o.traceEvery, cli::Range<int>{1}, "trace every N-th frame, 1 or more (default 1)");
    cl.value(
        "--video-result", "complete|skip|fail",
        [&o](const std::string& v) {
            using R = Options::VideoResult;
            if (v == "complete") o.videoResult = R::Complete;
            else if (v == "skip") o.videoResult = R::Skip;
            else if (v == "fail") o.videoResult = R::Fail;
            else return "must be complete, skip or fail, got '" + v + "'";
            return std::string();
        },
        "what a rewarded video does: plays to the end and pays (default), is closed after its time without "
        "paying, or fails at once; the host sends no answer for the last two");
    cl.flag("--quiet", o.quiet, true, "no progress lines");
    cl.footer(
        "Input scripts (--input) hold control events (axis, press, release, tap, hold, key, keyaxis, click, down, "
        "up) and staging events (set, call, static, place, host, quit); --watch takes object.Component.field, "
        "object.object.tag|active|..., static.Class.name, count.pattern, active.pattern, audio, gui and ui. "
        "docs/runner.md lists every form with an example. A bad script or watch list exits with status 2 before "
        "the run; an event whose object is missing when it is due ends the run with status 2. "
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

// Class statics and input as at launch (input edges count frames from the start again).
void cleanGround() {
    eng::Statics::resetAll();
    eng::touch().clear();
    eng::keys().clear();
    eng::InputSource::setFrame(0);
}

// A world on clean ground, with the random generator as at launch.
std::unique_ptr<eng::World> freshWorld(uint64_t seed) {
    cleanGround();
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
    host.videoDelay = opt_.videoResult == Options::VideoResult::Fail ? 0.0 : opt_.videoSeconds;
    host.videosComplete = opt_.videoResult == Options::VideoResult::Complete;
    host_ = &logs_.installHost(std::make_unique<eng::SimulatedHost>(host));
    // The game's own quit control ends the run like a scripted quit.
    guimenu::onQuit = [this] {
        eng::Log::info("quit");
        quit_ = true;
    };
}

Session::~Session() {
    world_.reset();
    cleanGround();
}

bool Session::start(std::string& error) {
    // What the person running it got wrong (status 2) comes apart from content that does not
    // load (status 3).
    auto refuse = [&] {
        inputRefused_ = true;
        return false;
    };
    if (!logs_.open(
            opt_,
            [this] {
                return std::pair<int64_t, double>{frames_, world_ ? world_->time().unscaledTime : 0.0};
            },
            error))
        return refuse();
    lastCoins_ = eng::funds().balance(keys::Coins);
    eng::Content& c = eng::content();
    c.setRoot(opt_.content.empty() ? std::string(PROWL_CONTENT_DIR) : opt_.content);
    if (!c.loadBuildList(error) || !c.loadResources(error)) return false;
    c.install(*world_);
    // Scripts and watch lists are checked against the registry and the resources loaded above.
    if (!opt_.input.empty()) {
        std::ifstream in(opt_.input);
        if (!in) {
            error = "cannot read input script " + opt_.input;
            return refuse();
        }
        if (!parseInputScript(in, opt_.input, script_, error)) return refuse();
    }
    if (!opt_.record.empty()) {
        record_.open(opt_.record, std::ios::trunc);
        if (!record_) {
            error = "cannot write " + opt_.record;
            return refuse();
        }
        record_ << "# prowl input recording (seed " << opt_.seed << ", dt " << opt_.dt << ")\n";
        feed_.setRecording(&record_);
    }
    if (!opt_.trace.empty()) {
        if (!tracer_.watch(opt_.watch, error)) return refuse();
        tracer_.setEvery(opt_.traceEvery);
        trace_.open(opt_.trace, std::ios::trunc);
        if (!trace_) {
            error = "cannot write " + opt_.trace;
            return refuse();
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
    if (!feed_.error().empty() || feed_.quitRequested()) {
        --frames_;  // the run ends before this frame
        return;
    }
    if (opt_.botOn()) bot_.think(*world_, now, {true});
    world_->frame(opt_.dt);
    if (!world_->lastLoadError().empty()) dataError_ = world_->lastLoadError();
    observe();
    if (trace_.is_open()) tracer_.write(trace_, *world_, frames_, world_->time().unscaledTime);
}

// Deaths and revives of the player: its status turning dead, and back.
void Session::countPlayer() {
    if (eng::GameObject* p = world_->findWithTag("Player"))
        if (auto* s = p->getComponent<StatusC>(); s && s != player_.get()) {
            player_.reset(s);
            playerDead_ = s->dead;
        }
    if (StatusC* s = player_.get()) {
        if (s->dead && !playerDead_) ++deaths_;
        if (!s->dead && playerDead_) ++revives_;
        playerDead_ = s->dead;
    }
}

void Session::observe() {
    countPlayer();
    int coins = eng::funds().balance(keys::Coins);
    if (coins > lastCoins_) coinsEarned_ += coins - lastCoins_;
    else coinsSpent_ += lastCoins_ - coins;
    lastCoins_ = coins;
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
    if (!dataError_.empty() || !feed_.error().empty() || quit_ || feed_.quitRequested()) return true;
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
            {"deaths", deaths_},
            {"revives", revives_},
            {"coinsEarned", coinsEarned_},
            {"coinsSpent", coinsSpent_},
            {"hostCalls", &eng::host() == host_ ? nlohmann::json(host_->callCounts()) : nlohmann::json()},
            {"stateHash", std::to_string(stateHash())}};
}

}  // namespace prowl::headless
