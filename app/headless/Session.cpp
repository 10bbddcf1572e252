/*
 * Plays the game without a window, one fixed time step after another, and reports the result as a
 * JSON summary. parseOptions fills an Options and seedStores presets the stores; a Session then
 * needs keepJournal, start and run in that order before summary means anything. Inside a frame,
 * input goes through feed_ to the world, observe turns the world's state into tallies, and the
 * journal keeps input and tallies so that resume can rebuild a level by playing it again. Menu
 * callbacks do no work themselves: they set flags that finished and frame read later. Class
 * statics, stores and input are shared by the whole process, so Sessions must not overlap.
 */
#include "app/headless/Session.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/EngineSystems.h"
#include "engine/components/Camera.h"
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
#include "menus/ResumeOffer.h"
#include "menus/guimenu.h"

#ifndef PROWL_CONTENT_DIR
// The content root start falls back on when the options name none; a build may define its own.
#define PROWL_CONTENT_DIR "content"
#endif

namespace prowl::headless {

namespace {

// The runner's options after the shared ones; parsing and the help both read this list.
void describe(cli::CommandLine& cl, Options& o) {
    cl.number("--missions", "N", o.missions, cli::Range<int>{1}, "play N missions in a row, 1 or more (default 1)");
    // The bound itself is excluded: 0 is refused, 0.5 is accepted.
    cl.number("--max-seconds", "T", o.maxSeconds, cli::Range<float>{.low = 0, .lowExcluded = true},
              "stop after T simulated seconds, more than 0 (default 120 + 900 per mission)");
    cl.flagPair("--bot", "--no-bot", o.bot,
                "let the built-in bot play, or not (default: on, off when --input is given)");
    cl.text("--input", "FILE", o.input, "play an input script (every event in docs/runner.md)");
    cl.text("--record", "FILE", o.record, "write the input actually applied, the bot's included, as an input script");
    cl.text("--death-replay", "FILE", o.deathReplay,
            "when the failure panel shows, play the last 10 s before the death again from the level's journal and "
            "write them to FILE as JSON lines (camera, player, and --watch items); the first 10 deaths of a run");
    cl.text("--trace", "FILE", o.trace, "write watched fields as JSON lines (with --watch)");
    cl.text("--watch", "ITEMS", o.watch, "what to trace, comma-separated (every form below; with --trace)");
    cl.number("--trace-every", "N", o.traceEvery, cli::Range<int>{1}, "trace every N-th frame, 1 or more (default 1)");
    // The parser's result is the error text, so an empty string means the value was accepted;
    // o.videoResult is left alone on a bad word.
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

// True means go on, with `help` telling whether to print the help or to run; false leaves the
// reason in `err`. A request for help returns before the checks between options, so it works
// beside an incomplete set of them.
bool parseOptions(int argc, char** argv, Options& o, std::string& err, bool& help) {
    cli::CommandLine cl("prowl", kAbout, o);
    describe(cl, o);
    cli::CommandLine::Outcome got = cl.parse(argc, argv, err);
    help = got == cli::CommandLine::Outcome::Help;
    if (got != cli::CommandLine::Outcome::Run) return help;
    // Watched items have two possible outputs, the trace and the death replay, so a watch list is
    // refused only when both are absent. A trace without a watch list would have no fields to
    // write.
    if (!o.watch.empty() && o.trace.empty() && o.deathReplay.empty())
        err = "--watch needs --trace FILE (or --death-replay FILE)";
    else if (!o.trace.empty() && o.watch.empty()) err = "--trace needs --watch FIELDS";
    // Success is read off `err` itself, so the caller passes in an empty string, as runProwl does.
    return err.empty();
}

// Builds the same command line as parseOptions over a throwaway Options, so the help needs no
// parsed arguments and follows describe whenever an option changes.
std::string helpText() {
    Options o;
    cli::CommandLine cl("prowl", kAbout, o);
    describe(cl, o);
    return cl.help();
}

// Runs after the stores are open and before Session::start, which takes the coin balance as its
// baseline. The coin store is changed by an amount, so a wanted balance is reached by the
// difference: asked for 500 while holding 120 adds 380, while holding 800 adds -300. With no coins
// option the balance stays as saved.
void seedStores(const Options& o) {
    for (const auto& [key, text] : o.prefs) eng::prefs().setFromText(key, text);
    if (o.coins) eng::funds().add(keys::Coins, *o.coins - eng::funds().balance(keys::Coins));
}

namespace {

// Each replay plays the level again from its start, so a run that dies over and over
// replays only its first deaths.
constexpr int kMaxDeathReplays = 10;

// Class statics and input as at launch (input edges count frames from the start again).
void cleanGround() {
    // Touches process-wide state, so no world that is still in use may be alive when this runs.
    eng::Statics::resetAll();
    eng::touch().clear();
    eng::keys().clear();
    eng::InputSource::setFrame(0);
}

// A world on clean ground, with the random generator as at launch.
std::unique_ptr<eng::World> freshWorld(uint64_t seed) {
    cleanGround();
    // Seeded before the world and its systems are made, so whatever they draw while being set up
    // is the same for the same seed.
    eng::Random::global().setSeed(seed);
    auto w = std::make_unique<eng::World>();
    eng::installEngineSystems(*w);
    return w;
}

}  // namespace

// `o` is moved from, so the rest reads opt_. The initialisers lean on each other: the world needs
// opt_.seed, the feed needs the world and the bot needs the feed. Members are initialised in the
// order the class declares them, so that order must stay.
Session::Session(Options o)
    : opt_(std::move(o)), world_(freshWorld(opt_.seed)), feed_(*world_), bot_(feed_, opt_.seed) {
    eng::SimulatedHost::Config host;
    host.channel = opt_.channel;
    // With videoSeconds at 5, Complete gives a delay of 5 that ends completed, Skip a delay of 5
    // that does not, and Fail a delay of 0 that does not.
    host.videoDelay = opt_.videoResult == Options::VideoResult::Fail ? 0.0 : opt_.videoSeconds;
    host.videosComplete = opt_.videoResult == Options::VideoResult::Complete;
    installHost(host);
    installQuitHook();
}

// The game's own quit control ends the run like a scripted quit.
void Session::installQuitHook() {
    // Raises a flag instead of stopping anything: the frame in progress plays to its end and
    // finished then ends the loop. The callback holds `this`, so it must not be called after the
    // Session is gone.
    guimenu::onQuit = [this] {
        eng::Log::info("quit");
        quit_ = true;
    };
}

// The world goes first, while the journal it was attached to still exists, and the statics are
// reset once neither is left. Since that reset reaches the whole process, an old Session has to be
// destroyed before the next is built; runProwl empties its pointer first for this reason.
Session::~Session() {
    world_.reset();
    journal_.reset();
    cleanGround();
}

// logs_ is handed the host, and host_ is a plain pointer to it that owns nothing. A resume calls
// this again with the host settings from the journal, which moves host_ to the new one.
void Session::installHost(const eng::SimulatedHost::Config& config) {
    host_ = &logs_.installHost(std::make_unique<eng::SimulatedHost>(config));
}

// Just notes the settings; start builds the recorder from them, so a call after start has no
// effect on it. `ops` is kept by address and must outlive the Session.
void Session::keepJournal(std::filesystem::path file, eng::FileOps& ops, eng::Durability durability) {
    journalFile_ = std::move(file);
    journalOps_ = &ops;
    journalDurability_ = durability;
}

// Checks everything the run depends on, then either resumes a journalled level or loads the first
// scene. On false, `error` has the reason, inputRefused_ separates the user's mistakes from bad
// content, and resumeRefused_ is set if a journal was turned down. A Session that failed here is
// not started again; runProwl makes a new one.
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
                // The log asks for the frame and time whenever it needs them, including while
                // replaceWorld has no world in place, hence the null check.
                return std::pair<int64_t, double>{frames_, world_ ? world_->time().unscaledTime : 0.0};
            },
            error))
        return refuse();
    // Coins held before the first frame are a baseline, not income: starting with 500 and picking
    // up 20 reports 20 earned.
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
        // Notes the seed and frame time, which a replay of this recording needs to be given again
        // to come out the same.
        record_ << "# prowl input recording (seed " << opt_.seed << ", dt " << opt_.dt << ")\n";
    }
    // Set even without a record file, because the journal takes its input from the same buffer;
    // takeRecorded empties it into both.
    feed_.setRecording(&recorded_);
    if (!opt_.deathReplay.empty()) {
        // Opened now, so a path that cannot be written stops the run here and not at the first
        // death.
        deathTrace_.open(opt_.deathReplay, std::ios::trunc);
        if (!deathTrace_) {
            error = "cannot write " + opt_.deathReplay;
            return refuse();
        }
    }
    // The list is checked before the trace file is opened, so a mistake in it does not wipe an
    // earlier trace.
    if (!opt_.watch.empty() && !tracer_.watch(opt_.watch, error)) return refuse();
    if (!opt_.trace.empty()) {
        tracer_.setEvery(opt_.traceEvery);
        trace_.open(opt_.trace, std::ios::trunc);
        if (!trace_) {
            error = "cannot write " + opt_.trace;
            return refuse();
        }
    }
    // What a later resume must match or restore: the content version is compared when the journal
    // is read, and the host's settings let resume install an equal host.
    JournalSettings journal;
    journal.contentVersion = contentVersion_ = contentVersion(c.root());
    journal.seed = opt_.seed;
    journal.fixedDt = opt_.dt;
    journal.durability = journalDurability_;
    const eng::SimulatedHost::Config& host = simulatedHost()->config();
    journal.host = {{"channel", host.channel},
                    {"videoDelay", host.videoDelay},
                    {"videosComplete", host.videosComplete},
                    {"manualVideos", host.manualVideos}};
    journal_ = std::make_unique<JournalRecorder>(journalFile_, journal, *journalOps_);
    // Attached before a scene is loaded or a level resumed, so the recorder is in place for both.
    journal_->attach(*world_);
    OpenJournal open = journalFile_.empty() ? OpenJournal{} : readJournal(*journalOps_, journalFile_, contentVersion_);
    // If the replay fails, the journal is marked refused with the replay's reason and takes the
    // same path below as one refused on reading.
    if (open.status == OpenJournal::Status::Usable && opt_.resume) {
        std::string why;
        if (resume(open.data, open.tornTail, why)) return true;
        open.status = OpenJournal::Status::Refused;
        open.reason = why;
    }
    if (open.status == OpenJournal::Status::Refused) {
        resumeRefused_ = "the journal " + journalFile_.string() + " is refused: " + open.reason;
        setJournalAside(*journalOps_, journalFile_, open.reason);
        // A failed resume may have left the world and tallies half changed, so nothing continues
        // from here. runProwl sees resumeRefused, builds a second Session and starts it with the
        // journal out of the way. When no resume was asked for, the start simply goes on.
        if (opt_.resume) {
            error = resumeRefused_;
            return false;
        }
    }
    offerResume(open);
    const auto& scenes = c.buildList();
    // A scene named in the options wins over the head of the build list, and then works even if
    // that list is empty.
    std::string first = opt_.start.empty() ? (scenes.empty() ? std::string() : scenes.front()) : opt_.start;
    if (first.empty()) {
        error = "the build list is empty";
        return false;
    }
    if (!world_->loadSceneNow(first, &error)) return false;
    // Frame 0 shows the journal the first scene before a frame has run. The tallies are passed as
    // a callback, so the recorder decides when they are built.
    journal_->afterFrame(*world_, 0, feed_, [this] { return frontEndState(); });
    return true;
}

// One simulated step. The journal opens the frame first, input is applied before the world moves,
// and the tallies are updated before the journal closes the frame, so what it stores belongs to
// the state just reached.
void Session::frame() {
    ++frames_;
    double now = world_->time().unscaledTime;
    journal_->beforeFrame(frames_, opt_.dt);
    feed_.beginFrame(frames_, now);
    feed_.applyDue(script_, nextEvent_);
    if (!feed_.error().empty() || feed_.quitRequested()) {
        --frames_;  // the run ends before this frame
        // The recording keeps what was applied; the journal, whose frames end here, does not.
        takeRecorded(false);
        return;
    }
    // The bot acts through feed_, as the script does, so its input ends up in the recording and
    // the journal too.
    if (opt_.botOn()) bot_.think(*world_, now, {true});
    world_->frame(opt_.dt);
    if (!world_->lastLoadError().empty()) dataError_ = world_->lastLoadError();
    takeRecorded();
    // observe overwrites failUp_, so the earlier value is kept to catch the moment the panel
    // appears; otherwise a replay would run on every frame it stays up.
    const bool failedBefore = failUp_;
    observe();
    journal_->afterFrame(*world_, frames_, feed_, [this] { return frontEndState(); });
    if (trace_.is_open()) tracer_.write(trace_, *world_, frames_, world_->time().unscaledTime);
    if (failUp_ && !failedBefore && deathTrace_.is_open()) replayDeath();
    // Last in the frame, because it destroys world_; the menu's callback arrives while that world
    // may still be running and so only sets the flag.
    if (resumeAsked_) resumeFromMenu();
}

// Moves the input applied since the last call to its readers and empties the buffer, so nothing is
// written twice. With `journal` false only the record file gets it.
void Session::takeRecorded(bool journal) {
    std::string text = recorded_.str();
    if (text.empty()) return;
    recorded_.str({});
    if (record_.is_open()) record_ << text;
    if (journal) journal_->add(text);
}

nlohmann::json Session::frontEndState() const {
    nlohmann::json table = nlohmann::json::array();
    for (const MissionRecord& r : missionTable_)
        table.push_back({r.mission, r.outcome, r.kills, r.playerKills, r.seconds});
    // The keys and the row order must match what resume reads. A row is an array of five, such as
    // [3, "running", 5, 4, 42.5] for mission, outcome, kills, player kills and seconds.
    // controllerSeen says that the table already has a row for the current controller, so a resume
    // does not add a second one.
    return {{"kills", kills_},
            {"missionsWon", missionsWon_},
            {"mission", mission_},
            {"lvlScore", lvlScore_},
            {"levelAtWin", levelAtWin_},
            {"outcome", outcome_},
            {"nextProgress", nextProgress_},
            {"lastCoins", lastCoins_},
            {"coinsEarned", coinsEarned_},
            {"coinsSpent", coinsSpent_},
            {"playerKills", playerKills_},
            {"lastKills", lastKills_},
            {"lastPlayerKills", lastPlayerKills_},
            {"missionStart", missionStart_},
            {"missionTable", table},
            {"controllerSeen", lastController_ && lastController_ == gameplay::ins.get()},
            {"death", death_.state()}};
}

// Restores the tallies from the journal's header, then plays its frames again in world_ until the
// live state is back. On false the Session may be partly changed, so the callers replace the
// Session or the world before going on.
bool Session::resume(const JournalData& data, bool tornTail, std::string& error) {
    const auto wallStart = std::chrono::steady_clock::now();
    const nlohmann::json& header = data.header;
    // The replay must step as the recording did, so the journal's frame time overrides the option;
    // null leaves the option in force.
    if (!header.at("dt").is_null()) opt_.dt = header.at("dt").get<float>();
    // The front end's own tallies at the level's start; a journal whose figures are not
    // the ones written is refused like any other damage.
    try {
        // A missing key takes its default, while a key of the wrong type throws and refuses the
        // journal.
        const nlohmann::json& fe = header.value("frontEnd", nlohmann::json::object());
        kills_ = fe.value("kills", 0);
        missionsWon_ = fe.value("missionsWon", 0);
        mission_ = fe.value("mission", 0);
        lvlScore_ = fe.value("lvlScore", 0);
        levelAtWin_ = fe.value("levelAtWin", 0);
        outcome_ = fe.value("outcome", std::string("running"));
        nextProgress_ = fe.value("nextProgress", 10.0);
        lastCoins_ = fe.value("lastCoins", 0);
        coinsEarned_ = fe.value("coinsEarned", int64_t(0));
        coinsSpent_ = fe.value("coinsSpent", int64_t(0));
        playerKills_ = fe.value("playerKills", 0);
        lastKills_ = fe.value("lastKills", 0);
        lastPlayerKills_ = fe.value("lastPlayerKills", 0);
        missionStart_ = fe.value("missionStart", 0.0);
        missionTable_.clear();
        for (const nlohmann::json& r : fe.value("missionTable", nlohmann::json::array()))
            if (r.is_array() && r.size() == 5)
                missionTable_.push_back(
                    {r[0].get<int>(), r[1].get<std::string>(), r[2].get<int>(), r[3].get<int>(), r[4].get<double>()});
        // The empty-table check matters: an adopted controller gets no new row, and observe goes
        // on to use the table's last one.
        adoptController_ = fe.value("controllerSeen", false) && !missionTable_.empty();
        death_.setState(fe.value("death", nlohmann::json::object()));
    } catch (const nlohmann::json::exception& e) {
        error = std::string("its front end's figures are unusable (") + e.what() + ")";
        return false;
    }
    frames_ = data.startFrame;
    // At least 1, since it is a divisor. From frame 600 to 3600 the total is 3000, so frame 2100
    // gives tenth 5 and prints 50%.
    const int64_t total = std::max<int64_t>(1, data.endFrame - data.startFrame);
    int shownTenth = -1;
    auto progress = [&] {
        if (opt_.quiet) return;
        int tenth = static_cast<int>(10 * (frames_ - data.startFrame) / total);
        if (tenth == shownTenth) return;
        shownTenth = tenth;
        std::printf("resuming mission %d: [%s%s] %3d%%\n", data.mission, std::string(size_t(tenth), '#').c_str(),
                    std::string(size_t(10 - tenth), '.').c_str(), tenth * 10);
        std::fflush(stdout);
    };
    progress();
    // The callback mirrors the second half of frame for replayed frames. Script events due in them
    // are skipped, because the journal already holds their effect, and no death replay is started
    // for deaths seen on the way.
    const bool resumedNow = resumeLevel(
        *world_, feed_, *journal_, data, [this](const eng::SimulatedHost::Config& c) { installHost(c); },
        [&](const JournalReplay& replay) {
            frames_ = replay.frame();
            if (!world_->lastLoadError().empty()) dataError_ = world_->lastLoadError();
            takeRecorded();
            observe();
            feed_.skipDue(script_, nextEvent_);
            if (trace_.is_open()) tracer_.write(trace_, *world_, frames_, world_->time().unscaledTime);
            progress();
        },
        error);
    if (!resumedNow) return false;
    resumed_ = true;
    resumedTornTail_ = tornTail;
    resumedAt_ = frames_;
    resumeWall_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!opt_.quiet) {
        std::printf("resumed mission %d at frame %lld (%.1f s into the level) in %.2f s\n", data.mission,
                    static_cast<long long>(frames_), data.secondsTo(frames_), resumeWall_);
        std::fflush(stdout);
    }
    return true;
}

// An offer is a mission number, with 0 for none. The callback raises a flag that frame acts on
// once the world's step is over.
void Session::offerResume(const OpenJournal& open) {
    ResumeOffer::offered = open.status == OpenJournal::Status::Usable ? open.data.mission : 0;
    ResumeOffer::onResume = [this] { resumeAsked_ = true; };
}

// The menu's world goes; the level is built again in a new one, the way a fresh start would.
void Session::replaceWorld() {
    // Emptied before freshWorld runs: a plain assignment would build the new world first and reset
    // the statics under the old one, then destroy the old one on top of the new one's state.
    world_.reset();
    world_ = freshWorld(opt_.seed);
    // feed_ and the journal were tied to the old world and are pointed at the new one; the quit
    // hook follows because freshWorld resets the class statics.
    feed_.setWorld(*world_);
    eng::content().install(*world_);
    journal_->attach(*world_);
    installQuitHook();
}

// Reads the journal afresh, then resumes in a new world. If the file is refused on reading or the
// replay fails, it is set aside and a second new world starts at the first scene, so nothing half
// replayed is kept. With no journal the menu just carries on.
void Session::resumeFromMenu() {
    resumeAsked_ = false;
    OpenJournal open = readJournal(*journalOps_, journalFile_, contentVersion_);
    std::string why = open.reason;
    if (open.status == OpenJournal::Status::None) return;
    if (open.status == OpenJournal::Status::Usable) {
        replaceWorld();
        if (resume(open.data, open.tornTail, why)) return;
    }
    resumeRefused_ = "the journal " + journalFile_.string() + " is refused: " + why;
    eng::Log::error(resumeRefused_);
    setJournalAside(*journalOps_, journalFile_, why);
    // Back to the start of the game, the saved progress as it was.
    replaceWorld();
    const auto& scenes = eng::content().buildList();
    std::string error;
    if (scenes.empty() || !world_->loadSceneNow(scenes.front(), &error)) dataError_ = error;
    journal_->afterFrame(*world_, frames_, feed_, [this] { return frontEndState(); });
    // The journal has been set aside, so the offer is withdrawn while the callback stays in place.
    offerResume({});
}

void Session::replayDeath() {
    const int64_t deathFrame = death_.deathFrame();
    // Needs an open journal that starts before the death, since the replay has to play up to it.
    if (!journal_->open() || deathFrame <= journal_->startFrame() || deathReplays_ >= kMaxDeathReplays) return;
    JournalData data;
    std::string error;
    // Parsed from the text held by the recorder, up to the current frame, so the running level's
    // journal is used without being closed.
    if (!JournalData::parse(journal_->text(), data, error, frames_)) {
        eng::Log::warning("death replay: " + error);
        return;
    }
    // Counted before the replay begins, so one that fails to begin also uses up a place.
    ++deathReplays_;
    DeathReplay replay(std::move(data), deathFrame);
    if (replay.begin(error)) {
        deathTrace_ << nlohmann::json{{"deathReplay", deathReplays_},
                                      {"deathFrame", deathFrame},
                                      {"firstFrame", replay.firstFrame()},
                                      {"scene", replay.world().activeScene().name}}
                           .dump()
                    << '\n';
        auto vec = [](eng::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); };
        DeathWatch watch;
        while (replay.next(error)) {
            eng::World& w = replay.world();
            nlohmann::json line = {{"frame", replay.frame()}, {"time", w.time().unscaledTime}};
            if (eng::Camera* cam = eng::Camera::main()) {
                const eng::Transform& t = cam->gameObject().transform();
                line["camera"] = {{"position", vec(t.position())}, {"rotation", vec(t.eulerAngles())}};
            }
            watch.update(w, replay.frame());
            if (const StatusC* status = watch.status()) {
                const eng::GameObject& p = status->gameObject();
                line["player"] = {{"name", p.name()},
                                  {"position", vec(p.transform().position())},
                                  {"rotation", vec(p.transform().eulerAngles())},
                                  {"health", status->health}};
            }
            tracer_.addFields(line, w);
            // A name that is not valid UTF-8 gets replacement characters; the default handler
            // would throw and end the run.
            deathTrace_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
    }
    deathTrace_.flush();
    // A failed replay costs only its output: the run goes on with a warning.
    if (!error.empty()) eng::Log::warning("death replay: " + error);
}

// Turns the state after a frame, live or replayed, into tallies by comparing it with what the
// previous call saw. Missing a frame could lose a short change, such as a panel that opens and
// closes.
void Session::observe() {
    death_.update(*world_, frames_);
    int coins = eng::funds().balance(keys::Coins);
    // Works on the net change per frame: 120 to 150 earns 30, 150 to 100 spends 50, and earning 30
    // while spending 50 in one frame shows as 20 spent.
    if (coins > lastCoins_) coinsEarned_ += coins - lastCoins_;
    else coinsSpent_ += lastCoins_ - coins;
    lastCoins_ = coins;
    gameplay* gp = gameplay::ins.get();
    const double now = world_->time().unscaledTime;
    // First look after a resume: the controller is new but its mission was already counted, so it
    // is taken over without a new row and the restored baselines stay.
    if (gp != lastController_ && adoptController_ && gp) {
        lastController_ = gp;
    } else if (gp != lastController_) {
        lastController_ = gp;
        // The counts at first sight become the baseline, so kills the controller already carries
        // are not added again.
        lastKills_ = gp ? gp->kills : 0;
        lastPlayerKills_ = gp ? gp->playerKills : 0;
        successUp_ = failUp_ = false;
        if (gp) {
            outcome_ = "running";  // a new mission (or a restart) begins
            missionStart_ = now;
            missionTable_.push_back({gp->Currentlevel});
        }
    }
    // Valid for one call; a later controller is a new mission or a restart.
    adoptController_ = false;
    if (!gp) return;
    mission_ = gp->Currentlevel;
    lvlScore_ = gp->lvlScore;
    // Every death, also two in one frame or past a full bar.
    const int newKills = gp->kills - lastKills_, newPlayerKills = gp->playerKills - lastPlayerKills_;
    kills_ += newKills;
    playerKills_ += newPlayerKills;
    lastKills_ = gp->kills;
    lastPlayerKills_ = gp->playerKills;
    // The table has a row here, because a controller either added one above or was adopted with a
    // table that was not empty.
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
        // The stored level at the moment of the win, which finished compares with to see whether
        // the next one was stored.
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
    // A won row is final. Others follow the outcome, so a failed mission goes back to "running"
    // after a revive.
    if (row.outcome != "success") row.outcome = outcome_;
    successUp_ = success;
    failUp_ = fail;
}

bool Session::finished() const {
    if (!dataError_.empty() || !feed_.error().empty() || quit_ || feed_.quitRequested()) return true;
    // Time adds up from many small steps and can land just under the limit; the margin avoids one
    // extra frame.
    if (world_->time().unscaledTime >= opt_.timeLimit() - 1e-6) return true;
    if (missionsWon_ < opt_.missions) return false;
    // With someone at the controls the run ends once "next mission" stored the next level.
    bool controlled = opt_.botOn() || !script_.empty();
    // If the win was seen with level 3 stored, a controlled run goes on until 4 is stored. Without
    // bot or script no one would press the button, so it ends at once.
    return !controlled || eng::prefs().getInt(keys::Level, 0) > levelAtWin_;
}

void Session::run() {
    while (!finished()) {
        frame();
        if (!opt_.quiet && world_->time().unscaledTime >= nextProgress_ - 1e-6) {
            std::printf("%s\n", progressLine().c_str());
            std::fflush(stdout);
            // Steps by a fixed 10 from the last mark, not from the current time, so the lines do
            // not drift.
            nextProgress_ += 10;
        }
    }
    // The way out: what the level's journal has under way is kept.
    journal_->flush(*world_, frames_, feed_);
}

// Health shows as "-" when there is no player or it has no StatusC. A line longer than the buffer
// is cut, not overrun.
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

// The qualifier is needed: inside the class the plain name finds this method and hides the free
// function.
uint64_t Session::stateHash() const { return headless::stateHash(*world_, frames_); }

nlohmann::json Session::summary(double wallSeconds) const {
    nlohmann::json table = nlohmann::json::array();
    for (const MissionRecord& r : missionTable_)
        table.push_back({{"mission", r.mission},
                         {"outcome", r.outcome},
                         {"kills", r.kills},
                         {"playerKills", r.playerKills},
                         {"otherKills", r.kills - r.playerKills},
                         {"seconds", std::round(r.seconds * 10) / 10}});
    // hostCalls is null unless the host in use is still the one this Session installed. The hash
    // is written as text because many JSON readers keep numbers as doubles, which are exact only
    // up to 2^53.
    nlohmann::json j = {{"scene", world_->activeScene().name},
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
                        {"deaths", death_.deaths()},
                        {"revives", death_.revives()},
                        {"coinsEarned", coinsEarned_},
                        {"coinsSpent", coinsSpent_},
                        {"hostCalls", &eng::host() == host_ ? nlohmann::json(host_->callCounts()) : nlohmann::json()},
                        {"stateHash", std::to_string(stateHash())}};
    // Only runs that asked for it say how the resume went.
    if (opt_.resume)
        j["resumed"] = resumed_ ? nlohmann::json{{"frame", resumedAt_},
                                                 {"wallSeconds", resumeWall_},
                                                 {"tornRecordDropped", resumedTornTail_}}
                                : nullptr;
    // The key appears only when a journal write failed, so its absence means no failures were
    // counted.
    if (journal_ && journal_->writeErrors() > 0) j["journalErrors"] = journal_->writeErrors();
    return j;
}

}  // namespace prowl::headless
