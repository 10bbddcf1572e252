#include "app/desktop/FrontEnd.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/desktop/ToneMixer.h"
#include "app/desktop/UiPass.h"
#include "app/desktop/WorldRenderer.h"
#include "app/render/Gl.h"
#include "engine/EngineSystems.h"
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
#include "menus/guimenu.h"

namespace desk {

namespace {

using Clock = std::chrono::steady_clock;

// Keys and controller buttons share the "key holding a UI control" slot: keys count up
// from 1, controller buttons down from -1.
int keySlot(Key k) { return 1 + static_cast<int>(k); }
int controllerSlot(PadButton b) { return -1 - static_cast<int>(b); }

bool inside(const eng::Rect& r, eng::Vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

uint32_t Capture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

FrontEnd::FrontEnd(DesktopOptions o) : opt_(std::move(o)) {}

FrontEnd::~FrontEnd() { FrontEnd::shutdown(); }

bool FrontEnd::lockData(std::string& error) {
    if (!opt_.dataDir.empty()) eng::DataDir::set(opt_.dataDir);
    dataLock_ = eng::DataLock::acquire(eng::DataDir::get(), error);
    return dataLock_ != nullptr;
}

bool FrontEnd::start(std::string& error) {
    renderer_ = std::make_unique<WorldRenderer>();
    if (!renderer_->init(error)) return false;
    uiPass_ = std::make_unique<UiPass>();
    if (!uiPass_->init(error)) return false;

    // Saved progress.
    eng::openStores(eng::DataDir::get(), 0);
    storesOpen_ = true;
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
    auto host = std::make_unique<eng::SimulatedHost>(cfg);
    overlay_.attach(*host, opt_.videoSeconds, opt_.showInterstitials);
    logs_.installHost(std::move(host));
    prowl::guimenu::onQuit = [this] { requestQuit(); };

    uint64_t seed = opt_.seed ? opt_.seed : static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    eng::Random::global().setSeed(seed);

    pad_.visible = opt_.showPad;
    touchControls_ = opt_.touchControls;
    world_ = std::make_unique<eng::World>();
    eng::installEngineSystems(*world_);
    if (!bootContent(error)) return false;
    fit_ = fitCanvas(drawW_, drawH_);
    eng::screen::setSize(drawW_, drawH_);
    lastTick_ = Clock::now();
    booted_ = true;
    return true;
}

bool FrontEnd::bootContent(std::string& error) {
    eng::Content& c = eng::content();
    c.setRoot(opt_.content);
    if (!c.loadBuildList(error) || !c.loadResources(error)) return false;
    if (c.buildList().empty()) {
        error = opt_.content + "/build.json lists no scenes";
        return false;
    }
    c.install(*world_);
    std::string first = opt_.start.empty() ? c.buildList().front() : opt_.start;
    std::string why;
    if (!world_->loadSceneNow(first, &why)) {
        error = "cannot load scene '" + first + "': " + why;
        return false;
    }
    return true;
}

void FrontEnd::setDrawableSize(int width, int height) {
    drawW_ = std::max(width, 1);
    drawH_ = std::max(height, 1);
}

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
    for (Press& p : presses_)
        if (p.pointer == pointer) return &p;
    return nullptr;
}

bool FrontEnd::controlHeld() const {
    return std::any_of(presses_.begin(), presses_.end(), [](const Press& p) { return p.on == Press::On::Control; });
}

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
    if (!heldAlready) eng::ui::pointerDown(control);
}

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
    eng::ui::pointerUp(*target);
    if (!click) return;
    if (eng::Button* b = buttonAbove(target)) clickButton(*b);
}

void FrontEnd::release(const Press& p) {
    switch (p.on) {
        case Press::On::Pad:
            pad_.hold(static_cast<size_t>(p.pad), false);
            if (p.pad == 0) {
                if (!pad_.held(0)) {
                    pad_.stick = {};
                    input_.setPadStick(0, 0);
                }
            } else {
                input_.padButton(pad_.controls()[static_cast<size_t>(p.pad)].input, false);
            }
            break;
        case Press::On::World: input_.worldPointer(PointerButton::Left, false); break;
        case Press::On::Control:
        case Press::On::Look: break;
    }
}

void FrontEnd::releaseAll() {
    input_.releaseAll();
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

void FrontEnd::clickButton(eng::Button& b) {
    if (b.interactable && b.gameObject().activeInHierarchy() && paysUnwatchedVideo(b)) {
        overlay_.showVideo([ref = eng::Ref<eng::GameObject>(&b.gameObject())] {
            if (eng::GameObject* o = ref.get()) eng::ui::click(*o);
        });
        return;
    }
    eng::ui::click(b.gameObject());
}

bool FrontEnd::menuMode() const {
    if (!world_) return true;
    if (world_->time().timeScale <= 0) return true;
    const eng::GameObject* p = world_->findWithTag("Player");
    return !p || !p->activeInHierarchy();
}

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
        pressControl(kKeyPointer, false, *c);
        releaseControl(kKeyPointer, true);
    }
}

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
    if (!e.down) {
        if (uiKey_ && uiKey_ == keySlot(e.key)) uiPressKey(uiKey_, false);
        input_.key(e);
        return;
    }
    const bool enter = e.key == Key::Enter || e.key == Key::NumpadEnter;
    if (!e.repeat) {
        if (e.key == Key::F1) {
            help_ = !help_;
            return;
        }
        if (e.key == Key::F2) {
            touchControls_ = !touchControls_;
            return;
        }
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

void FrontEnd::controllerButton(int controller, PadButton b, bool down) {
    const int slot = controllerSlot(b);
    if (!down) {
        if (uiKey_ && uiKey_ == slot) uiPressKey(uiKey_, false);
        input_.controllerButton(controller, b, false);
        return;
    }
    if (focusLost_) return;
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
    if (!overlay_.active() && !focusLost_) input_.controllerAxis(a, value);
}

void FrontEnd::wheel(float notches) {
    if (!overlay_.active() && !help_) input_.wheel(notches);
}

void FrontEnd::pointerDown(int64_t pointer, PointerKind kind, PointerButton button, eng::Vec2 p) {
    const bool finger = kind == PointerKind::Touch;
    if (finger) touchControls_ = true;  // a touch screen: show the touch controls
    else pointer_ = p;
    if (overlay_.active()) {
        if (button == PointerButton::Left && inside(UiPass::overlayCloseRect(drawW_, drawH_, fit_.scale), p))
            overlay_.close();
        return;
    }
    if (help_) {
        help_ = false;
        return;
    }
    if (focusLost_ || (button == PointerButton::Left && pressOf(pointer))) return;
    nav_.hideRing();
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
    input_.worldPointer(button, true);
}

void FrontEnd::pointerUp(int64_t pointer, PointerButton button, eng::Vec2 p) {
    if (pointer == kMouse) pointer_ = p;
    if (button != PointerButton::Left) {
        input_.worldPointer(button, false);
        return;
    }
    Press* pr = pressOf(pointer);
    if (!pr) return;
    if (pr->on == Press::On::Control) {
        eng::GameObject* target = pr->control.get();
        eng::Button* b = target ? buttonAbove(target) : nullptr;
        eng::GameObject* hit = hitTest(ui_, p);
        releaseControl(pointer, b && hit && buttonAbove(hit) == b);
        return;
    }
    const Press gone = *pr;
    presses_.erase(presses_.begin() + (pr - presses_.data()));
    release(gone);
}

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

void FrontEnd::pointerMove(int64_t pointer, eng::Vec2 p, eng::Vec2 delta) {
    if (pointer == kMouse) {
        pointer_ = p;
        if (!overlay_.active() && !focusLost_) input_.pointerMotion(delta.x, delta.y);
    }
    Press* pr = pressOf(pointer);
    if (!pr) return;
    if (pr->on == Press::On::Pad && pr->pad == 0) {
        pad_.stick = pad_.stickValue(p);
        input_.setPadStick(pad_.stick.x, pad_.stick.y);
    } else if (pr->on == Press::On::Look) {
        if (!overlay_.active() && !focusLost_) input_.dragLook(delta.x / fit_.scale, delta.y / fit_.scale);
    } else if (pr->on == Press::On::Control && pr->finger) {
        // A finger sliding from one touch control onto another holds the new one.
        eng::GameObject* held = pr->control.get();
        if (!held || !held->getComponent<eng::TouchControl>()) return;
        eng::GameObject* hit = hitTest(ui_, p);
        eng::GameObject* onto = hit ? pointerTarget(hit) : nullptr;
        if (!onto || onto == held || !onto->getComponent<eng::TouchControl>()) return;
        releaseControl(pointer, false);
        pressControl(pointer, true, *onto);
    }
}

void FrontEnd::setFocus(bool focused) {
    if (!opt_.focusPause) return;
    if (!focused && !focusLost_) {
        focusLost_ = true;
        releaseAll();
        eng::flushStores();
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
    real = std::clamp(real, 0.f, 0.25f);

    pollEvents();
    fit_ = fitCanvas(drawW_, drawH_);
    pad_.layout(drawW_, drawH_, fit_.scale);
    if (audio_) audio_->syncVolume();
    confinePointer(eng::cursor::lockState() == eng::CursorLock::Locked && !focusLost_ && !overlay_.active());

    float gameMs = 0;
    if (overlay_.active()) overlay_.update(opt_.dt > 0 ? opt_.dt : real);
    if (!focusLost_ && !overlay_.active()) {
        float dt = opt_.dt > 0 ? opt_.dt : std::clamp(real, 0.001f, 0.1f);
        input_.applyFrame(dt);
        eng::screen::setSize(drawW_, drawH_);
        auto g0 = Clock::now();
        world_->frame(dt);
        gameMs = std::chrono::duration<float, std::milli>(Clock::now() - g0).count();
    }
    if (world_->activeScene().id != sceneId_) {
        sceneId_ = world_->activeScene().id;
        // The controls held are gone with their scene; what holds the world stays held.
        std::erase_if(presses_, [](const Press& p) { return p.on == Press::On::Control; });
        uiKey_ = 0;
        nav_.clear();
        fight_.clear();
    }
    collectUi(*world_, fit_, ui_, touchControls_);
    if (menuMode()) fight_.clear();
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
    times_.work.push_back(std::chrono::duration<float, std::milli>(s1 - t0).count());
    times_.game.push_back(gameMs);
    times_.draw.push_back(drawMs);
    times_.swap.push_back(std::chrono::duration<float, std::milli>(s1 - s0).count());

    ++frames_;
    if (opt_.maxFrames > 0 && frames_ >= opt_.maxFrames) quit_ = true;
    return !quit_;
}

void FrontEnd::draw() {
    renderer_->render(*world_, drawW_, drawH_, pathView_ ? &*pathView_ : nullptr);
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
    if (overlay_.active()) uiPass_->drawOverlay(overlay_, drawW_, drawH_, fit_.scale);
    if (help_) uiPass_->drawHelp(drawW_, drawH_, fit_.scale);
    if (focusLost_) uiPass_->drawPaused(drawW_, drawH_, fit_.scale);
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

namespace {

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
        size_t skip = std::min<size_t>(v.size() / 10, 30);
        return std::vector<float>(v.begin() + static_cast<long>(skip), v.end());
    };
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

void FrontEnd::shutdown() {
    if (!booted_ && !world_ && !storesOpen_ && !dataLock_ && !uiPass_ && !renderer_) return;
    booted_ = false;
    prowl::guimenu::onQuit = &prowl::guimenu::logQuit;
    overlay_.detach();
    world_.reset();
    // Everything the player did is saved before the window goes.
    if (storesOpen_) eng::closeStores();
    storesOpen_ = false;
    dataLock_.reset();
    audio_.reset();
    if (uiPass_) uiPass_->shutdown();
    uiPass_.reset();
    renderer_.reset();
}

}  // namespace desk
