/*
 * Records the state a level starts from as a JSON header and plays the level again from it.
 * captureBeforeLoad and levelHeader write the header; rebuildLevelStart reads it back in a fresh
 * world, and JournalReplay then steps frame by frame, comparing state hashes as it goes.
 * resumeLevel and DeathReplay both drive that replay: the first hands its result to the saved
 * stores, the second shows the end of it and gives the live game back. Stores, host, input layers,
 * generator and statics are global to the program, so both swap or copy such state before a replay
 * touches it and restore it in a fixed order.
 */
#include "app/headless/JournalReplay.h"

#include <chrono>
#include <ctime>

#include "engine/EngineSystems.h"
#include "engine/audio/Listener.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/HostRecorder.h"
#include "engine/host/SimulatedHost.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/StatusC.h"

namespace prowl::headless {

using nlohmann::json;

namespace {

json timeToJson(const eng::Time& t) {
    return {{"time", t.time},
            {"unscaledTime", t.unscaledTime},
            {"fixedTime", t.fixedTime},
            {"deltaTime", t.deltaTime},
            {"unscaledDeltaTime", t.unscaledDeltaTime},
            {"fixedDeltaTime", t.fixedDeltaTime},
            {"timeScale", t.timeScale},
            {"frameCount", t.frameCount},
            {"inFixedStep", t.inFixedStep},
            {"fixedAccumulator", t.fixedAccumulator}};
}

// Reads the fields timeToJson writes, so the two must change together. A missing field throws
// json::exception, which rebuildLevelStart turns into an error message.
eng::Time timeFromJson(const json& j) {
    eng::Time t;
    t.time = j.at("time").get<double>();
    t.unscaledTime = j.at("unscaledTime").get<double>();
    t.fixedTime = j.at("fixedTime").get<double>();
    t.deltaTime = j.at("deltaTime").get<float>();
    t.unscaledDeltaTime = j.at("unscaledDeltaTime").get<float>();
    t.fixedDeltaTime = j.at("fixedDeltaTime").get<float>();
    t.timeScale = j.at("timeScale").get<float>();
    t.frameCount = j.at("frameCount").get<int64_t>();
    t.inFixedStep = j.at("inFixedStep").get<bool>();
    t.fixedAccumulator = j.at("fixedAccumulator").get<double>();
    return t;
}

// Unlike the clock, a setting that is absent here keeps the default of SimulatedHost::Config
// instead of failing.
eng::SimulatedHost::Config hostFromJson(const json& j) {
    eng::SimulatedHost::Config c;
    c.channel = j.value("channel", c.channel);
    c.videoDelay = j.value("videoDelay", c.videoDelay);
    c.videosComplete = j.value("videosComplete", c.videosComplete);
    c.manualVideos = j.value("manualVideos", c.manualVideos);
    return c;
}

// References in the kept statics name live objects by path.
class WorldObjects final : public eng::LoadContext {
public:
    explicit WorldObjects(const eng::World& w) : w_(w) {}
    eng::GameObject* resolveObject(const std::string& path) override { return w_.findPath(path); }
    // A kept static can be rebuilt only when it refers to a live object, so a template name is
    // refused by throwing.
    eng::GameObject* resolveTemplate(const std::string& name) override {
        throw eng::DataError("a kept static names template '" + name + "'");
    }

private:
    const eng::World& w_;
};

// The statics of the journal that this program has. One it lacks held state nothing here
// reads, so it is passed over (with a word in the log); the stateHash checks still see to it
// that the level plays as it did.
json knownStatics(const json& statics) {
    // Statics that are not an object go through untouched, which leaves the verdict on them to
    // Statics::load.
    if (!statics.is_object()) return statics;
    json known = json::object();
    std::string unknown;
    for (const auto& [name, value] : statics.items()) {
        // The name is split at its first dot: "Foo.bar.baz" is looked up as class "Foo", field
        // "bar.baz". A name without a dot counts as unknown.
        const size_t dot = name.find('.');
        if (dot != std::string::npos && eng::Statics::find(std::string_view(name).substr(0, dot), name.substr(dot + 1)))
            known[name] = value;
        else unknown += (unknown.empty() ? "" : ", ") + name;
    }
    if (!unknown.empty())
        eng::Log::warning("journal: class statics this game does not have are passed over: " + unknown);
    return known;
}

// UTC to the second. The text takes 20 characters and a terminator, well inside the buffer.
std::string wallClock() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char buf[32];
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

std::unique_ptr<eng::World> newGameWorld() {
    auto w = std::make_unique<eng::World>();
    eng::installEngineSystems(*w);
    eng::content().install(*w);
    return w;
}

// Looks through one HostRecorder at most; a host of another kind fails the last cast and gives
// null, which callers must check.
eng::SimulatedHost* simulatedHost() {
    eng::HostActivity* h = &eng::host();
    if (auto* recorder = dynamic_cast<eng::HostRecorder*>(h)) h = &recorder->inner();
    return dynamic_cast<eng::SimulatedHost*>(h);
}

// Only live roots that survive loads are dumped; a child is not listed on its own.
// rebuildLevelStart reads these keys by name and the random and screen pairs by position, so the
// order inside the pairs matters too.
json captureBeforeLoad(const eng::World& w) {
    json kept = json::array();
    for (const auto& o : w.objects())
        if (o->isLive() && o->keptAcrossLoads() && !o->transform().parent()) kept.push_back(eng::dumpObject(*o));
    const eng::Random& random = eng::Random::global();
    return {{"random", {random.seed(), random.state()}},
            {"time", timeToJson(w.time())},
            {"inputFrame", eng::InputSource::frame()},
            {"touch", eng::touch().state()},
            {"keys", eng::keys().state()},
            {"statics", eng::Statics::save()},
            {"kept", kept},
            {"screen", {eng::screen::width(), eng::screen::height()}},
            {"stores", {{"prefs", eng::prefs().contents()}, {"funds", eng::funds().contents()}}}};
}

json levelHeader(const eng::World& w, int64_t frame, const json& beforeLoad, const JournalSettings& settings,
                 const json& frontEnd) {
    json h = beforeLoad;
    // None of these keys is in beforeLoad, so the clock, generator and stores in the header stay
    // as they were before the load, while startHash describes the world after it. A fixedDt of 0
    // or less is written as null, and a level number below 1 as mission 1. The hash is written as
    // text because many JSON readers would round a 64-bit number.
    h.update(json{{"format", kJournalFormat},
                  {"rules", kRulesVersion},
                  {"content", settings.contentVersion},
                  {"scene", w.activeScene().name},
                  {"mission", std::max(1, eng::prefs().getInt(keys::Level, 0))},
                  {"frame", frame},
                  {"dt", settings.fixedDt > 0 ? json(settings.fixedDt) : json()},
                  {"seed", settings.seed},
                  {"host", settings.host},
                  {"frontEnd", frontEnd},
                  {"startHash", std::to_string(stateHash(w, frame))},
                  {"started", wallClock()}});
    return h;
}

// The order is the point here: stores, generator, input and clock are in place before the kept
// objects are made, and those before the scene loads, since waking objects may read any of them.
// Nothing is rolled back on failure, so a caller must restore the global state itself and give up
// the world.
bool rebuildLevelStart(eng::World& w, const json& h, const MakeHost& makeHost, std::string& error) {
    try {
        const json& stores = h.at("stores");
        std::string problem = eng::prefs().replace(stores.at("prefs"));
        // The second store is tried only if the first was accepted, so the message names the first
        // problem.
        if (problem.empty()) problem = eng::funds().replace(stores.at("funds"));
        if (!problem.empty()) {
            error = "its stores cannot be used: " + problem;
            return false;
        }
        const json& random = h.at("random");
        eng::Random::global().restore(random.at(0).get<uint64_t>(), random.at(1).get<uint64_t>());
        if (!eng::touch().setState(h.at("touch"), problem) || !eng::keys().setState(h.at("keys"), problem)) {
            error = "its input cannot be used: " + problem;
            return false;
        }
        eng::InputSource::setFrame(h.at("inputFrame").get<int64_t>());
        const json& screen = h.at("screen");
        eng::screen::setSize(screen.at(0).get<int>(), screen.at(1).get<int>());
        // Before anything wakes (awake may read them; references to what is not made yet
        // are left empty), and again once the kept objects are there to be referred to.
        WorldObjects objects(w);
        const json statics = knownStatics(h.at("statics"));
        // The result is ignored on purpose: references to kept objects cannot resolve yet. The
        // second load, below, is the one whose problem counts.
        eng::Statics::load(statics, objects);
        if (makeHost) makeHost(hostFromJson(h.at("host")));
        else eng::setHost(std::make_unique<eng::SimulatedHost>(hostFromJson(h.at("host"))));

        const eng::Time time = timeFromJson(h.at("time"));
        w.time() = time;
        // The host is new, so it is told the recorded time before any kept object is made.
        eng::host().update(time.unscaledTime);
        const json& kept = h.at("kept");
        if (!kept.empty()) {
            if (!eng::content().loadSceneFromJson(w, "", json{{"objects", kept}}, "the objects kept across scenes",
                                                  problem)) {
                error = "its kept objects cannot be made: " + problem;
                return false;
            }
            // The roots are gathered first, so the walk over objects() is finished before
            // dontDestroyOnLoad can change anything. Each live root is marked, which is right only
            // because the world was fresh and holds nothing but the kept objects; unmarked, they
            // would not outlast the scene load below.
            std::vector<eng::GameObject*> roots;
            for (const auto& o : w.objects())
                if (o->isLive() && !o->transform().parent()) roots.push_back(o.get());
            for (eng::GameObject* r : roots) w.dontDestroyOnLoad(r);
        }
        problem = eng::Statics::load(statics, objects);
        if (!problem.empty()) {
            error = "its class statics cannot be set: " + problem;
            return false;
        }
        const std::string scene = h.at("scene").get<std::string>();
        if (w.buildIndexOf(scene) < 0) {
            error = "its level '" + scene + "' is not in the build list";
            return false;
        }
        if (!w.loadSceneNow(scene, &problem)) {
            error = "its level cannot be loaded: " + problem;
            return false;
        }
        const int64_t frame = h.at("frame").get<int64_t>();
        const std::string want = h.at("startHash").get<std::string>();
        // stateHash takes the frame number as well, so it must be the recorded one or the hashes
        // could not be compared.
        const std::string got = std::to_string(stateHash(w, frame));
        if (got != want) {
            error = "the level's start could not be built again exactly (stateHash " + got + ", the journal says " +
                    want + ")";
            return false;
        }
    } catch (const json::exception& e) {
        // Covers a missing key and a value of the wrong type alike. Other exceptions pass on to
        // the caller.
        error = std::string("its header lacks what a level start needs (") + e.what() + ")";
        return false;
    }
    return true;
}

// Keeps a reference to the journal, which must outlive the replay, but copies the events because
// applyDue wants a list it may change. startFrame counts as already played: the first step runs
// startFrame + 1.
JournalReplay::JournalReplay(const JournalData& data) : data_(data), events_(data.events), frame_(data.startFrame) {}

// Input, screen size and host actions for a frame are applied before the world runs it, and the
// hash is taken after it and after the callback. Moving one of these across w.frame would shift
// its effect by a frame.
bool JournalReplay::step(eng::World& w, InputFeed& feed, std::string& error, const std::function<void()>& after) {
    ++frame_;
    feed.beginFrame(frame_, w.time().unscaledTime);
    feed.applyDue(events_, nextEvent_);
    if (auto it = data_.screens.find(frame_); it != data_.screens.end())
        eng::screen::setSize(it->second.first, it->second.second);
    // Takes each action due by now, in journal order: with actions at frames 12, 12 and 15, frame
    // 12 carries out two and leaves the third. The index moves on even when the host is not a
    // simulated one.
    for (; nextHost_ < data_.host.size() && data_.host[nextHost_].frame <= frame_; ++nextHost_) {
        const JournalData::HostAction& a = data_.host[nextHost_];
        if (eng::SimulatedHost* sim = simulatedHost()) {
            if (a.complete) sim->completeVideo(a.id);
            else sim->cancelVideo(a.id);
        }
    }
    w.frame(data_.dtOf(frame_));
    if (after) after();
    for (; nextCheck_ < data_.checks.size() && data_.checks[nextCheck_].frame <= frame_; ++nextCheck_) {
        const JournalData::Check& c = data_.checks[nextCheck_];
        const uint64_t got = stateHash(w, frame_);
        // A check for an earlier frame fails too, since its state can no longer be compared. With
        // startFrame 100, a check at frame 100 would be met at frame 101 and rejected. The index
        // stays on a failed check, so stepping again fails as well.
        if (c.frame != frame_ || got != c.hash) {
            error = "the replay left the journal at frame " + std::to_string(frame_) + " (stateHash " +
                    std::to_string(got) + ", the journal says " + std::to_string(c.hash) + ")";
            return false;
        }
    }
    return true;
}

bool resumeLevel(eng::World& w, InputFeed& feed, JournalRecorder& recorder, const JournalData& data,
                 const MakeHost& makeHost, const std::function<void(const JournalReplay&)>& afterFrame,
                 std::string& error) {
    // The replay plays on stores of its own: the saved progress takes its result only once
    // the whole journal has been replayed and checked.
    std::unique_ptr<eng::PrefsStore> savedPrefs =
        eng::exchangePrefs(std::make_unique<eng::PrefsStore>(std::filesystem::path()));
    std::unique_ptr<eng::FundsStore> savedFunds =
        eng::exchangeFunds(std::make_unique<eng::FundsStore>(std::filesystem::path()));
    // Ends the replay's use of the stores, and may run only once because it moves the saved ones
    // back. The contents are copied first, as after the exchange prefs() and funds() are the saved
    // stores again. Returns its argument so that a failing path can restore and return in one
    // statement.
    auto putBack = [&](bool keepReplayed) {
        json prefs = eng::prefs().contents(), funds = eng::funds().contents();
        eng::exchangePrefs(std::move(savedPrefs));
        eng::exchangeFunds(std::move(savedFunds));
        if (!keepReplayed) return keepReplayed;
        eng::prefs().replace(prefs);
        eng::funds().replace(funds);
        eng::saveStores();
        return keepReplayed;
    };
    JournalReplay replay(data);
    if (!replay.begin(w, makeHost, error)) return putBack(false);
    while (!replay.done()) {
        if (!replay.step(w, feed, error, [&] {
                if (afterFrame) afterFrame(replay);
            }))
            return putBack(false);
    }
    // From startFrame 100 to endFrame 400 is 300 frames; with 5000 in the header's clock the world
    // must end at 5300. Had it stopped at 5290, the message would report 5290 - 5300 + 300 = 290
    // frames.
    const int64_t frames = data.endFrame - data.startFrame;
    const int64_t frameCount = data.header.at("time").at("frameCount").get<int64_t>() + frames;
    if (replay.frame() != data.endFrame || w.time().frameCount != frameCount) {
        error = "the replay ran " + std::to_string(w.time().frameCount - frameCount + frames) +
                " frames where the journal holds " + std::to_string(frames);
        return putBack(false);
    }
    putBack(true);
    // The journal holds taps and holds as separate presses and releases, so the replay itself
    // leaves the feed unaware of releases still owed at the end; they are handed over here.
    feed.setPending(data.pendingAtEnd);
    std::string why;
    // A journal that cannot be carried on is only logged: the level has been rebuilt and the
    // stores saved by now, so the resume still succeeds.
    if (!recorder.resume(w, data, why)) eng::Log::error("journal: cannot carry on the journal: " + why);
    return true;
}

// --- the live game set aside ---------------------------------------------------------------

LiveGameAside::LiveGameAside()
    : statics_(eng::Statics::snapshot()),
      touch_(eng::touch()),
      keys_(eng::keys()),
      inputFrame_(eng::InputSource::frame()),
      random_(eng::Random::global()),
      prefs_(eng::exchangePrefs(std::make_unique<eng::PrefsStore>(std::filesystem::path()))),
      funds_(eng::exchangeFunds(std::make_unique<eng::FundsStore>(std::filesystem::path()))),
      host_(eng::exchangeHost(nullptr)),
      volume_(eng::Listener::volume()),
      cursor_(eng::cursor::lockState()),
      screenW_(eng::screen::width()),
      screenH_(eng::screen::height()) {}

// Exchanging drops the replay's own stores and host. The replay's world must be gone before this
// runs, or its teardown would act on the live game's state.
LiveGameAside::~LiveGameAside() {
    eng::exchangePrefs(std::move(prefs_));
    eng::exchangeFunds(std::move(funds_));
    eng::exchangeHost(std::move(host_));
    statics_.restore();
    eng::touch() = touch_;
    eng::keys() = keys_;
    eng::InputSource::setFrame(inputFrame_);
    eng::Random::global() = random_;
    eng::Listener::setVolume(volume_);
    eng::cursor::setLockState(cursor_);
    eng::screen::setSize(screenW_, screenH_);
}

// --- death replay ----------------------------------------------------------------------------

bool DeathWatch::update(const eng::World& w, int64_t frame) {
    if (eng::GameObject* p = w.findWithTag("Player"))
        if (auto* s = p->getComponent<StatusC>(); s && s != status_.get()) {
            // A status not seen before is adopted with its present dead flag, so starting on a
            // dead animal counts no death. When no player is found, the status followed so far
            // stays in use until its reference goes null.
            status_.reset(s);
            dead_ = s->dead;
        }
    const StatusC* s = status_.get();
    if (!s) return false;
    // Only a change since the last update counts: dead flags of false, true, true, false give one
    // death, at the second frame, and one revive, at the fourth.
    const bool died = s->dead && !dead_;
    if (died) {
        ++deaths_;
        deathFrame_ = frame;
    }
    if (!s->dead && dead_) ++revives_;
    dead_ = s->dead;
    return died;
}

// Absent fields fall back to a fresh count. The followed status is not part of the state, so a
// watch that has none yet takes its dead flag from the first player it finds.
void DeathWatch::setState(const nlohmann::json& j) {
    dead_ = j.value("dead", false);
    deaths_ = j.value("deaths", 0);
    revives_ = j.value("revives", 0);
    deathFrame_ = j.value("deathFrame", int64_t(0));
}

DeathReplay::DeathReplay(JournalData data, int64_t deathFrame, double seconds) : data_(std::move(data)) {
    last_ = std::min(deathFrame, data_.endFrame);
    first_ = last_;
    // Walks back while the stretch up to the death still fits in the wanted seconds; the tiny
    // allowance absorbs rounding in the sums. If secondsTo grows by 0.1 a frame, 10 seconds before
    // frame 500 gives frame 400. It stops at startFrame + 1, the first frame a replay can run.
    const double end = data_.secondsTo(last_);
    while (first_ > data_.startFrame + 1 && end - data_.secondsTo(first_ - 1) <= seconds + 1e-9) --first_;
}

// The replay and feed go before the world they use, and the live game returns last, once nothing
// of the replay is left to touch the global state.
DeathReplay::~DeathReplay() {
    replay_.reset();
    feed_.reset();
    world_.reset();
    aside_.reset();
}

// The live game is set aside before the second world is made, so building that world cannot alter
// it. After a failure it stays aside until this object is destroyed.
bool DeathReplay::begin(std::string& error, const std::function<void(double)>& progress) {
    aside_ = std::make_unique<LiveGameAside>();
    world_ = newGameWorld();
    feed_ = std::make_unique<InputFeed>(*world_);
    replay_ = std::make_unique<JournalReplay>(data_);
    if (!replay_->begin(*world_, {}, error)) return false;
    // At least 1, so the fraction below never divides by zero. With startFrame 100 and first_ 401
    // the span is 300, and the report at frame 160 is 60 / 300 = 0.2.
    const int64_t span = std::max<int64_t>(1, first_ - 1 - data_.startFrame);
    // Stops one frame short, so that the first call of next() plays first_ itself.
    while (replay_->frame() < first_ - 1) {
        if (!replay_->step(*world_, *feed_, error)) return false;
        if (progress && (replay_->frame() - data_.startFrame) % 60 == 0)
            progress(double(replay_->frame() - data_.startFrame) / double(span));
    }
    if (progress) progress(1);
    return true;
}

bool DeathReplay::next(std::string& error) {
    // Leaves the error text alone, which lets a caller tell the end of the replay from a failed
    // step.
    if (!replay_ || replay_->frame() >= last_) return false;
    return replay_->step(*world_, *feed_, error);
}

}  // namespace prowl::headless
