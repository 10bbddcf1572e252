/*
 * Runs the desktop game: each step takes window events, advances the live world by one frame
 * unless something holds it, lays out the UI and draws. Presses on controls go through the input
 * feed, whose recording is added to the level journal after each game frame. That journal serves
 * both to rebuild an unfinished mission and to replay a death. Adverts, lost window focus, a
 * replay and a freshly resumed mission each hold the live world while drawing goes on. The data
 * lock is taken first, then comes the start, then the steps; shutdown undoes it all.
 */
#include "app/desktop/FrontEnd.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/desktop/ToneMixer.h"
#include "app/desktop/UiPass.h"
#include "app/desktop/WorldRenderer.h"
#include "app/render/Gl.h"
#include "engine/EngineSystems.h"
#include "engine/core/Statics.h"
#include "engine/data/SceneLoader.h"
#include "engine/gui/Gui.h"
#include "engine/host/SimulatedHost.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataLock.h"
#include "engine/store/Stores.h"
#include "engine/ui/TouchControl.h"
#include "engine/ui/UI.h"
#include "level/gameplay.h"
#include "menus/ResumeOffer.h"
#include "menus/guimenu.h"

namespace desk {

namespace hl = prowl::headless;

namespace {

using Clock = std::chrono::steady_clock;
using Kind = hl::InputEvent::Kind;

// Keys and controller buttons share the "key holding a UI control" slot: keys count up
// from 1, controller buttons down from -1.
int keySlot(Key k) { return 1 + static_cast<int>(k); }
// Zero is left free by both, as uiKey_ uses it for "no key holds a control": a button of value 0
// gives -1, a key of value 0 gives 1.
int controllerSlot(PadButton b) { return -1 - static_cast<int>(b); }

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// a shared edge is inside one neighbour.
bool inside(const eng::Rect& r, eng::Vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

// Packs a pixel as 0xRRGGBB without its alpha: 255, 128, 0 reads 0xFF8000. A point outside the
// picture reads 0, the same as black. Row 0 is the top, since draw() turns the rows over.
uint32_t Capture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

FrontEnd::FrontEnd(DesktopOptions o) : opt_(std::move(o)) {}

// An owner may have shut down already; the call then finds nothing left and returns at once.
FrontEnd::~FrontEnd() { FrontEnd::shutdown(); }

// The directory is set before the lock is taken, so the lock covers the one start() opens the
// stores in. It is held until shutdown() has closed them.
bool FrontEnd::lockData(std::string& error) {
    if (!opt_.dataDir.empty()) eng::DataDir::set(opt_.dataDir);
    dataLock_ = eng::DataLock::acquire(eng::DataDir::get(), error);
    return dataLock_ != nullptr;
}

// On failure this returns with what was built so far still in place, and shutdown() takes it down
// piece by piece. booted_ is set last, and step() refuses to run before that.
bool FrontEnd::start(std::string& error) {
    renderer_ = std::make_unique<WorldRenderer>();
    if (!renderer_->init(error)) return false;
    uiPass_ = std::make_unique<UiPass>();
    if (!uiPass_->init(error)) return false;

    // Saved progress.
    eng::openStores(eng::DataDir::get(), 0);
    // Noted at once, so shutdown() closes the stores even when a later step of the start fails.
    storesOpen_ = true;
    for (const auto& [key, text] : opt_.prefs) eng::prefs().setFromText(key, text);
    // Funds are changed by amounts, so the difference is added: asked for 500 with 120 in store,
    // it adds 380.
    if (opt_.coins) eng::funds().add("coins", *opt_.coins - eng::funds().balance("coins"));

    // The host answers adverts through the overlay screens.
    auto stamp = [this] {
        // The logs open before the first world exists, and replaceWorld() leaves a moment without
        // one; zeros stand in then.
        return world_ ? std::pair<int64_t, double>{world_->time().frameCount, world_->time().unscaledTime}
                      : std::pair<int64_t, double>{0, 0.0};
    };
    if (!logs_.open(opt_, stamp, error)) return false;
    eng::SimulatedHost::Config cfg;
    cfg.channel = opt_.channel;
    installHost(cfg);
    // The game hears of a video's end at its next frame; the journal keeps it for that frame.
    overlay_.onAnswer = [this](const std::string& id, bool complete) {
        // With 41 frames done this writes "@host 42 ...", and afterGameFrame() adds the line to
        // the journal when frame 42 has run.
        fed_ << "@host " << gameFrames_ + 1 << (complete ? " complete " : " cancel ") << id << '\n';
    };
    installHooks();

    // A seed option of 0 means none was given, so the clock provides one. The seed is kept because
    // the journal's settings need it.
    seed_ = opt_.seed ? opt_.seed : static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    eng::Random::global().setSeed(seed_);

    pad_.visible = opt_.showPad;
    touchControls_ = opt_.touchControls;
    world_ = std::make_unique<eng::World>();
    eng::installEngineSystems(*world_);
    feed_ = std::make_unique<hl::InputFeed>(*world_);
    // What the feed applies is written to fed_ as text, which afterGameFrame() empties into the
    // journal once a frame.
    feed_->setRecording(&fed_);
    input_.feedThrough(feed_.get());
    if (!bootContent(error)) return false;
    fit_ = fitCanvas(drawW_, drawH_);
    eng::screen::setSize(drawW_, drawH_);
    // The time spent loading must not count as the first frame's.
    lastTick_ = Clock::now();
    booted_ = true;
    return true;
}

// Builds the journal before the first scene loads, so the recorder is already attached to the
// world at that point. The start scene is taken from the build list when no option names one,
// hence the check that the list is not empty.
bool FrontEnd::bootContent(std::string& error) {
    eng::Content& c = eng::content();
    c.setRoot(opt_.content);
    if (!c.loadBuildList(error) || !c.loadResources(error)) return false;
    if (c.buildList().empty()) {
        error = opt_.content + "/build.json lists no scenes";
        return false;
    }
    c.install(*world_);
    contentVersion_ = hl::contentVersion(c.root());
    // A rebuilt mission has to run under the conditions of the first run, so content version,
    // seed, time step and host settings go with the recorded input.
    hl::JournalSettings settings;
    settings.contentVersion = contentVersion_;
    settings.seed = seed_;
    settings.fixedDt = opt_.dt;
    const eng::SimulatedHost::Config& host = hl::simulatedHost()->config();
    settings.host = {{"channel", host.channel},
                     {"videoDelay", host.videoDelay},
                     {"videosComplete", host.videosComplete},
                     {"manualVideos", host.manualVideos}};
    journalFile_ = eng::DataDir::get() / hl::kJournalFileName;
    journal_ = std::make_unique<hl::JournalRecorder>(journalFile_, settings);
    journal_->attach(*world_);
    std::string first = opt_.start.empty() ? c.buildList().front() : opt_.start;
    std::string why;
    if (!world_->loadSceneNow(first, &why)) {
        error = "cannot load scene '" + first + "': " + why;
        return false;
    }
    // Loading the scene counts as frame 0, and input from here on belongs to frame 1. The function
    // passed in gives the front end's own share of the state; resumeJournal() reads "death" back
    // from the header's "frontEnd" object.
    journal_->afterFrame(*world_, 0, *feed_, [this] { return nlohmann::json{{"death", death_.state()}}; });
    feed_->beginFrame(1, world_->time().unscaledTime);
    openJournal();
    return true;
}

// These handlers hold this object: replaceWorld() sets them again after resetting the statics, and
// shutdown() takes them away. Resuming just raises a flag, because the request comes from inside a
// world that resuming destroys; afterGameFrame() acts on it.
void FrontEnd::installHooks() {
    prowl::guimenu::onQuit = [this] { requestQuit(); };
    prowl::ResumeOffer::onResume = [this] { resumeAsked_ = true; };
}

void FrontEnd::installHost(const eng::SimulatedHost::Config& config) {
    auto host = std::make_unique<eng::SimulatedHost>(config);
    // The overlay is tied to the host while it is still at hand, before its ownership passes to
    // the logs.
    overlay_.attach(*host, opt_.videoSeconds, opt_.showInterstitials);
    logs_.installHost(std::move(host));
}

// --- the level journal ----------------------------------------------------------------------

void FrontEnd::notice(const std::string& text, double seconds) {
    notice_ = text;
    // Counted on the world's unscaled clock, which draw() compares against: a notice of 10 seconds
    // given at 12 shows until 22. A world must exist here.
    noticeUntil_ = world_->time().unscaledTime + seconds;
}

// Looks for a mission left by an earlier session. A refused journal is set aside with a notice; a
// usable one is either resumed after the first game frame, when the option asks for it, or offered
// by its mission number. With no journal nothing happens.
void FrontEnd::openJournal() {
    hl::OpenJournal open = hl::readJournal(eng::systemFileOps(), journalFile_, contentVersion_);
    if (open.status == hl::OpenJournal::Status::Refused) {
        hl::setJournalAside(eng::systemFileOps(), journalFile_, open.reason);
        notice("An unfinished mission cannot be resumed: " + open.reason, 10);
        return;
    }
    if (open.status != hl::OpenJournal::Status::Usable) return;
    if (opt_.resume) resumeAsked_ = true;
    else prowl::ResumeOffer::offered = open.data.mission;
}

// Swaps the live world for an empty one; the caller loads or rebuilds a level in it. The order
// matters: held input is released while the old world can still receive it, the world goes before
// the statics are reset, and the feed, journal and hooks are tied to the new one afterwards.
void FrontEnd::replaceWorld() {
    releaseAll();
    // The releases just fed belong to the world being dropped, so they must not reach the journal.
    fed_.str({});
    world_.reset();
    eng::Statics::resetAll();
    eng::touch().clear();
    eng::keys().clear();
    world_ = hl::newGameWorld();
    feed_->setWorld(*world_);
    journal_->attach(*world_);
    installHooks();
    death_ = {};
    // No scene has this id, so the next step() sees a change of scene and drops the old focus,
    // held controls and fight marks.
    sceneId_ = -1;
}

void FrontEnd::showProgress(const std::string& title, double fraction) {
    // A picture at most every 50 ms: the job runs at full speed in between.
    const auto now = Clock::now();
    // After a picture, calls at 20 and 40 ms are skipped and one at 60 ms is drawn. A fraction of
    // 1 gets through whatever the time, so the full bar is shown.
    if (fraction < 1 && now - lastProgress_ < std::chrono::milliseconds(50)) return;
    lastProgress_ = now;
    // Long jobs call this from inside a step, so it has to keep the window going, clear and
    // present by itself.
    keepAlive();
    fit_ = fitCanvas(drawW_, drawH_);
    glViewport(0, 0, drawW_, drawH_);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    uiPass_->begin(drawW_, drawH_);
    uiPass_->drawProgress(title, static_cast<float>(fraction), drawW_, drawH_, fit_.scale);
    uiPass_->end();
    present();
}

// Rebuilds the journal's mission in a new world by running its frames again, then holds the game
// until the player presses something. If that fails, the journal is set aside and the game starts
// over from its first scene. The flag is lowered first so that one request gives one attempt.
void FrontEnd::resumeJournal() {
    resumeAsked_ = false;
    hl::OpenJournal open = hl::readJournal(eng::systemFileOps(), journalFile_, contentVersion_);
    std::string why = open.reason;
    if (open.status == hl::OpenJournal::Status::None) return;
    const std::string title = "Resuming mission " + std::to_string(open.data.mission);
    bool resumed = false;
    if (open.status == hl::OpenJournal::Status::Usable) {
        // The rebuilt level talks to a host of its own, which the advert screens then serve.
        overlay_.detach();
        replaceWorld();
        const hl::JournalData& data = open.data;
        // At least 1, so a journal without frames does not divide by zero. From frame 100 to 400,
        // frame 250 gives 150 / 300, half the bar.
        const double span = static_cast<double>(std::max<int64_t>(1, data.endFrame - data.startFrame));
        // replaceWorld() has just emptied death_, so the saved state goes in after it and before
        // the replayed frames update it.
        death_.setState(data.header.value("frontEnd", nlohmann::json::object()).value("death", nlohmann::json()));
        showProgress(title, 0);
        resumed = hl::resumeLevel(
            *world_, *feed_, *journal_, data, [this](const eng::SimulatedHost::Config& c) { installHost(c); },
            [&](const hl::JournalReplay& replay) {
                // The frame count follows the replay, so death_ sees the same numbers as in the
                // first run. The recorded text is dropped because this input came from the journal
                // and would otherwise be added twice.
                gameFrames_ = replay.frame();
                fed_.str({});
                death_.update(*world_, gameFrames_);
                showProgress(title, static_cast<double>(replay.frame() - data.startFrame) / span);
            },
            why);
    }
    // The offer is used up whether or not the mission came back.
    prowl::ResumeOffer::offered = 0;
    if (resumed) {
        gameFrames_ = open.data.endFrame;
        // Play goes on from the journal's last frame: one that ends at 400 takes new input for
        // 401.
        feed_->beginFrame(gameFrames_ + 1, world_->time().unscaledTime);
        heldAfterResume_ = true;
        lastTick_ = Clock::now();
        return;
    }
    // Two cases arrive here: a journal refused on reading, with the world untouched, and a rebuild
    // that broke off with the world half made. Both get a new world below.
    eng::Log::error("front end: the journal " + journalFile_.string() + " is refused: " + why);
    hl::setJournalAside(eng::systemFileOps(), journalFile_, why);
    // Back to the start of the game, the saved progress as it was.
    if (!hl::simulatedHost()) {
        // The failed rebuild may have ended with no host in place, and the game needs one to
        // answer its adverts.
        eng::SimulatedHost::Config cfg;
        cfg.channel = opt_.channel;
        installHost(cfg);
    }
    replaceWorld();
    const std::string first = eng::content().buildList().front();
    std::string error;
    if (!world_->loadSceneNow(first, &error)) eng::Log::error("front end: cannot load scene '" + first + "': " + error);
    // The frame count is not set back to 0; it goes on from what the live game or the broken
    // rebuild had reached.
    journal_->afterFrame(*world_, gameFrames_, *feed_);
    feed_->beginFrame(gameFrames_ + 1, world_->time().unscaledTime);
    notice("The unfinished mission could not be resumed: " + why, 10);
}

// Closes a game frame in the journal and opens the next one for input. The count goes up first, so
// the text fed since the last frame, the death state and the journal all speak of the frame that
// just ran.
void FrontEnd::afterGameFrame() {
    ++gameFrames_;
    const std::string fed = fed_.str();
    fed_.str({});
    journal_->add(fed);
    death_.update(*world_, gameFrames_);
    journal_->afterFrame(*world_, gameFrames_, *feed_, [this] { return nlohmann::json{{"death", death_.state()}}; });
    feed_->beginFrame(gameFrames_ + 1, world_->time().unscaledTime);
    // Comes last because it may replace the world, which the lines above still need.
    if (resumeAsked_) resumeJournal();
}

// The death must be later than the journal's first frame, so it belongs to the recorded level:
// with a journal from frame 500, a death at 300 gives no offer. The failure panel must also be
// showing.
bool FrontEnd::watchOffered() const {
    if (replay_ || !journal_ || !journal_->open() || death_.deathFrame() <= journal_->startFrame()) return false;
    const prowl::gameplay* gp = prowl::gameplay::ins.get();
    return gp && gp->fail && gp->fail->activeInHierarchy();
}

// Both draw() and pointerDown() ask here, so the picture and the area that reacts agree. At scale
// 1.5 in a 1920 by 1080 window the button is 540 by 84 with its corner at 690, 922.5.
eng::Rect FrontEnd::watchButton() const {
    // Under the failure panel, which stands in the middle of the canvas.
    const float s = fit_.scale, w = 360 * s, h = 56 * s;
    return {drawW_ * 0.5f - w * 0.5f, drawH_ * 0.5f + 255 * s, w, h};
}

// Makes the replay from the journal text in memory, up to the current frame, and leaves the live
// world standing. If it cannot be made, a notice says why and the live game goes on.
void FrontEnd::startReplay() {
    hl::JournalData data;
    std::string error;
    if (!hl::JournalData::parse(journal_->text(), data, error, gameFrames_)) {
        notice("The replay cannot be made: " + error, 6);
        return;
    }
    // Releases are ignored while a replay plays, so whatever is held now would stay held in the
    // live game afterwards.
    releaseAll();
    replay_ = std::make_unique<hl::DeathReplay>(std::move(data), death_.deathFrame());
    const bool ready =
        replay_->begin(error, [this](double fraction) { showProgress("Preparing the replay", fraction); });
    if (!ready) {
        replay_.reset();
        notice("The replay cannot be made: " + error, 6);
        return;
    }
    replayClock_ = 0;
    lastTick_ = Clock::now();
}

void FrontEnd::stopReplay() {
    replay_.reset();  // the live game as it was
    lastTick_ = Clock::now();
}

void FrontEnd::replayStep(float real) {
    // The replay keeps the pace it was played at.
    replayClock_ += real;
    std::string error;
    for (int k = 0; k < 4 && replayClock_ >= replay_->dtOf(replay_->frame() + 1); ++k) {
        replayClock_ -= replay_->dtOf(replay_->frame() + 1);
        // False means either the end, with an empty error, or a failure, which is logged; both
        // lead back to the live game.
        if (!replay_->next(error)) {
            if (!error.empty()) eng::Log::warning("front end: replay: " + error);
            stopReplay();
            return;
        }
    }
}

// Lets a caller put an event straight into the feed. It is turned down during a replay, when the
// live world takes no input, and before the feed exists.
bool FrontEnd::feedEvent(const hl::InputEvent& e, std::string& error) {
    if (!feed_ || replay_) {
        error = feed_ ? "a replay is playing" : "the game is not running";
        return false;
    }
    if (feed_->apply(e)) return true;
    error = feed_->error();
    return false;
}

// Offers a press to whatever holds the game. On true the press is used up and the caller drops it,
// even when it did not end the replay; a resumed mission goes on at any press.
bool FrontEnd::pressTakenByHold(bool endsReplay) {
    // A replay takes no input but what ends it: the live game it stands over is held, and
    // the process-wide state (stores, input, statics) is the replay's while it plays.
    if (replay_) {
        if (endsReplay) stopReplay();
        return true;
    }
    // A resumed mission waits on its frame for the player to go on.
    if (heldAfterResume_) {
        heldAfterResume_ = false;
        lastTick_ = Clock::now();
        return true;
    }
    return false;
}

// A side is at least 1 pixel, so a window of no size cannot bring a zero into the canvas fit or
// the buffers.
void FrontEnd::setDrawableSize(int width, int height) {
    drawW_ = std::max(width, 1);
    drawH_ = std::max(height, 1);
}

// Null when sound is off, or when no output exists yet and the rate is not positive. Later calls
// return the first output, whatever rate they name.
ToneOutput* FrontEnd::startAudio(int sampleRate) {
    if (!opt_.audio) return nullptr;
    if (!audio_ && sampleRate > 0) {
        audio_ = std::make_unique<ToneOutput>(sampleRate);
        audio_->install();
    }
    return audio_.get();
}

// --- pointers and keys ----------------------------------------------------------------------

FrontEnd::Press* FrontEnd::pressOf(int64_t pointer) {
    // The result points into presses_, so it holds until a press is added or erased.
    for (Press& p : presses_)
        if (p.pointer == pointer) return &p;
    return nullptr;
}

// While a control is held by a pointer or a key, back() and uiPressKey() start nothing new.
bool FrontEnd::controlHeld() const {
    return std::any_of(presses_.begin(), presses_.end(), [](const Press& p) { return p.on == Press::On::Control; });
}

// Several pointers may hold one control. The game hears a single PointerDown from the first, and
// releaseControl() sends the PointerUp when the last lets go.
void FrontEnd::pressControl(int64_t pointer, bool finger, eng::GameObject& control) {
    const bool heldAlready = std::any_of(presses_.begin(), presses_.end(), [&](const Press& p) {
        return p.on == Press::On::Control && p.control.get() == &control;
    });
    Press p;
    p.pointer = pointer;
    p.on = Press::On::Control;
    p.control = eng::Ref<eng::GameObject>(&control);
    p.finger = finger;
    presses_.push_back(p);
    // Presses, releases and clicks reach the game through the feed, by object path, so the
    // level journal holds them.
    if (!heldAlready) feed_->apply({Kind::PointerDown, hl::objectPath(control), 0});
}

// Ends one pointer's hold on a control; click says whether letting go may count as a click.
// Nothing is sent if the object is gone or another pointer still holds it. The game gets the
// PointerUp before the click.
void FrontEnd::releaseControl(int64_t pointer, bool click) {
    if (pointer == kKeyPointer) uiKey_ = 0;
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.pointer == pointer && p.on == Press::On::Control; });
    if (it == presses_.end()) return;
    eng::GameObject* target = it->control.get();
    presses_.erase(it);
    if (!target) return;
    const bool stillHeld = std::any_of(presses_.begin(), presses_.end(), [&](const Press& p) {
        return p.on == Press::On::Control && p.control.get() == target;
    });
    if (stillHeld) return;
    eng::Button* b = click ? buttonAbove(target) : nullptr;
    feed_->apply({Kind::PointerUp, hl::objectPath(*target), 0});
    if (b) clickButton(*b);
}

// Undoes a press on the pad or the world. The caller has already taken it out of presses_.
void FrontEnd::release(const Press& p) {
    switch (p.on) {
        case Press::On::Pad:
            pad_.hold(static_cast<size_t>(p.pad), false);
            if (p.pad == 0) {
                // Asked after this finger let go: the stick returns to its middle unless another
                // finger still has it.
                if (!pad_.held(0)) {
                    pad_.stick = {};
                    input_.setPadStick(0, 0);
                }
            } else {
                input_.padButton(pad_.controls()[static_cast<size_t>(p.pad)].input, false);
            }
            break;
        case Press::On::World: input_.worldPointer(PointerButton::Left, false); break;
        // Controls end through releaseControl(), and a looking finger holds nothing in the game.
        case Press::On::Control:
        case Press::On::Look: break;
    }
}

void FrontEnd::releaseAll() {
    input_.releaseAll();
    // The pointers are gathered first because releaseControl() erases from presses_, which would
    // upset a loop over it. No release here clicks.
    std::vector<int64_t> holding;
    for (const Press& p : presses_)
        if (p.on == Press::On::Control) holding.push_back(p.pointer);
    for (int64_t pointer : holding) releaseControl(pointer, false);
    presses_.clear();
    uiKey_ = 0;
    pad_.releaseAll();
    pad_.stick = {};
    input_.setPadStick(0, 0);
}

// A button that pays for an unwatched video has its click put off until the overlay calls back.
// The scene may change meanwhile, so the callback keeps a reference to the object and does nothing
// if it is gone.
void FrontEnd::clickButton(eng::Button& b) {
    if (b.interactable && b.gameObject().activeInHierarchy() && paysUnwatchedVideo(b)) {
        overlay_.showVideo([this, ref = eng::Ref<eng::GameObject>(&b.gameObject())] {
            if (eng::GameObject* o = ref.get()) feed_->apply({Kind::Click, hl::objectPath(*o), 0});
        });
        return;
    }
    feed_->apply({Kind::Click, hl::objectPath(b.gameObject()), 0});
}

// True when the keys belong to the UI: no world, time stopped, or no active player. Space, the
// arrows and the controller's A, B and D-pad change their meaning with it.
bool FrontEnd::menuMode() const {
    if (!world_) return true;
    if (world_->time().timeScale <= 0) return true;
    const eng::GameObject* p = world_->findWithTag("Player");
    return !p || !p->activeInHierarchy();
}

// Closes one thing per call, the topmost first: the help, then an advert, then what backControl()
// finds.
void FrontEnd::back() {
    if (help_) {
        help_ = false;
        return;
    }
    if (focusLost_ || controlHeld()) return;
    if (overlay_.active()) {
        overlay_.close();
        return;
    }
    if (eng::GameObject* c = backControl(ui_)) {
        // Down, up and click follow one another at once, so the game gets the same events as from
        // a pointer.
        pressControl(kKeyPointer, false, *c);
        releaseControl(kKeyPointer, true);
    }
}

// Presses the focused control when the key goes down and clicks it when that same key comes up, so
// a control that fills while held works from the keyboard too. When the press just moves the
// focus, uiKey_ stays 0 and the release does nothing.
void FrontEnd::uiPressKey(int slot, bool down) {
    if (!down) {
        if (slot == uiKey_) releaseControl(kKeyPointer, true);
        return;
    }
    if (help_) {
        help_ = false;
        return;
    }
    if (overlay_.active()) {
        overlay_.close();
        return;
    }
    if (controlHeld()) return;
    if (eng::GameObject* c = nav_.pressTarget(ui_)) {
        pressControl(kKeyPointer, false, *c);
        uiKey_ = slot;
    }
}

void FrontEnd::key(const KeyEvent& e) {
    // A replay swallows releases as well as presses. After a resume, releases pass on, so a key
    // let go during the wait does not stay down in the game.
    if ((replay_ || heldAfterResume_) && (e.down || replay_)) {
        if (e.down) pressTakenByHold(e.key == Key::Escape);
        return;
    }
    if (!e.down) {
        // The release goes to both the UI and the game input, since the mode may have changed
        // while the key was down.
        if (uiKey_ && uiKey_ == keySlot(e.key)) uiPressKey(uiKey_, false);
        input_.key(e);
        return;
    }
    const bool enter = e.key == Key::Enter || e.key == Key::NumpadEnter;
    // Repeats are left out, or holding F1 would flick the help on and off.
    if (!e.repeat) {
        if (e.key == Key::F1) {
            help_ = !help_;
            return;
        }
        if (e.key == Key::F2) {
            touchControls_ = !touchControls_;
            return;
        }
        // Tested before plain Enter below, which would press the focused control.
        if (e.key == Key::F11 || (enter && e.alt)) {
            toggleFullscreen();
            return;
        }
        if (e.key == Key::Escape) {
            back();
            return;
        }
    }
    if (focusLost_) return;
    const bool menu = menuMode();
    if (e.key == Key::Tab) {
        if (!help_ && !overlay_.active()) nav_.move(ui_, e.shift ? NavMove::Previous : NavMove::Next);
        return;
    }
    // Enter presses controls during play too; Space does so in menus alone and otherwise goes on
    // to the game. Repeats end here without a second press.
    if (enter || (menu && e.key == Key::Space)) {
        if (!e.repeat) uiPressKey(keySlot(e.key), true);
        return;
    }
    if (menu && !help_ && !overlay_.active()) {
        if (e.key == Key::Left || e.key == Key::Right || e.key == Key::Up || e.key == Key::Down) {
            nav_.move(ui_, e.key == Key::Left    ? NavMove::Left
                           : e.key == Key::Right ? NavMove::Right
                           : e.key == Key::Up    ? NavMove::Up
                                                 : NavMove::Down);
            return;
        }
    }
    if (!help_ && !overlay_.active()) input_.key(e);
}

// Follows key(), with slots below zero so a button cannot release what a key holds. Releases reach
// the game input in menus as well, so a button pressed in play and let go in a menu does not
// stick.
void FrontEnd::controllerButton(int controller, PadButton b, bool down) {
    if ((replay_ || heldAfterResume_) && (down || replay_)) {
        if (down) pressTakenByHold(b == PadButton::Start || b == PadButton::B);
        return;
    }
    const int slot = controllerSlot(b);
    if (!down) {
        if (uiKey_ && uiKey_ == slot) uiPressKey(uiKey_, false);
        input_.controllerButton(controller, b, false);
        return;
    }
    if (focusLost_) return;
    // Start goes to back() in play as in menus, so it both pauses and leaves the pause.
    if (b == PadButton::Start) {
        back();
        return;
    }
    if (menuMode() || overlay_.active()) {
        if (b == PadButton::A) {
            uiPressKey(slot, true);
            return;
        }
        if (b == PadButton::B) {
            back();
            return;
        }
        if (b == PadButton::DpadLeft || b == PadButton::DpadRight || b == PadButton::DpadUp ||
            b == PadButton::DpadDown) {
            if (!overlay_.active())
                nav_.move(ui_, b == PadButton::DpadLeft    ? NavMove::Left
                               : b == PadButton::DpadRight ? NavMove::Right
                               : b == PadButton::DpadUp    ? NavMove::Up
                                                           : NavMove::Down);
            return;
        }
    }
    if (!overlay_.active()) input_.controllerButton(controller, b, true);
}

void FrontEnd::controllerAxis(PadAxis a, float value) {
    if (!overlay_.active() && !focusLost_ && !replay_) input_.controllerAxis(a, value);
}

void FrontEnd::wheel(float notches) {
    if (!overlay_.active() && !help_ && !replay_) input_.wheel(notches);
}

// Offers the press to one layer after another, from the topmost down: a hold, the advert, the
// help, the replay button, the touch pad, the UI and at last the world. The layer that takes a
// left press is noted in presses_, which tells the moves and the release where to go.
void FrontEnd::pointerDown(int64_t pointer, PointerKind kind, PointerButton button, eng::Vec2 p) {
    const bool finger = kind == PointerKind::Touch;
    if (finger) touchControls_ = true;  // a touch screen: show the touch controls
    else pointer_ = p;
    if (pressTakenByHold(true)) return;
    if (overlay_.active()) {
        if (button == PointerButton::Left && inside(UiPass::overlayCloseRect(drawW_, drawH_, fit_.scale), p))
            overlay_.close();
        return;
    }
    if (help_) {
        help_ = false;
        return;
    }
    // A pointer that already holds something cannot start a second press.
    if (focusLost_ || (button == PointerButton::Left && pressOf(pointer))) return;
    nav_.hideRing();
    if (button == PointerButton::Left && watchOffered() && inside(watchButton(), p)) {
        startReplay();
        return;
    }
    if (button == PointerButton::Left && pad_.visible) {
        int h = pad_.hit(p);
        if (h >= 0) {
            Press pr;
            pr.pointer = pointer;
            pr.on = Press::On::Pad;
            pr.pad = h;
            pr.finger = finger;
            presses_.push_back(pr);
            pad_.hold(static_cast<size_t>(h), true);
            if (h == 0) {
                pad_.stick = pad_.stickValue(p);
                input_.setPadStick(pad_.stick.x, pad_.stick.y);
            } else {
                input_.padButton(pad_.controls()[static_cast<size_t>(h)].input, true);
            }
            return;
        }
    }
    if (button == PointerButton::Left) {
        if (eng::GameObject* hit = hitTest(ui_, p)) {
            // While a key holds a control the press is dropped, but it still does not fall through
            // to the world behind the UI.
            if (!uiKey_) pressControl(pointer, finger, *pointerTarget(hit));
            return;
        }
        Press pr;
        pr.pointer = pointer;
        pr.on = finger ? Press::On::Look : Press::On::World;
        pr.finger = finger;
        presses_.push_back(pr);
        // A finger on the world only looks around; the mouse's left button attacks there.
        if (finger) return;
    }
    // Buttons other than the left skip the pad and the UI, so they reach the world even over a
    // control.
    input_.worldPointer(button, true);
}

void FrontEnd::pointerUp(int64_t pointer, PointerButton button, eng::Vec2 p) {
    if (pointer == kMouse) pointer_ = p;
    // These buttons have no entry in presses_ and go straight to the world.
    if (button != PointerButton::Left) {
        input_.worldPointer(button, false);
        return;
    }
    Press* pr = pressOf(pointer);
    if (!pr) return;
    if (pr->on == Press::On::Control) {
        eng::GameObject* target = pr->control.get();
        // It is a click when the pointer comes up over the button it went down on, though not
        // always on the same graphic; sliding off first cancels it.
        eng::Button* b = target ? buttonAbove(target) : nullptr;
        eng::GameObject* hit = hitTest(ui_, p);
        releaseControl(pointer, b && hit && buttonAbove(hit) == b);
        return;
    }
    // Copied out, because pr points into the vector and the erase would leave it on another press.
    const Press gone = *pr;
    presses_.erase(presses_.begin() + (pr - presses_.data()));
    release(gone);
}

// As pointerUp(), but a control is let go without a click.
void FrontEnd::pointerCancel(int64_t pointer) {
    Press* pr = pressOf(pointer);
    if (!pr) return;
    if (pr->on == Press::On::Control) {
        releaseControl(pointer, false);
        return;
    }
    const Press gone = *pr;
    presses_.erase(presses_.begin() + (pr - presses_.data()));
    release(gone);
}

// Mouse motion turns the view whatever the mouse holds; for the rest, the pointer's press decides
// what its movement means.
void FrontEnd::pointerMove(int64_t pointer, eng::Vec2 p, eng::Vec2 delta) {
    if (pointer == kMouse) pointer_ = p;
    if (replay_) return;
    if (pointer == kMouse) {
        if (!overlay_.active() && !focusLost_) input_.pointerMotion(delta.x, delta.y);
    }
    Press* pr = pressOf(pointer);
    if (!pr) return;
    if (pr->on == Press::On::Pad && pr->pad == 0) {
        pad_.stick = pad_.stickValue(p);
        input_.setPadStick(pad_.stick.x, pad_.stick.y);
    } else if (pr->on == Press::On::Look) {
        // Dividing by the scale makes a swipe count the same in any window size: 30 pixels at
        // scale 1.5 are 20 units.
        if (!overlay_.active() && !focusLost_) input_.dragLook(delta.x / fit_.scale, delta.y / fit_.scale);
    } else if (pr->on == Press::On::Control && pr->finger) {
        // A finger sliding from one touch control onto another holds the new one.
        eng::GameObject* held = pr->control.get();
        if (!held || !held->getComponent<eng::TouchControl>()) return;
        eng::GameObject* hit = hitTest(ui_, p);
        eng::GameObject* onto = hit ? pointerTarget(hit) : nullptr;
        if (!onto || onto == held || !onto->getComponent<eng::TouchControl>()) return;
        // The old control is let go before the new one is pressed, and without a click.
        releaseControl(pointer, false);
        pressControl(pointer, true, *onto);
    }
}

// Losing the window's focus lets go of everything held, as the releases may go to another window,
// and saves the stores and the journal. A second loss in a row does nothing. Coming back restarts
// the clock.
void FrontEnd::setFocus(bool focused) {
    if (!opt_.focusPause) return;
    if (!focused && !focusLost_) {
        focusLost_ = true;
        releaseAll();
        eng::flushStores();
        if (journal_) journal_->flush(*world_, gameFrames_, *feed_);
    } else if (focused) {
        focusLost_ = false;
        lastTick_ = Clock::now();
    }
}

// --- the frame ------------------------------------------------------------------------------

bool FrontEnd::step() {
    if (!booted_) return false;
    auto t0 = Clock::now();
    float real = std::chrono::duration<float>(t0 - lastTick_).count();
    lastTick_ = t0;
    // A stall of 2 s counts as 0.25 s here, and as 0.1 s for the game below.
    real = std::clamp(real, 0.f, 0.25f);

    // Events come before the game frame, so a press takes effect in the same step. They are tested
    // against ui_ from the step before, which is what the player was looking at.
    pollEvents();
    fit_ = fitCanvas(drawW_, drawH_);
    pad_.layout(drawW_, drawH_, fit_.scale);
    if (audio_) audio_->syncVolume();
    confinePointer(eng::cursor::lockState() == eng::CursorLock::Locked && !focusLost_ && !overlay_.active());

    float gameMs = 0;
    // An advert that ends here no longer holds the game, so its frame runs in this same step.
    if (overlay_.active()) overlay_.update(opt_.dt > 0 ? opt_.dt : real);
    if (replay_) {
        replayStep(opt_.dt > 0 ? opt_.dt : real);
    } else if (!focusLost_ && !overlay_.active() && !heldAfterResume_) {
        float dt = opt_.dt > 0 ? opt_.dt : std::clamp(real, 0.001f, 0.1f);
        // Input and window size are settled before the journal is told of the frame, and the frame
        // runs before afterGameFrame() counts it. The number passed is therefore one ahead of
        // gameFrames_.
        input_.applyFrame(dt);
        eng::screen::setSize(drawW_, drawH_);
        journal_->beforeFrame(gameFrames_ + 1, dt);
        auto g0 = Clock::now();
        world_->frame(dt);
        gameMs = std::chrono::duration<float, std::milli>(Clock::now() - g0).count();
        afterGameFrame();
    }
    if (world_->activeScene().id != sceneId_) {
        sceneId_ = world_->activeScene().id;
        // The controls held are gone with their scene; what holds the world stays held.
        std::erase_if(presses_, [](const Press& p) { return p.on == Press::On::Control; });
        uiKey_ = 0;
        nav_.clear();
        fight_.clear();
    }
    // During a replay the UI is taken from the replay's world, while the live one waits unchanged.
    eng::World& shown = replay_ ? replay_->world() : *world_;
    collectUi(shown, fit_, ui_, touchControls_);
    if (menuMode() || replay_) fight_.clear();
    else fight_.update(*world_, ui_, drawW_, drawH_, fit_.scale, opt_.dt > 0 ? opt_.dt : real);
    pathView_.reset();
    if (opt_.cameraPath == "orbit")
        if (const eng::GameObject* player = world_->findWithTag("Player"))
            pathView_ = orbitPose(player->transform().position(), frames_);

    auto d0 = Clock::now();
    draw();
    auto s0 = Clock::now();
    float drawMs = std::chrono::duration<float, std::milli>(s0 - d0).count();
    present();
    auto s1 = Clock::now();
    // The work time runs from the start of the step to the end of present(), so it contains the
    // game, draw and swap times.
    times_.work.push_back(std::chrono::duration<float, std::milli>(s1 - t0).count());
    times_.game.push_back(gameMs);
    times_.draw.push_back(drawMs);
    times_.swap.push_back(std::chrono::duration<float, std::milli>(s1 - s0).count());

    ++frames_;
    // A limit of 0 means none.
    if (opt_.maxFrames > 0 && frames_ >= opt_.maxFrames) quit_ = true;
    return !quit_;
}

// Each call paints over the ones before it: creature marks lie under the UI, damage numbers over
// it, then the pad and notices, with the advert, help and pause screens on top.
void FrontEnd::draw() {
    renderer_->render(replay_ ? replay_->world() : *world_, drawW_, drawH_,
                      pathView_ && !replay_ ? &*pathView_ : nullptr);
    uiPass_->begin(drawW_, drawH_);
    const eng::GameObject* hovered = nullptr;
    if (eng::GameObject* h = hitTest(ui_, pointer_)) hovered = buttonAbove(h) ? &buttonAbove(h)->gameObject() : nullptr;
    std::vector<const eng::GameObject*> pressed;
    for (const Press& p : presses_)
        if (eng::GameObject* o = p.on == Press::On::Control ? p.control.get() : nullptr)
            if (eng::Button* b = buttonAbove(o)) pressed.push_back(&b->gameObject());
    uiPass_->drawFightMarks(fight_, fit_.scale);
    uiPass_->drawUi(ui_, fit_.scale, hovered, pressed, !touchControls_);
    uiPass_->drawFightHud(fight_, drawW_, drawH_, fit_.scale);
    uiPass_->drawGui(eng::gui::drawList(), &fight_, fit_.scale);
    if (eng::Rect r; nav_.ring(ui_, r)) uiPass_->drawFocusRing(r, fit_.scale);
    uiPass_->drawPad(pad_);
    if (replay_)
        uiPass_->drawNotice("Replay: the last " + std::to_string(static_cast<int>(hl::DeathReplay::kSeconds)) +
                                " s before the death. Click, tap or Esc to go back.",
                            drawW_, drawH_, fit_.scale);
    else if (!notice_.empty() && world_->time().unscaledTime < noticeUntil_)
        uiPass_->drawNotice(notice_, drawW_, drawH_, fit_.scale);
    if (watchOffered())
        uiPass_->drawButton(watchButton(), "Watch how it happened", inside(watchButton(), pointer_), fit_.scale);
    if (overlay_.active()) uiPass_->drawOverlay(overlay_, drawW_, drawH_, fit_.scale);
    if (help_) uiPass_->drawHelp(drawW_, drawH_, fit_.scale);
    if (focusLost_) uiPass_->drawPaused(drawW_, drawH_, fit_.scale);
    else if (heldAfterResume_)
        uiPass_->drawPaused(drawW_, drawH_, fit_.scale,
                            "Mission " + std::to_string(journal_ ? journal_->mission() : 0) +
                                " resumed where it stopped. Press a key, click or tap to go on.");
    uiPass_->end();
    if (captureNext_) {
        captureNext_ = false;
        captured_.width = drawW_;
        captured_.height = drawH_;
        std::vector<uint8_t> raw(static_cast<size_t>(drawW_) * drawH_ * 4);
        // Rows are read without padding. OpenGL gives the bottom row first, so they are copied in
        // reverse: at height 720, row 0 comes from row 719. This happens before present(), while
        // the finished picture is still there to read.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, drawW_, drawH_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        captured_.rgba.resize(raw.size());
        const size_t row = static_cast<size_t>(drawW_) * 4;
        for (int y = 0; y < drawH_; ++y)
            std::copy_n(&raw[static_cast<size_t>(drawH_ - 1 - y) * row], row,
                        &captured_.rgba[static_cast<size_t>(y) * row]);
    }
}

namespace {

// Takes the nearest sorted value, without blending: of 4 values the median is index 2 (0.5 * 3 +
// 0.5), the upper of the middle two. No values give a JSON null.
nlohmann::json summary(std::vector<float> v) {
    if (v.empty()) return nullptr;
    std::sort(v.begin(), v.end());
    auto pct = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * double(v.size() - 1) + 0.5))]; };
    return {{"median", pct(0.5)}, {"p95", pct(0.95)}, {"p99", pct(0.99)}, {"max", v.back()}};
}

}  // namespace

std::string FrontEnd::statsJson() const {
    // The first frames load the scene and warm the driver; leave them out.
    auto tail = [](const std::vector<float>& v) {
        // A tenth is left out, at most 30: 10 of 100 frames, 30 of 1000, none of 5.
        size_t skip = std::min<size_t>(v.size() / 10, 30);
        return std::vector<float>(v.begin() + static_cast<long>(skip), v.end());
    };
    // Asking OpenGL needs a live context, so it is done while the renderer exists; the answer may
    // still be null.
    const auto* gl = renderer_ ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : nullptr;
    nlohmann::json j = {{"frames", frames_},
                        {"videoDriver", videoDriver()},
                        {"renderer", gl ? gl : ""},
                        {"scene", world_ ? world_->activeScene().name : ""},
                        {"frameMs", summary(tail(times_.work))},
                        {"gameMs", summary(tail(times_.game))},
                        {"drawMs", summary(tail(times_.draw))},
                        {"swapMs", summary(tail(times_.swap))},
                        {"cameraPath", opt_.cameraPath.empty() ? "game" : opt_.cameraPath}};
    if (renderer_) {
        // What the last frame drew.
        const WorldRenderer::Stats& r = renderer_->stats();
        j["shapeParts"] = r.shapeParts;
        j["drawCalls"] = r.drawCalls;
        j["triangles"] = r.triangles;
    }
    return j.dump();
}

// Reports the UI items of the last step and the GUI's current draw list, with rectangles as they
// were laid out. The item objects must still exist, so call it between steps.
std::string FrontEnd::uiJson() const {
    nlohmann::json ui = nlohmann::json::array(), gui = nlohmann::json::array();
    for (const UiItem& it : ui_)
        ui.push_back({{"path", it.object->path()}, {"rect", {it.rect.x, it.rect.y, it.rect.width, it.rect.height}}});
    for (const eng::DrawCommand& c : eng::gui::drawList())
        gui.push_back({{"kind", c.kind == eng::DrawCommand::Kind::Label ? "label" : "texture"},
                       {"text", c.text},
                       {"texture", c.texture ? c.texture->name : ""},
                       {"rect", {c.rect.x, c.rect.y, c.rect.width, c.rect.height}}});
    return nlohmann::json{{"ui", ui}, {"gui", gui}}.dump(1);
}

// Can follow a start that failed halfway, so each part is checked before use. A second call finds
// nothing and returns.
void FrontEnd::shutdown() {
    if (!booted_ && !world_ && !storesOpen_ && !dataLock_ && !uiPass_ && !renderer_) return;
    booted_ = false;
    // The installed handlers hold this object and would outlive it.
    prowl::guimenu::onQuit = &prowl::guimenu::logQuit;
    prowl::ResumeOffer::onResume = nullptr;
    replay_.reset();
    overlay_.detach();
    // What the level's journal has under way is kept: the mission can be resumed next time.
    if (journal_ && world_) journal_->flush(*world_, gameFrames_, *feed_);
    // input_ must let go of the feed before the feed is freed. The world goes first of the three,
    // while the journal and feed tied to it still exist.
    input_.feedThrough(nullptr);
    world_.reset();
    journal_.reset();
    feed_.reset();
    // Everything the player did is saved before the window goes.
    if (storesOpen_) eng::closeStores();
    storesOpen_ = false;
    // Given up after the stores are closed, so no other process takes the directory while they are
    // being saved.
    dataLock_.reset();
    audio_.reset();
    if (uiPass_) uiPass_->shutdown();
    uiPass_.reset();
    renderer_.reset();
}

}  // namespace desk
