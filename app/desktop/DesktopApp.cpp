#include "app/desktop/DesktopApp.h"

#include <GL/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/desktop/ToneMixer.h"
#include "app/desktop/UiPass.h"
#include "app/desktop/WorldRenderer.h"
#include "engine/EngineSystems.h"
#include "engine/audio/Listener.h"
#include "engine/components/Animation.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/components/Rendering.h"
#include "engine/core/Statics.h"
#include "engine/data/SceneLoader.h"
#include "engine/gui/Gui.h"
#include "engine/host/SimulatedHost.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataLock.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/gameplay.h"
#include "menus/ResumeOffer.h"
#include "menus/guimenu.h"

namespace desk {

namespace {

// Controller buttons share the "key holding a UI control" slot with keys: keycodes are
// positive, controller buttons count down from -1.
int controllerKey(int button) { return -1 - button; }

}  // namespace

uint32_t Capture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

DesktopApp::DesktopApp(DesktopOptions o) : opt_(std::move(o)) {}

DesktopApp::~DesktopApp() { shutdown(); }

const char* DesktopApp::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

bool DesktopApp::boot(std::string& error) {
    // Another copy on the same data folder is refused before any window opens.
    if (!opt_.dataDir.empty()) eng::DataDir::set(opt_.dataDir);
    dataLock_ = eng::DataLock::acquire(eng::DataDir::get(), error);
    if (!dataLock_) return false;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = opt_.fullscreen;
    window_ = SDL_CreateWindow("Prowl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt_.width, opt_.height, flags);
    if (!window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 200);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    SDL_GL_SetSwapInterval(opt_.vsync ? 1 : 0);

    renderer_ = std::make_unique<WorldRenderer>();
    if (!renderer_->init(error)) return false;
    uiPass_ = std::make_unique<UiPass>();
    if (!uiPass_->init(error)) return false;
    if (opt_.audio) {
        audio_ = std::make_unique<SdlAudioOut>();
        audio_->open();
    }

    // Saved progress.
    eng::openStores(eng::DataDir::get(), 0);
    for (const auto& [key, text] : opt_.prefs) eng::prefs().setFromText(key, text);
    if (opt_.coins) eng::funds().add("coins", *opt_.coins - eng::funds().balance("coins"));

    // The host answers adverts through the overlay screens.
    auto stamp = [this] {
        return world_ ? std::pair<int64_t, double>{world_->time().frameCount, world_->time().unscaledTime}
                      : std::pair<int64_t, double>{0, 0.0};
    };
    if (!logs_.open(opt_, stamp, error)) return false;
    eng::SimulatedHost::Config cfg;
    cfg.channel = opt_.channel;
    installHost(cfg);
    // The game hears of a video's end at its next frame; the journal keeps it for that frame.
    overlay_.onAnswer = [this](const std::string& id, bool complete) {
        fed_ << "@host " << gameFrames_ + 1 << (complete ? " complete " : " cancel ") << id << '\n';
    };
    installHooks();

    seed_ = opt_.seed ? opt_.seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    eng::Random::global().setSeed(seed_);

    pad_.visible = opt_.showPad;
    touchControls_ = opt_.touchControls;
    world_ = std::make_unique<eng::World>();
    eng::installEngineSystems(*world_);
    feed_ = std::make_unique<prowl::headless::InputFeed>(*world_);
    feed_->setRecording(&fed_);
    input_.feedThrough(feed_.get());
    if (!bootContent(error)) return false;
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    fit_ = fitCanvas(drawW_, drawH_);
    eng::screen::setSize(drawW_, drawH_);
    lastTick_ = SDL_GetPerformanceCounter();
    booted_ = true;
    return true;
}

bool DesktopApp::bootContent(std::string& error) {
    eng::Content& c = eng::content();
    c.setRoot(opt_.content);
    if (!c.loadBuildList(error) || !c.loadResources(error)) return false;
    if (c.buildList().empty()) {
        error = opt_.content + "/build.json lists no scenes";
        return false;
    }
    c.install(*world_);
    namespace hl = prowl::headless;
    contentVersion_ = hl::contentVersion(c.root());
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
    journal_->afterFrame(*world_, 0, *feed_, [this] { return nlohmann::json{{"death", death_.state()}}; });
    feed_->beginFrame(1, world_->time().unscaledTime);
    openJournal();
    return true;
}

void DesktopApp::installHooks() {
    prowl::guimenu::onQuit = [this] { requestQuit(); };
    prowl::ResumeOffer::onResume = [this] { resumeAsked_ = true; };
}

void DesktopApp::installHost(const eng::SimulatedHost::Config& config) {
    auto host = std::make_unique<eng::SimulatedHost>(config);
    overlay_.attach(*host, opt_.videoSeconds, opt_.showInterstitials);
    logs_.installHost(std::move(host));
}

void DesktopApp::notice(const std::string& text, double seconds) {
    notice_ = text;
    noticeUntil_ = world_->time().unscaledTime + seconds;
}

void DesktopApp::openJournal() {
    namespace hl = prowl::headless;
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

void DesktopApp::replaceWorld() {
    releaseControl(false);
    pressedWorld_ = false;
    input_.releaseAll();
    fed_.str({});
    world_.reset();
    eng::Statics::resetAll();
    eng::touch().clear();
    eng::keys().clear();
    world_ = prowl::headless::newGameWorld();
    feed_->setWorld(*world_);
    journal_->attach(*world_);
    installHooks();
    death_ = {};
    sceneId_ = -1;
}

void DesktopApp::showProgress(const std::string& title, double fraction) {
    // A picture at most every 50 ms: the job runs at full speed in between.
    const uint64_t now = SDL_GetTicks64();
    if (fraction < 1 && now - lastProgress_ < 50) return;
    lastProgress_ = now;
    SDL_PumpEvents();
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    fit_ = fitCanvas(drawW_, drawH_);
    glViewport(0, 0, drawW_, drawH_);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    uiPass_->begin(drawW_, drawH_);
    uiPass_->drawProgress(title, static_cast<float>(fraction), drawW_, drawH_, fit_.scale);
    uiPass_->end();
    SDL_GL_SwapWindow(window_);
}

void DesktopApp::resumeJournal() {
    namespace hl = prowl::headless;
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
        const double span = static_cast<double>(std::max<int64_t>(1, data.endFrame - data.startFrame));
        death_.setState(data.header.value("frontEnd", nlohmann::json::object()).value("death", nlohmann::json()));
        showProgress(title, 0);
        resumed = hl::resumeLevel(
            *world_, *feed_, *journal_, data, [this](const eng::SimulatedHost::Config& c) { installHost(c); },
            [&](const hl::JournalReplay& replay) {
                gameFrames_ = replay.frame();
                fed_.str({});
                death_.update(*world_, gameFrames_);
                showProgress(title, static_cast<double>(replay.frame() - data.startFrame) / span);
            },
            why);
    }
    prowl::ResumeOffer::offered = 0;
    if (resumed) {
        gameFrames_ = open.data.endFrame;
        feed_->beginFrame(gameFrames_ + 1, world_->time().unscaledTime);
        heldAfterResume_ = true;
        lastTick_ = SDL_GetPerformanceCounter();
        return;
    }
    eng::Log::error("desktop: the journal " + journalFile_.string() + " is refused: " + why);
    hl::setJournalAside(eng::systemFileOps(), journalFile_, why);
    // Back to the start of the game, the saved progress as it was.
    if (!hl::simulatedHost()) {
        eng::SimulatedHost::Config cfg;
        cfg.channel = opt_.channel;
        installHost(cfg);
    }
    replaceWorld();
    const std::string first = eng::content().buildList().front();
    std::string error;
    if (!world_->loadSceneNow(first, &error)) eng::Log::error("desktop: cannot load scene '" + first + "': " + error);
    journal_->afterFrame(*world_, gameFrames_, *feed_);
    feed_->beginFrame(gameFrames_ + 1, world_->time().unscaledTime);
    notice("The unfinished mission could not be resumed: " + why, 10);
}

void DesktopApp::afterGameFrame() {
    ++gameFrames_;
    const std::string fed = fed_.str();
    fed_.str({});
    journal_->add(fed);
    death_.update(*world_, gameFrames_);
    journal_->afterFrame(*world_, gameFrames_, *feed_, [this] { return nlohmann::json{{"death", death_.state()}}; });
    feed_->beginFrame(gameFrames_ + 1, world_->time().unscaledTime);
    if (resumeAsked_) resumeJournal();
}

bool DesktopApp::watchOffered() const {
    if (replay_ || !journal_ || !journal_->open() || death_.deathFrame() <= journal_->startFrame()) return false;
    const prowl::gameplay* gp = prowl::gameplay::ins.get();
    return gp && gp->fail && gp->fail->activeInHierarchy();
}

eng::Rect DesktopApp::watchButton() const {
    // Under the failure panel, which stands in the middle of the canvas.
    const float s = fit_.scale, w = 360 * s, h = 56 * s;
    return {drawW_ * 0.5f - w * 0.5f, drawH_ * 0.5f + 255 * s, w, h};
}

void DesktopApp::startReplay() {
    namespace hl = prowl::headless;
    hl::JournalData data;
    std::string error;
    if (!hl::JournalData::parse(journal_->text(), data, error, gameFrames_)) {
        notice("The replay cannot be made: " + error, 6);
        return;
    }
    input_.releaseAll();
    replay_ = std::make_unique<hl::DeathReplay>(std::move(data), death_.deathFrame());
    const bool ready =
        replay_->begin(error, [this](double fraction) { showProgress("Preparing the replay", fraction); });
    if (!ready) {
        replay_.reset();
        notice("The replay cannot be made: " + error, 6);
        return;
    }
    replayClock_ = 0;
    lastTick_ = SDL_GetPerformanceCounter();
}

void DesktopApp::stopReplay() {
    replay_.reset();  // the live game as it was
    lastTick_ = SDL_GetPerformanceCounter();
}

void DesktopApp::replayStep(float real) {
    // The replay keeps the pace it was played at.
    replayClock_ += real;
    std::string error;
    for (int k = 0; k < 4 && replayClock_ >= replay_->dtOf(replay_->frame() + 1); ++k) {
        replayClock_ -= replay_->dtOf(replay_->frame() + 1);
        if (!replay_->next(error)) {
            if (!error.empty()) eng::Log::warning("desktop: replay: " + error);
            stopReplay();
            return;
        }
    }
}

void DesktopApp::setFocus(bool focused) {
    if (!opt_.focusPause) return;
    if (!focused && !focusLost_) {
        focusLost_ = true;
        input_.releaseAll();
        releaseControl(false);
        pad_.active = -1;
        input_.setPadStick(0, 0);
        eng::flushStores();
        if (journal_) journal_->flush(*world_, gameFrames_, *feed_);
    } else if (focused) {
        focusLost_ = false;
        lastTick_ = SDL_GetPerformanceCounter();
    }
}

void DesktopApp::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void DesktopApp::handle(const SDL_Event& e) {
    // A replay takes no input but what ends it: the live game it stands over is held, and
    // the process-wide state (stores, input, statics) is the replay's while it plays.
    if (replay_) {
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) quit_ = true;
        else if ((e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) || e.type == SDL_MOUSEBUTTONDOWN)
            stopReplay();
        return;
    }
    // A resumed mission waits on its frame for the player to go on.
    if (heldAfterResume_ && (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN)) {
        heldAfterResume_ = false;
        lastTick_ = SDL_GetPerformanceCounter();
        return;
    }
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    const float sx = drawW_ > 0 ? float(drawW_) / std::max(winW, 1) : 1.f;
    const float sy = drawH_ > 0 ? float(drawH_) / std::max(winH, 1) : 1.f;
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setFocus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) setFocus(true);
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            const bool enter = k == SDLK_RETURN || k == SDLK_KP_ENTER;
            if (!e.key.repeat) {
                if (k == SDLK_F1) {
                    help_ = !help_;
                    break;
                }
                if (k == SDLK_F2) {
                    touchControls_ = !touchControls_;
                    break;
                }
                if (k == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
                    toggleFullscreen();
                    break;
                }
                if (k == SDLK_ESCAPE) {
                    back();
                    break;
                }
            }
            if (focusLost_) break;
            const bool menu = menuMode();
            if (k == SDLK_TAB) {
                if (!help_ && !overlay_.active())
                    nav_.move(ui_, (e.key.keysym.mod & KMOD_SHIFT) ? NavMove::Previous : NavMove::Next);
                break;
            }
            if (enter || (menu && k == SDLK_SPACE)) {
                if (!e.key.repeat) uiPressKey(k, true);
                break;
            }
            if (menu && !help_ && !overlay_.active()) {
                if (k == SDLK_LEFT || k == SDLK_RIGHT || k == SDLK_UP || k == SDLK_DOWN) {
                    nav_.move(ui_, k == SDLK_LEFT    ? NavMove::Left
                                   : k == SDLK_RIGHT ? NavMove::Right
                                   : k == SDLK_UP    ? NavMove::Up
                                                     : NavMove::Down);
                    break;
                }
            }
            if (!help_ && !overlay_.active()) input_.handle(e);
            break;
        }
        case SDL_KEYUP:
            if (uiKey_ && e.key.keysym.sym == uiKey_) uiPressKey(uiKey_, false);
            input_.handle(e);
            break;
        case SDL_MOUSEBUTTONDOWN: pointerDown(e.button.button, {e.button.x * sx, e.button.y * sy}); break;
        case SDL_MOUSEBUTTONUP: pointerUp(e.button.button, {e.button.x * sx, e.button.y * sy}); break;
        case SDL_MOUSEMOTION:
            pointerMove({e.motion.x * sx, e.motion.y * sy}, {e.motion.xrel * sx, e.motion.yrel * sy});
            break;
        case SDL_MOUSEWHEEL:
            if (!overlay_.active() && !help_) input_.wheel(static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
            touchControls_ = true;  // a touch screen: show the touch controls (its mouse events follow)
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN: {
            if (focusLost_) break;
            const auto b = static_cast<SDL_GameControllerButton>(e.cbutton.button);
            const int key = controllerKey(b);
            if (b == SDL_CONTROLLER_BUTTON_START) {
                back();
                break;
            }
            if (menuMode() || overlay_.active()) {
                if (b == SDL_CONTROLLER_BUTTON_A) {
                    uiPressKey(key, true);
                    break;
                }
                if (b == SDL_CONTROLLER_BUTTON_B) {
                    back();
                    break;
                }
                if (b == SDL_CONTROLLER_BUTTON_DPAD_LEFT || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ||
                    b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_DOWN) {
                    if (!overlay_.active())
                        nav_.move(ui_, b == SDL_CONTROLLER_BUTTON_DPAD_LEFT    ? NavMove::Left
                                       : b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? NavMove::Right
                                       : b == SDL_CONTROLLER_BUTTON_DPAD_UP    ? NavMove::Up
                                                                               : NavMove::Down);
                    break;
                }
            }
            if (!overlay_.active()) input_.handle(e);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (!overlay_.active() && !focusLost_) input_.handle(e);
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (uiKey_ && uiKey_ == controllerKey(e.cbutton.button)) uiPressKey(uiKey_, false);
            input_.handle(e);
            break;
        default: break;
    }
}

void DesktopApp::pointerDown(uint8_t button, eng::Vec2 p) {
    pointer_ = p;
    if (overlay_.active()) {
        eng::Rect r = UiPass::overlayCloseRect(drawW_, drawH_, fit_.scale);
        if (button == SDL_BUTTON_LEFT && p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height)
            overlay_.close();
        return;
    }
    if (help_) {
        help_ = false;
        return;
    }
    if (focusLost_) return;
    nav_.hideRing();
    if (button == SDL_BUTTON_LEFT && watchOffered()) {
        eng::Rect r = watchButton();
        if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) {
            startReplay();
            return;
        }
    }
    if (button == SDL_BUTTON_LEFT && pad_.visible) {
        int h = pad_.hit(p);
        if (h >= 0) {
            pad_.active = h;
            if (h == 0) {
                pad_.stick = pad_.stickValue(p);
                input_.setPadStick(pad_.stick.x, pad_.stick.y);
            } else {
                input_.padButton(pad_.controls()[h].input, true);
            }
            return;
        }
    }
    if (button == SDL_BUTTON_LEFT) {
        if (eng::GameObject* hit = hitTest(ui_, p)) {
            if (!uiKey_) pressControl(*pointerTarget(hit));
            return;
        }
        pressedWorld_ = true;
    }
    input_.worldPointer(button, true);
}

void DesktopApp::pointerUp(uint8_t button, eng::Vec2 p) {
    pointer_ = p;
    if (button == SDL_BUTTON_LEFT && pad_.active >= 0) {
        if (pad_.active == 0) {
            pad_.stick = {};
            input_.setPadStick(0, 0);
        } else {
            input_.padButton(pad_.controls()[pad_.active].input, false);
        }
        pad_.active = -1;
        return;
    }
    if (button == SDL_BUTTON_LEFT && pressedUi_ && !uiKey_) {
        eng::GameObject* target = pressedUi_.get();
        eng::Button* b = target ? buttonAbove(target) : nullptr;
        eng::GameObject* hit = hitTest(ui_, p);
        releaseControl(b && hit && buttonAbove(hit) == b);
        return;
    }
    if (button == SDL_BUTTON_LEFT) {
        if (!pressedWorld_) return;
        pressedWorld_ = false;
    }
    input_.worldPointer(button, false);
}

// Presses, releases and clicks reach the game through the feed, by object path, so the
// level journal holds them.
void DesktopApp::pressControl(eng::GameObject& control) {
    pressedUi_ = eng::Ref<eng::GameObject>(&control);
    feed_->apply({prowl::headless::InputEvent::Kind::PointerDown, prowl::headless::objectPath(control), 0});
}

void DesktopApp::releaseControl(bool click) {
    eng::GameObject* target = pressedUi_.get();
    pressedUi_ = {};
    uiKey_ = 0;
    if (!target) return;
    eng::Button* b = click ? buttonAbove(target) : nullptr;
    feed_->apply({prowl::headless::InputEvent::Kind::PointerUp, prowl::headless::objectPath(*target), 0});
    if (b) clickButton(*b);
}

void DesktopApp::clickButton(eng::Button& b) {
    using Kind = prowl::headless::InputEvent::Kind;
    if (b.interactable && b.gameObject().activeInHierarchy() && paysUnwatchedVideo(b)) {
        overlay_.showVideo([this, ref = eng::Ref<eng::GameObject>(&b.gameObject())] {
            if (eng::GameObject* o = ref.get()) feed_->apply({Kind::Click, prowl::headless::objectPath(*o), 0});
        });
        return;
    }
    feed_->apply({Kind::Click, prowl::headless::objectPath(b.gameObject()), 0});
}

bool DesktopApp::menuMode() const {
    if (!world_) return true;
    if (world_->time().timeScale <= 0) return true;
    const eng::GameObject* p = world_->findWithTag("Player");
    return !p || !p->activeInHierarchy();
}

void DesktopApp::back() {
    if (help_) {
        help_ = false;
        return;
    }
    if (focusLost_ || pressedUi_) return;
    if (overlay_.active()) {
        overlay_.close();
        return;
    }
    if (eng::GameObject* c = backControl(ui_)) {
        pressControl(*c);
        releaseControl(true);
    }
}

void DesktopApp::uiPressKey(int key, bool down) {
    if (!down) {
        if (key == uiKey_) releaseControl(true);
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
    if (pressedUi_) return;
    if (eng::GameObject* c = nav_.pressTarget(ui_)) {
        pressControl(*c);
        uiKey_ = key;
    }
}

void DesktopApp::pointerMove(eng::Vec2 p, eng::Vec2 delta) {
    pointer_ = p;
    if (pad_.active == 0) {
        pad_.stick = pad_.stickValue(p);
        input_.setPadStick(pad_.stick.x, pad_.stick.y);
    }
    if (!overlay_.active() && !focusLost_) input_.pointerMotion(delta.x, delta.y);
}

bool DesktopApp::step() {
    if (!booted_) return false;
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    uint64_t now = SDL_GetPerformanceCounter();
    float real = static_cast<float>(double(now - lastTick_) / double(SDL_GetPerformanceFrequency()));
    lastTick_ = now;
    real = std::clamp(real, 0.f, 0.25f);

    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    fit_ = fitCanvas(drawW_, drawH_);
    pad_.layout(drawW_, drawH_, fit_.scale);
    if (audio_) audio_->syncVolume();
    SDL_SetWindowGrab(window_, eng::cursor::lockState() == eng::CursorLock::Locked && !focusLost_ && !overlay_.active()
                                   ? SDL_TRUE
                                   : SDL_FALSE);

    float gameMs = 0;
    if (overlay_.active()) overlay_.update(opt_.dt > 0 ? opt_.dt : real);
    if (replay_) {
        replayStep(opt_.dt > 0 ? opt_.dt : real);
    } else if (!focusLost_ && !overlay_.active() && !heldAfterResume_) {
        float dt = opt_.dt > 0 ? opt_.dt : std::clamp(real, 0.001f, 0.1f);
        input_.applyFrame(dt);
        eng::screen::setSize(drawW_, drawH_);
        journal_->beforeFrame(gameFrames_ + 1, dt);
        auto g0 = clock::now();
        world_->frame(dt);
        gameMs = std::chrono::duration<float, std::milli>(clock::now() - g0).count();
        afterGameFrame();
    }
    if (world_->activeScene().id != sceneId_) {
        sceneId_ = world_->activeScene().id;
        pressedUi_ = {};
        uiKey_ = 0;
        pressedWorld_ = false;
        nav_.clear();
        fight_.clear();
    }
    eng::World& shown = replay_ ? replay_->world() : *world_;
    collectUi(shown, fit_, ui_, touchControls_);
    if (menuMode() || replay_) fight_.clear();
    else fight_.update(*world_, ui_, drawW_, drawH_, fit_.scale, opt_.dt > 0 ? opt_.dt : real);
    pathView_.reset();
    if (opt_.cameraPath == "orbit")
        if (const eng::GameObject* player = world_->findWithTag("Player"))
            pathView_ = orbitPose(player->transform().position(), frames_);

    bool lastFrame = opt_.maxFrames > 0 && frames_ + 1 >= opt_.maxFrames;
    if (lastFrame && !opt_.screenshot.empty()) captureNext_ = true;
    auto d0 = clock::now();
    draw();
    if (lastFrame && !opt_.screenshot.empty() && !writePng(captured_, opt_.screenshot))
        eng::Log::error("desktop: cannot write " + opt_.screenshot);
    auto s0 = clock::now();
    float drawMs = std::chrono::duration<float, std::milli>(s0 - d0).count();
    SDL_GL_SwapWindow(window_);
    auto s1 = clock::now();
    times_.work.push_back(std::chrono::duration<float, std::milli>(s1 - t0).count());
    times_.game.push_back(gameMs);
    times_.draw.push_back(drawMs);
    times_.swap.push_back(std::chrono::duration<float, std::milli>(s1 - s0).count());

    if (opt_.fpsCap > 0) {
        auto due = t0 + std::chrono::duration<double>(1.0 / opt_.fpsCap);
        while (clock::now() < due) {
            auto left = std::chrono::duration<double, std::milli>(due - clock::now()).count();
            SDL_Delay(left > 2 ? static_cast<Uint32>(left - 1) : 0);
        }
    }
    ++frames_;
    if (opt_.maxFrames > 0 && frames_ >= opt_.maxFrames) quit_ = true;
    return !quit_;
}

void DesktopApp::draw() {
    renderer_->render(replay_ ? replay_->world() : *world_, drawW_, drawH_,
                      pathView_ && !replay_ ? &*pathView_ : nullptr);
    uiPass_->begin(drawW_, drawH_);
    const eng::GameObject* hovered = nullptr;
    if (eng::GameObject* h = hitTest(ui_, pointer_)) hovered = buttonAbove(h) ? &buttonAbove(h)->gameObject() : nullptr;
    const eng::GameObject* pressed = nullptr;
    if (eng::GameObject* p = pressedUi_.get()) pressed = buttonAbove(p) ? &buttonAbove(p)->gameObject() : nullptr;
    uiPass_->drawFightMarks(fight_, fit_.scale);
    uiPass_->drawUi(ui_, fit_.scale, hovered, pressed, !touchControls_);
    uiPass_->drawFightHud(fight_, drawW_, drawH_, fit_.scale);
    uiPass_->drawGui(eng::gui::drawList(), &fight_, fit_.scale);
    if (eng::Rect r; nav_.ring(ui_, r)) uiPass_->drawFocusRing(r, fit_.scale);
    uiPass_->drawPad(pad_);
    if (replay_)
        uiPass_->drawNotice("Replay: the last " +
                                std::to_string(static_cast<int>(prowl::headless::DeathReplay::kSeconds)) +
                                " s before the death. Click or Esc to go back.",
                            drawW_, drawH_, fit_.scale);
    else if (!notice_.empty() && world_->time().unscaledTime < noticeUntil_)
        uiPass_->drawNotice(notice_, drawW_, drawH_, fit_.scale);
    if (watchOffered()) {
        eng::Rect r = watchButton();
        bool over = pointer_.x >= r.x && pointer_.x < r.x + r.width && pointer_.y >= r.y && pointer_.y < r.y + r.height;
        uiPass_->drawButton(r, "Watch how it happened", over, fit_.scale);
    }
    if (overlay_.active()) uiPass_->drawOverlay(overlay_, drawW_, drawH_, fit_.scale);
    if (help_) uiPass_->drawHelp(drawW_, drawH_, fit_.scale);
    if (focusLost_) uiPass_->drawPaused(drawW_, drawH_, fit_.scale);
    else if (heldAfterResume_)
        uiPass_->drawPaused(drawW_, drawH_, fit_.scale,
                            "Mission " + std::to_string(journal_ ? journal_->mission() : 0) +
                                " resumed where it stopped. Press a key or click to go on.");
    uiPass_->end();
    if (captureNext_) {
        captureNext_ = false;
        captured_.width = drawW_;
        captured_.height = drawH_;
        std::vector<uint8_t> raw(static_cast<size_t>(drawW_) * drawH_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, drawW_, drawH_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        captured_.rgba.resize(raw.size());
        const size_t row = static_cast<size_t>(drawW_) * 4;
        for (int y = 0; y < drawH_; ++y)
            std::copy_n(&raw[static_cast<size_t>(drawH_ - 1 - y) * row], row,
                        &captured_.rgba[static_cast<size_t>(y) * row]);
    }
}

Capture DesktopApp::capture(const std::string& pngPath) {
    captureNext_ = true;
    step();
    if (!pngPath.empty()) writePng(captured_, pngPath);
    return captured_;
}

bool DesktopApp::writePng(const Capture& c, const std::string& path) {
    if (c.rgba.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return stbi_write_png(path.c_str(), c.width, c.height, 4, c.rgba.data(), c.width * 4) != 0;
}

int DesktopApp::run() {
    while (step()) {}
    if (opt_.dumpUi) std::printf("%s\n", uiJson().c_str());
    if (!opt_.statsFile.empty()) {
        std::string s = statsJson();
        if (opt_.statsFile == "-") {
            std::printf("%s\n", s.c_str());
        } else {
            std::ofstream(opt_.statsFile) << s << "\n";
        }
    }
    shutdown();
    return 0;
}

namespace {

nlohmann::json summary(std::vector<float> v) {
    if (v.empty()) return nullptr;
    std::sort(v.begin(), v.end());
    auto pct = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * double(v.size() - 1) + 0.5))]; };
    return {{"median", pct(0.5)}, {"p95", pct(0.95)}, {"p99", pct(0.99)}, {"max", v.back()}};
}

}  // namespace

std::string DesktopApp::statsJson() const {
    // The first frames load the scene and warm the driver; leave them out.
    auto tail = [](const std::vector<float>& v) {
        size_t skip = std::min<size_t>(v.size() / 10, 30);
        return std::vector<float>(v.begin() + static_cast<long>(skip), v.end());
    };
    nlohmann::json j = {{"frames", frames_},
                        {"videoDriver", videoDriver()},
                        {"renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER) ? glGetString(GL_RENDERER)
                                                                                            : (const GLubyte*)"")},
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

std::string DesktopApp::uiJson() const {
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

void DesktopApp::shutdown() {
    if (!window_ && !booted_) return;
    booted_ = false;
    prowl::guimenu::onQuit = &prowl::guimenu::logQuit;
    prowl::ResumeOffer::onResume = nullptr;
    replay_.reset();
    overlay_.detach();
    // What the level's journal has under way is kept: the mission can be resumed next time.
    if (journal_ && world_) journal_->flush(*world_, gameFrames_, *feed_);
    input_.feedThrough(nullptr);
    world_.reset();
    journal_.reset();
    feed_.reset();
    // Everything the player did is on disk before the window goes.
    eng::closeStores();
    dataLock_.reset();
    audio_.reset();
    for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
    pads_.clear();
    if (uiPass_) uiPass_->shutdown();
    uiPass_.reset();
    renderer_.reset();
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

}  // namespace desk
