/*
 * Turns SDL's window, input and sound into calls on the FrontEnd base and owns the SDL handles.
 * boot() has to succeed before run(), which repeats step() until it returns false, writes the
 * reports and shuts down. handle() translates one SDL event at a time into the base's own keys,
 * pointers and pad controls, with positions in drawable pixels. The audio callback runs on SDL's
 * thread and shares tone_ with the main one, so tone_ is changed only while the device is paused
 * or closed.
 */
#include "app/desktop/DesktopApp.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/desktop/ToneMixer.h"
#include "engine/log/Log.h"

namespace desk {

namespace {

// SDL's scancodes (places on the keyboard) in the front end's vocabulary.
Key keyOf(SDL_Scancode sc) {
    // The arithmetic needs Key to list its letters, digits 1 to 9 and F-keys in unbroken runs, as
    // SDL does: SDL_SCANCODE_C, two past A, gives Key::A + 2. A key inserted into one of those
    // runs would shift the ones after it.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL places 0 after 9, outside the run handled above.
        case SDL_SCANCODE_0: return Key::Digit0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Enter;
        case SDL_SCANCODE_KP_ENTER: return Key::NumpadEnter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        default: return Key::Unknown;
    }
}

PadButton padButtonOf(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        // Unmapped buttons still arrive, as Other, whereas handle() drops unmapped axes and mouse
        // buttons.
        default: return PadButton::Other;
    }
}

// False for an axis without a counterpart, with `out` left unset, so the caller must test the
// result before reading it.
bool padAxisOf(uint8_t a, PadAxis& out) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = PadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = PadAxis::LeftY; return true;
        case SDL_CONTROLLER_AXIS_RIGHTX: out = PadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = PadAxis::RightY; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = PadAxis::TriggerLeft; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = PadAxis::TriggerRight; return true;
        default: return false;
    }
}

std::optional<PointerButton> pointerButtonOf(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return PointerButton::Left;
        case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
        case SDL_BUTTON_RIGHT: return PointerButton::Right;
        default: return std::nullopt;
    }
}

}  // namespace

DesktopApp::DesktopApp(DesktopOptions o) : FrontEnd(std::move(o)) {}

DesktopApp::~DesktopApp() { DesktopApp::shutdown(); }

const char* DesktopApp::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

// A failure returns at once and keeps what was already made; shutdown(), which the destructor also
// calls, then frees just the handles that were set.
bool DesktopApp::boot(std::string& error) {
    // Another copy on the same data folder is refused before any window opens.
    if (!lockData(error)) return false;
    const DesktopOptions& opt = options();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    sdl_ = true;
    // Set before SDL_CreateWindow, because SDL chooses the window's pixel format from these
    // attributes.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = opt.fullscreen;
    window_ = SDL_CreateWindow("Prowl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width, opt.height, flags);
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
    SDL_GL_SetSwapInterval(opt.vsync ? 1 : 0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    setDrawableSize(w, h);
    // Sound is optional: openAudio() logs a failure and boot goes on. start() comes last, with the
    // GL context current and the drawable size known.
    if (opt.audio) openAudio();
    return start(error);
}

void DesktopApp::openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        eng::Log::info(std::string("desktop: no audio (") + SDL_GetError() + "), playing silently");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &DesktopApp::audioCallback;
    want.userdata = this;
    // The final 0 allows no format changes, so SDL converts where it must and the callback can
    // count on mono floats at 48000 Hz; 1024 samples last about 21 ms.
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audioDevice_) {
        eng::Log::info(std::string("desktop: no audio device (") + SDL_GetError() + "), playing silently");
        return;
    }
    tone_ = startAudio(have.freq);
    // Devices open paused, so tone_ is in place before the first callback reads it.
    SDL_PauseAudioDevice(audioDevice_, 0);
}

// `len` is in bytes: 4096 of them are 1024 mono floats. Without a tone_ the buffer is filled with
// zeros, which is silence.
void DesktopApp::audioCallback(void* self, uint8_t* stream, int len) {
    auto* me = static_cast<DesktopApp*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    const int frames = len / static_cast<int>(sizeof(float));
    if (me->tone_) me->tone_->mix(out, frames);
    else std::fill(out, out + frames, 0.f);
}

void DesktopApp::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void DesktopApp::confinePointer(bool confine) { SDL_SetWindowGrab(window_, confine ? SDL_TRUE : SDL_FALSE); }

void DesktopApp::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // Read after the events, so a resize among them is already counted.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    setDrawableSize(w, h);
}

void DesktopApp::present() { SDL_GL_SwapWindow(window_); }

// Pumping moves the system's events into SDL's queue without handling them: the window stays
// responsive and the events wait for the next pollEvents().
void DesktopApp::keepAlive() {
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    setDrawableSize(w, h);
}

void DesktopApp::handle(const SDL_Event& e) {
    // Mouse positions come in window units, drawing in drawable pixels (a high-density
    // screen has more of them).
    int winW = 1, winH = 1;
    // A window 1280 units wide with 2560 drawable pixels gives sx = 2, so mouse x 100 becomes 200.
    // The max() prevents a division by zero, and an unknown drawable size falls back to a factor
    // of 1.
    SDL_GetWindowSize(window_, &winW, &winH);
    const float sx = drawableWidth() > 0 ? float(drawableWidth()) / std::max(winW, 1) : 1.f;
    const float sy = drawableHeight() > 0 ? float(drawableHeight()) / std::max(winH, 1) : 1.f;
    switch (e.type) {
        case SDL_QUIT: requestQuit(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setFocus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) setFocus(true);
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) requestQuit();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyEvent k;
            k.key = keyOf(e.key.keysym.scancode);
            k.down = e.type == SDL_KEYDOWN;
            k.repeat = e.key.repeat != 0;
            k.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            k.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            key(k);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A touch screen's fingers come as touch events too; their mouse copies are left out.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            auto b = pointerButtonOf(e.button.button);
            if (!b) break;
            eng::Vec2 p{e.button.x * sx, e.button.y * sy};
            if (e.type == SDL_MOUSEBUTTONDOWN) pointerDown(kMouse, PointerKind::Mouse, *b, p);
            else pointerUp(kMouse, *b, p);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointerMove(kMouse, {e.motion.x * sx, e.motion.y * sy}, {e.motion.xrel * sx, e.motion.yrel * sy});
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) wheel(static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Fingers are placed from 0 to 1 across the window.
            const auto id = static_cast<int64_t>(e.tfinger.fingerId);
            // Fractions are scaled by the drawable size directly, without sx and sy: 0.25 across
            // 2560 pixels is 640.
            const float w = static_cast<float>(drawableWidth()), h = static_cast<float>(drawableHeight());
            eng::Vec2 p{e.tfinger.x * w, e.tfinger.y * h};
            if (e.type == SDL_FINGERDOWN) pointerDown(id, PointerKind::Touch, PointerButton::Left, p);
            else if (e.type == SDL_FINGERUP) pointerUp(id, PointerButton::Left, p);
            else pointerMove(id, p, {e.tfinger.dx * w, e.tfinger.dy * h});
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is a device index here but an instance id in the removal event, hence the
            // lookup through the joystick below. A pad that fails to open is not kept.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    // erase() has invalidated `it`, so the loop must end here.
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            controllerButton(static_cast<int>(e.cbutton.which), padButtonOf(e.cbutton.button),
                             e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            PadAxis a;
            if (padAxisOf(e.caxis.axis, a)) controllerAxis(a, e.caxis.value / 32767.f);
            break;
        }
        default: break;
    }
}

bool DesktopApp::step() {
    const DesktopOptions& opt = options();
    auto t0 = std::chrono::steady_clock::now();
    // With maxFrames 10 and frames() at 9, 9 + 1 >= 10 makes this the last frame. The capture has
    // to be requested before that frame runs.
    const bool lastFrame = opt.maxFrames > 0 && frames() + 1 >= opt.maxFrames;
    if (lastFrame && !opt.screenshot.empty()) captureNextFrame();
    const bool more = FrontEnd::step();
    if (lastFrame && !opt.screenshot.empty() && !writePng(captured(), opt.screenshot))
        eng::Log::error("desktop: cannot write " + opt.screenshot);
    if (opt.fpsCap > 0) {
        using clock = std::chrono::steady_clock;
        // Counted from t0, so the frame's own work is part of the budget: a cap of 50 allows 20
        // ms, and a frame that took 12 waits for 8.
        auto due = t0 + std::chrono::duration<double>(1.0 / opt.fpsCap);
        while (clock::now() < due) {
            auto left = std::chrono::duration<double, std::milli>(due - clock::now()).count();
            // Sleeps until about 1 ms before the target, since a sleep can overrun, then polls
            // with zero delays: 8 ms left sleeps 7.
            SDL_Delay(left > 2 ? static_cast<Uint32>(left - 1) : 0);
        }
    }
    return more;
}

// Goes through the full step(), so the game advances by a frame and the wait of the frame cap
// applies too.
Capture DesktopApp::capture(const std::string& pngPath) {
    captureNextFrame();
    step();
    if (!pngPath.empty()) writePng(captured(), pngPath);
    return captured();
}

bool DesktopApp::writePng(const Capture& c, const std::string& path) {
    if (c.rgba.empty()) return false;
    std::error_code ec;
    // The error code is not checked: a bare file name has no parent folder to make, and a folder
    // that could not be made shows up as a failed write below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return stbi_write_png(path.c_str(), c.width, c.height, 4, c.rgba.data(), c.width * 4) != 0;
}

int DesktopApp::run() {
    while (step()) {}
    const DesktopOptions& opt = options();
    // Both reports are taken before shutdown(), which takes down the front end they are read from.
    if (opt.dumpUi) std::printf("%s\n", uiJson().c_str());
    if (!opt.statsFile.empty()) {
        std::string s = statsJson();
        if (opt.statsFile == "-") {
            std::printf("%s\n", s.c_str());
        } else {
            std::ofstream(opt.statsFile) << s << "\n";
        }
    }
    shutdown();
    return 0;
}

// Runs twice in a normal exit, from run() and again from the destructor; handles are cleared once
// freed, so the second pass skips them.
void DesktopApp::shutdown() {
    // The sound device stops pulling mixes before the game's sound goes.
    if (audioDevice_) SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
    tone_ = nullptr;
    // Called while the GL context and window still exist, so the front end can still use them as
    // it closes.
    FrontEnd::shutdown();
    for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
    pads_.clear();
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // Comes last, since the window, context and pads above belong to the subsystems it closes.
    if (sdl_) SDL_Quit();
    sdl_ = false;
}

}  // namespace desk
