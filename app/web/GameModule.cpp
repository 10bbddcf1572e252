// The game in a browser: the front end (app/desktop/FrontEnd) on the page's canvas with a
// WebGL2 context, fed by the page's keyboard, mouse, touch and gamepad events through
// emscripten's HTML5 API, drawn once per animation frame. What the browser does differently
// stays in app/web/game-api.js: the stores' folder copied to IndexedDB (as the runner module
// does), and the game's sound played through Web Audio once the page has been touched.
//
//   prowl_game_start(argsJson)  the desktop's command line as a JSON array of words: locks the
//                               data folder, makes the context, boots the game, starts the loop
//   prowl_game_save()           writes every pending store change now (the page is going away)
//   prowl_game_store_writes()   files the stores wrote so far (the page copies after a change)
//   prowl_game_audio_start(rate), prowl_game_audio_mix(out, frames)   the sound's mixes
//
// and the test hooks behind window.prowl of the page: the state of the running game read
// through the registry as the runner's traces read it (prowl_game_query), staged as its
// input scripts stage it (prowl_game_stage), where the UI's controls are on the page
// (prowl_game_ui), the objects of a tag (prowl_game_objects) and the frame times
// (prowl_game_stats). Every function answering text answers JSON, valid until the next call.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/desktop/DesktopOptions.h"
#include "app/desktop/FrontEnd.h"
#include "app/desktop/ToneMixer.h"
#include "app/desktop/UiPass.h"
#include "app/headless/InputScript.h"
#include "app/headless/Stage.h"
#include "app/headless/Trace.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "engine/ui/TouchControl.h"
#include "engine/ui/UI.h"

namespace {

using nlohmann::json;

constexpr const char* kCanvas = "#canvas";
// A finer picture than this many drawable pixels per page pixel costs more than it shows.
constexpr double kMaxPixelRatio = 2;

std::string gAnswer;

const char* answer(const json& body) {
    gAnswer = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return gAnswer.c_str();
}

int storeWrites() { return eng::prefs().writesToDisk() + eng::funds().writesToDisk(); }

class WebApp : public desk::FrontEnd {
public:
    explicit WebApp(desk::DesktopOptions o) : FrontEnd(std::move(o)) {}
    ~WebApp() override { WebApp::shutdown(); }

    bool boot(std::string& error);
    // One animation frame.
    void frame();
    void shutdown() override;

    const char* videoDriver() const override { return "webgl2"; }
    // Page pixels to drawable pixels.
    double pixelRatio() const { return ratio_; }

protected:
    void pollEvents() override;
    void keepAlive() override { resize(); }
    void toggleFullscreen() override;

private:
    void listen();
    void resize();
    void pollGamepads();
    eng::Vec2 at(long clientX, long clientY) const {
        return {static_cast<float>(clientX * ratio_), static_cast<float>(clientY * ratio_)};
    }

    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onWheel(int type, const EmscriptenWheelEvent* e, void* self);
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent* e, void* self);
    static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    double ratio_ = 1;
    int writesSeen_ = 0;
    uintmax_t journalSeen_ = 0;
    std::map<long, eng::Vec2> fingers_;  // where each finger on the screen was last
    struct Gamepad {
        std::vector<bool> buttons;
        std::vector<double> axes;
    };
    std::map<int, Gamepad> gamepads_;
};

std::unique_ptr<WebApp> gApp;

bool WebApp::boot(std::string& error) {
    if (!lockData(error)) return false;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    context_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context_ <= 0) {
        error = "this browser gives the page no WebGL2 context";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    resize();
    listen();
    return start(error);
}

void WebApp::resize() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    ratio_ = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio_)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio_)));
    int nowW = 0, nowH = 0;
    emscripten_get_canvas_element_size(kCanvas, &nowW, &nowH);
    if (nowW != w || nowH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    setDrawableSize(w, h);
}

void WebApp::pollEvents() {
    // The page follows the window and the phone's orientation; so does the drawable.
    resize();
    pollGamepads();
}

void WebApp::toggleFullscreen() {
    EmscriptenFullscreenChangeEvent now;
    if (emscripten_get_fullscreen_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.isFullscreen)
        emscripten_exit_fullscreen();
    else emscripten_request_fullscreen(kCanvas, EM_TRUE);
}

void WebApp::frame() {
    const bool more = step();
    // The level journal grows by a chunk every few seconds of play; a copy then keeps it, so
    // a tab closed or lost mid-mission can resume it.
    std::error_code ec;
    const uintmax_t size = journal() ? std::filesystem::file_size(journal()->file(), ec) : 0;
    const uintmax_t journalSize = ec ? 0 : size;
    if (const int writes = storeWrites(); writes != writesSeen_ || journalSize != journalSeen_) {
        writesSeen_ = writes;
        journalSeen_ = journalSize;
        EM_ASM(Module['prowl']['storesWritten']());
    }
    if (more) return;
    // The menu's quit: everything saved, the loop stopped, the page says so.
    emscripten_cancel_main_loop();
    shutdown();
    EM_ASM(Module['prowl']['ended']());
}

void WebApp::shutdown() {
    FrontEnd::shutdown();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
    context_ = 0;
}

// --- events ---------------------------------------------------------------------------------

void WebApp::listen() {
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, this, EM_TRUE, &WebApp::onKey);
    emscripten_set_keyup_callback(win, this, EM_TRUE, &WebApp::onKey);
    // A press starts on the canvas; the button may be let go and the mouse moved anywhere.
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebApp::onMouse);
    emscripten_set_mouseup_callback(win, this, EM_TRUE, &WebApp::onMouse);
    emscripten_set_mousemove_callback(win, this, EM_TRUE, &WebApp::onMouse);
    emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, &WebApp::onWheel);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebApp::onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebApp::onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebApp::onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebApp::onTouch);
    emscripten_set_blur_callback(win, this, EM_TRUE, &WebApp::onFocus);
    emscripten_set_focus_callback(win, this, EM_TRUE, &WebApp::onFocus);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebApp::onVisibility);
}

EM_BOOL WebApp::onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto* app = static_cast<WebApp*>(self);
    desk::KeyEvent k;
    k.key = desk::keyFromCode(e->code);
    k.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // A key pressed with Ctrl or Meta is the browser's; every release is the game's, so a
    // key held when Ctrl went down still comes up.
    if (k.key == desk::Key::Unknown || (k.down && (e->ctrlKey || e->metaKey))) return EM_FALSE;
    k.repeat = e->repeat;
    k.shift = e->shiftKey;
    k.alt = e->altKey;
    app->key(k);
    // The browser keeps its own keys (find, reload, its tools); the game's are the game's.
    const bool browsers = k.key >= desk::Key::F3 && k.key <= desk::Key::F12 && k.key != desk::Key::F11;
    return browsers ? EM_FALSE : EM_TRUE;
}

EM_BOOL WebApp::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* app = static_cast<WebApp*>(self);
    const eng::Vec2 p = app->at(e->clientX, e->clientY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        const auto r = static_cast<float>(app->ratio_);
        app->pointerMove(kMouse, p, {static_cast<float>(e->movementX) * r, static_cast<float>(e->movementY) * r});
        return EM_FALSE;
    }
    desk::PointerButton b = desk::PointerButton::Left;
    if (e->button == 1) b = desk::PointerButton::Middle;
    else if (e->button == 2) b = desk::PointerButton::Right;
    else if (e->button != 0) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) app->pointerDown(kMouse, desk::PointerKind::Mouse, b, p);
    else app->pointerUp(kMouse, b, p);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebApp::onWheel(int, const EmscriptenWheelEvent* e, void* self) {
    // A notch is 100 pixels, 3 lines or a page of scrolling; scrolling down zooms out.
    const double perNotch = e->deltaMode == DOM_DELTA_PIXEL ? 100 : e->deltaMode == DOM_DELTA_LINE ? 3 : 1;
    static_cast<WebApp*>(self)->wheel(static_cast<float>(-e->deltaY / perNotch));
    return EM_TRUE;
}

EM_BOOL WebApp::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* app = static_cast<WebApp*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const eng::Vec2 p = app->at(t.clientX, t.clientY);
        const int64_t id = t.identifier;
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                app->fingers_[t.identifier] = p;
                app->pointerDown(id, desk::PointerKind::Touch, desk::PointerButton::Left, p);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: {
                auto it = app->fingers_.find(t.identifier);
                const eng::Vec2 last = it != app->fingers_.end() ? it->second : p;
                app->fingers_[t.identifier] = p;
                app->pointerMove(id, p, p - last);
                break;
            }
            case EMSCRIPTEN_EVENT_TOUCHEND:
                app->fingers_.erase(t.identifier);
                app->pointerUp(id, desk::PointerButton::Left, p);
                break;
            default:
                app->fingers_.erase(t.identifier);
                app->pointerCancel(id);
                break;
        }
    }
    // No scrolling, zooming or mouse events made up from the touches: the game has them.
    return EM_TRUE;
}

EM_BOOL WebApp::onFocus(int type, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebApp*>(self)->setFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}

EM_BOOL WebApp::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    auto* app = static_cast<WebApp*>(self);
    // A hidden page (another tab, the phone's home screen) holds the game and saves it; it
    // goes on when the page is shown with the focus, or when the focus comes back.
    if (e->hidden) app->setFocus(false);
    else if (EM_ASM_INT(return document.hasFocus() ? 1 : 0)) app->setFocus(true);
    return EM_FALSE;
}

void WebApp::pollGamepads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    // The standard mapping's buttons, in its order.
    static const desk::PadButton kButtons[] = {
        desk::PadButton::A,
        desk::PadButton::B,
        desk::PadButton::X,
        desk::PadButton::Y,
        desk::PadButton::LeftShoulder,
        desk::PadButton::RightShoulder,
        desk::PadButton::Other,
        desk::PadButton::Other,
        desk::PadButton::Back,
        desk::PadButton::Start,
        desk::PadButton::Other,
        desk::PadButton::Other,
        desk::PadButton::DpadUp,
        desk::PadButton::DpadDown,
        desk::PadButton::DpadLeft,
        desk::PadButton::DpadRight,
    };
    static const desk::PadAxis kAxes[] = {desk::PadAxis::LeftX, desk::PadAxis::LeftY, desk::PadAxis::RightX,
                                          desk::PadAxis::RightY};
    const int n = emscripten_get_num_gamepads();
    for (int i = 0; i < n; ++i) {
        EmscriptenGamepadEvent s;
        if (emscripten_get_gamepad_status(i, &s) != EMSCRIPTEN_RESULT_SUCCESS) continue;
        Gamepad& was = gamepads_[i];
        if (!s.connected || std::string(s.mapping) != "standard") {
            // Gone: let go of what it held.
            for (size_t b = 0; b < was.buttons.size() && b < std::size(kButtons); ++b)
                if (was.buttons[b]) controllerButton(i, kButtons[b], false);
            gamepads_.erase(i);
            continue;
        }
        was.buttons.resize(static_cast<size_t>(s.numButtons), false);
        was.axes.resize(static_cast<size_t>(s.numAxes) + 2, 0);
        for (int b = 0; b < s.numButtons && b < static_cast<int>(std::size(kButtons)); ++b) {
            const bool down = s.digitalButton[b];
            if (down != was.buttons[static_cast<size_t>(b)]) {
                was.buttons[static_cast<size_t>(b)] = down;
                controllerButton(i, kButtons[b], down);
            }
        }
        auto axis = [&](size_t slot, desk::PadAxis a, double v) {
            if (v == was.axes[slot]) return;
            was.axes[slot] = v;
            controllerAxis(a, static_cast<float>(v));
        };
        for (int a = 0; a < s.numAxes && a < 4; ++a) axis(static_cast<size_t>(a), kAxes[a], s.axis[a]);
        // The triggers are buttons 6 and 7 of the standard mapping, pressed from 0 to 1.
        if (s.numButtons > 7) {
            axis(static_cast<size_t>(s.numAxes), desk::PadAxis::TriggerLeft, s.analogButton[6]);
            axis(static_cast<size_t>(s.numAxes) + 1, desk::PadAxis::TriggerRight, s.analogButton[7]);
        }
    }
}

void loop(void*) {
    if (gApp) gApp->frame();
}

// Page pixels of a rectangle in drawable pixels.
json pageRect(const eng::Rect& r, double ratio) {
    return {r.x / ratio, r.y / ratio, r.width / ratio, r.height / ratio};
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* prowl_game_start(const char* argsJson) {
    if (gApp) return answer({{"status", 2}, {"error", "the game is running already"}});
    std::vector<std::string> words{"prowl-web"};
    json args = json::parse(argsJson ? argsJson : "", nullptr, false);
    if (!args.is_array()) return answer({{"status", 2}, {"error", "the arguments must be a JSON array of strings"}});
    for (const json& word : args) {
        if (!word.is_string())
            return answer({{"status", 2}, {"error", "the arguments must be a JSON array of strings"}});
        words.push_back(word.get<std::string>());
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    desk::DesktopOptions opt;
    std::string error;
    bool help = false;
    if (!desk::parseDesktopOptions(static_cast<int>(argv.size()), argv.data(), opt, error, help))
        return answer({{"status", 2}, {"error", error}});
    if (help) return answer({{"status", 0}, {"help", desk::desktopHelpText()}});
    gApp = std::make_unique<WebApp>(opt);
    if (!gApp->boot(error)) {
        gApp.reset();
        return answer({{"status", 1}, {"error", error}});
    }
    emscripten_set_main_loop_arg(&loop, nullptr, 0, EM_FALSE);
    return answer({{"status", 0}, {"audio", opt.audio}});
}

EMSCRIPTEN_KEEPALIVE const char* prowl_game_save() {
    bool saved = !gApp || eng::saveStores();
    return answer({{"saved", saved}});
}

EMSCRIPTEN_KEEPALIVE int prowl_game_store_writes() { return storeWrites(); }

EMSCRIPTEN_KEEPALIVE int prowl_game_audio_start(int sampleRate) { return gApp && gApp->startAudio(sampleRate) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void prowl_game_audio_mix(float* out, int frames) {
    desk::ToneOutput* tone = gApp ? gApp->audio() : nullptr;
    if (tone) tone->mix(out, frames);
    else std::fill(out, out + frames, 0.f);
}

// `items`: the runner's watch list ("Snake.StatusC.health,static.gameplay.Isdead"); the
// answer is the trace line of this moment: frame, time, scene and each item's value.
EMSCRIPTEN_KEEPALIVE const char* prowl_game_query(const char* items) {
    if (!gApp) return answer({{"error", "the game is not running"}});
    eng::World& w = gApp->world();
    const std::string list = items ? items : "";
    if (list.empty())
        return answer(
            {{"frame", w.time().frameCount}, {"time", w.time().unscaledTime}, {"scene", w.activeScene().name}});
    prowl::headless::Trace trace;
    std::string error;
    if (!trace.watch(list, error)) return answer({{"error", error}});
    std::ostringstream line;
    trace.write(line, w, w.time().frameCount, w.time().unscaledTime);
    return answer(json::parse(line.str(), nullptr, false));
}

// One staging event of an input script, without its time ("place Jackal1 0 0 40 180"),
// played through the input feed like a recording's, so the level journal holds it.
EMSCRIPTEN_KEEPALIVE const char* prowl_game_stage(const char* event) {
    if (!gApp) return answer({{"error", "the game is not running"}});
    const std::string text = event ? event : "";
    const size_t space = text.find(' ');
    const std::string verb = text.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
    if (!prowl::headless::isStageVerb(verb) || verb == "quit")
        return answer({{"error", "not a staging event: '" + verb + "'"}});
    prowl::headless::InputEvent e;
    std::string error;
    if (!prowl::headless::parseStage(verb, rest, e, error) || !gApp->feedEvent(e, error))
        return answer({{"error", error}});
    return answer({{"ok", true}});
}

// The UI on screen in page pixels, in drawing order: each element's path and rectangle;
// for a button, what its click calls ("method" or "method argument") and whether a press at
// its centre reaches it; for a touch control, what it holds; the text shown.
EMSCRIPTEN_KEEPALIVE const char* prowl_game_ui() {
    if (!gApp) return answer({{"error", "the game is not running"}});
    const double ratio = gApp->pixelRatio();
    const auto& items = gApp->uiItems();
    json out = json::array();
    for (const desk::UiItem& it : items) {
        json e = {{"path", prowl::headless::objectPath(*it.object)}, {"rect", pageRect(it.rect, ratio)}};
        const eng::Vec2 centre{it.rect.x + it.rect.width / 2, it.rect.y + it.rect.height / 2};
        eng::GameObject* hit = desk::hitTest(items, centre);
        const bool reached = hit && desk::pointerTarget(hit) == it.object;
        if (auto* b = it.object->getComponent<eng::Button>(); b && b->enabled()) {
            json calls = json::array();
            for (const auto& bind : b->onClick)
                calls.push_back(bind.arg.empty() ? bind.method : bind.method + " " + bind.arg);
            e["calls"] = calls;
            e["interactable"] = b->interactable;
            e["reached"] = hit && desk::buttonAbove(hit) == b;
        }
        if (auto* t = it.object->getComponent<eng::TouchControl>()) {
            e["touch"] = {{"button", t->button}, {"axis", t->axis}, {"value", t->axisValue}};
            e["reached"] = reached;
        }
        if (auto* t = it.object->getComponent<eng::Text>(); t && !t->text.empty()) e["text"] = t->text;
        out.push_back(std::move(e));
    }
    return answer(
        {{"items", out},
         {"touchControls", gApp->touchControls()},
         {"paused", gApp->paused()},
         {"overlay", gApp->overlay().active()},
         {"watched", gApp->overlay().watched()},
         {"overlayClose", pageRect(desk::UiPass::overlayCloseRect(gApp->drawableWidth(), gApp->drawableHeight(),
                                                                  gApp->canvasFit().scale),
                                   ratio)},
         {"size", {gApp->drawableWidth() / ratio, gApp->drawableHeight() / ratio}}});
}

// The live objects carrying `tag`: path, whether active, world position and forward.
EMSCRIPTEN_KEEPALIVE const char* prowl_game_objects(const char* tag) {
    if (!gApp) return answer({{"error", "the game is not running"}});
    json out = json::array();
    for (eng::GameObject* o : gApp->world().taggedObjects(tag ? tag : "")) {
        const eng::Vec3 p = o->transform().position(), f = o->transform().forward();
        out.push_back({{"path", prowl::headless::objectPath(*o)},
                       {"active", o->activeInHierarchy()},
                       {"position", {p.x, p.y, p.z}},
                       {"forward", {f.x, f.y, f.z}}});
    }
    return answer({{"objects", out}});
}

EMSCRIPTEN_KEEPALIVE const char* prowl_game_stats() {
    if (!gApp) return answer({{"error", "the game is not running"}});
    return answer(json::parse(gApp->statsJson(), nullptr, false));
}

}  // extern "C"
