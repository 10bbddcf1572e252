#include "app/desktop/InputMapper.h"

#include <algorithm>
#include <cmath>

#include "app/headless/InputScript.h"

namespace desk {

namespace {

struct KeyBinding {
    SDL_Scancode key;
    std::vector<std::pair<bool, const char*>> targets;  // (touch layer?, name)
};

// Movement keys are read as axes in applyFrame; these are the buttons.
const std::vector<KeyBinding>& keyButtons() {
    static const std::vector<KeyBinding> k = {
        {SDL_SCANCODE_SPACE, {{true, "Jump"}, {false, "Jump1"}}},
        {SDL_SCANCODE_LSHIFT, {{true, "LeftShift"}, {false, "Running"}}},
        {SDL_SCANCODE_R, {{true, "Run"}}},
        {SDL_SCANCODE_J, {{true, "Fire3"}, {false, "Strike"}}},
        {SDL_SCANCODE_K, {{true, "Fire1"}}},
        {SDL_SCANCODE_L, {{true, "Fire2"}}},
        {SDL_SCANCODE_P, {{false, "p"}}},
        {SDL_SCANCODE_Q, {{false, "StrifeL"}}},
        {SDL_SCANCODE_E, {{false, "StrifeR"}}},
        {SDL_SCANCODE_Z, {{false, "TurnL"}}},
        {SDL_SCANCODE_C, {{false, "TurnR"}}},
        {SDL_SCANCODE_F, {{false, "Flex"}}},
    };
    return k;
}

struct PadBinding {
    SDL_GameControllerButton button;
    std::vector<std::pair<bool, const char*>> targets;
};

const std::vector<PadBinding>& padButtons() {
    static const std::vector<PadBinding> p = {
        {SDL_CONTROLLER_BUTTON_A, {{true, "Jump"}, {false, "Jump1"}}},
        {SDL_CONTROLLER_BUTTON_X, {{true, "Fire3"}, {false, "Strike"}}},
        {SDL_CONTROLLER_BUTTON_Y, {{true, "Fire1"}}},
        {SDL_CONTROLLER_BUTTON_B, {{true, "Fire2"}}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {{true, "Run"}}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {{true, "LeftShift"}, {false, "Running"}}},
        {SDL_CONTROLLER_BUTTON_BACK, {{false, "p"}}},
    };
    return p;
}

float stickValue(int16_t raw) {
    float v = raw / 32767.f;
    constexpr float kDead = 0.18f;
    if (std::fabs(v) < kDead) return 0;
    return std::clamp((v - std::copysign(kDead, v)) / (1 - kDead), -1.f, 1.f);
}

}  // namespace

const std::vector<InputMapper::HelpRow>& InputMapper::help() {
    static const std::vector<HelpRow> rows = {
        {"Move", "W A S D / arrow keys / left stick / on-screen stick"},
        {"Look around", "drag with the right mouse button / right stick"},
        {"Zoom", "mouse wheel / triggers"},
        {"Attack (hold for combos)", "left mouse button on the world / J / pad X"},
        {"Skill 1 (Fire1)", "K / pad Y"},
        {"Skill 2 (Fire2)", "L / pad B"},
        {"Jump", "Space / pad A"},
        {"Run", "R / right shoulder"},
        {"Sprint, dodge (Left Shift)", "Left Shift / left shoulder"},
        {"Aim mode", "P / pad Back"},
        {"Snake: strafe, turn, flex", "Q E / Z C / F"},
        {"Buttons, eat and pick", "click (hold to fill) / Enter on the focused one"},
        {"Move between buttons", "Tab, Shift+Tab / arrows or D-pad in menus and panels"},
        {"Press the focused button", "Enter / Space or pad A in menus and panels"},
        {"Pause, back out of a panel", "Escape / pad Start (pad B in menus)"},
        {"This help", "F1"},
        {"Touch controls", "F2 (shown after a touch)"},
        {"Fullscreen", "F11 / Alt+Enter"},
        {"Quit", "the menu's exit / close the window"},
    };
    return rows;
}

InputMapper::InputMapper(eng::InputSource& touch, eng::InputSource& keys) : touch_(touch), keys_(keys) {}

void InputMapper::hold(const std::string& source, const std::vector<Target>& targets, bool down) {
    for (const Target& t : targets) {
        std::string id = std::string(t.layer == Layer::Touch ? "t:" : "k:") + t.name;
        auto& who = holders_[id];
        bool was = !who.empty();
        if (down) who.insert(source);
        else who.erase(source);
        bool now = !who.empty();
        if (now != was) setButton(t.layer, t.name, now);
    }
}

bool InputMapper::handle(const SDL_Event& e) {
    auto toTargets = [](const std::vector<std::pair<bool, const char*>>& v) {
        std::vector<Target> out;
        for (auto& [touch, name] : v) out.push_back({touch ? Layer::Touch : Layer::Keys, name});
        return out;
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Scancode sc = e.key.keysym.scancode;
            if (down && e.key.repeat) return true;
            if (down) keysDown_.insert(sc);
            else keysDown_.erase(sc);
            for (const KeyBinding& b : keyButtons())
                if (b.key == sc) hold("key" + std::to_string(sc), toTargets(b.targets), down);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            auto btn = static_cast<SDL_GameControllerButton>(e.cbutton.button);
            for (const PadBinding& b : padButtons())
                if (b.button == btn)
                    hold("pad" + std::to_string(e.cbutton.which) + ":" + std::to_string(btn), toTargets(b.targets),
                         down);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = stickValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: stickX_ = v; break;
                case SDL_CONTROLLER_AXIS_LEFTY: stickY_ = -v; break;  // SDL's y grows downwards
                case SDL_CONTROLLER_AXIS_RIGHTX: lookX_ = v; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: lookY_ = -v; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: triggerL_ = std::max(0.f, v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: triggerR_ = std::max(0.f, v); break;
                default: break;
            }
            return true;
        }
        default: return false;
    }
}

void InputMapper::worldPointer(uint8_t sdlButton, bool down) {
    if (sdlButton == SDL_BUTTON_LEFT) hold("mouse-left", {{Layer::Touch, "Fire3"}, {Layer::Keys, "Strike"}}, down);
    else if (sdlButton == SDL_BUTTON_RIGHT) lookHeld_ = down;
}

void InputMapper::pointerMotion(float dx, float dy) {
    if (!lookHeld_) return;
    mouseDX_ += dx;
    mouseDY_ += dy;
}

void InputMapper::wheel(float notches) { wheel_ += notches; }

void InputMapper::setPadStick(float x, float y) {
    padX_ = std::clamp(x, -1.f, 1.f);
    padY_ = std::clamp(y, -1.f, 1.f);
}

void InputMapper::padButton(const std::string& name, bool down) {
    // The names live in a static table so Target can keep a plain pointer.
    static const char* kNames[] = {"Jump", "Fire1", "Fire2", "Fire3", "Run", "LeftShift"};
    for (const char* n : kNames)
        if (name == n) hold("screen-pad", {{Layer::Touch, n}}, down);
}

void InputMapper::setAxis(Layer l, const char* name, float value) {
    // Written only on change, so an on-screen control of the scene that sets the same axis
    // is not overwritten every frame while these devices rest.
    std::string id = std::string(l == Layer::Touch ? "t:" : "k:") + name;
    auto it = written_.find(id);
    if (it != written_.end() && it->second == value) return;
    written_[id] = value;
    using Kind = prowl::headless::InputEvent::Kind;
    if (feed_) feed_->apply({l == Layer::Touch ? Kind::Axis : Kind::KeyAxis, name, value});
    else layer(l).setAxis(name, value);
}

void InputMapper::setButton(Layer l, const std::string& name, bool down) {
    using Kind = prowl::headless::InputEvent::Kind;
    if (feed_) {
        Kind kind = l == Layer::Touch ? (down ? Kind::Press : Kind::Release) : (down ? Kind::KeyDown : Kind::KeyUp);
        feed_->apply({kind, name, 0});
    } else if (down) {
        layer(l).press(name);
    } else {
        layer(l).release(name);
    }
}

void InputMapper::applyFrame(float dt) {
    auto k = [&](SDL_Scancode a, SDL_Scancode b) { return keysDown_.count(a) || keysDown_.count(b) ? 1.f : 0.f; };
    float h = k(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) - k(SDL_SCANCODE_A, SDL_SCANCODE_LEFT) + stickX_ + padX_;
    float v = k(SDL_SCANCODE_W, SDL_SCANCODE_UP) - k(SDL_SCANCODE_S, SDL_SCANCODE_DOWN) + stickY_ + padY_;
    h = std::clamp(h, -1.f, 1.f);
    v = std::clamp(v, -1.f, 1.f);
    for (Layer l : {Layer::Touch, Layer::Keys}) {
        setAxis(l, "Horizontal", h);
        setAxis(l, "Vertical", v);
    }
    setAxis(Layer::Touch, "Mouse X", mouseDX_ * kMouseUnitsPerPixel + lookX_ * kStickLookPerSecond * dt);
    setAxis(Layer::Touch, "Mouse Y", -mouseDY_ * kMouseUnitsPerPixel + lookY_ * kStickLookPerSecond * dt);
    setAxis(Layer::Touch, "Mouse ScrollWheel", wheel_ * kWheelPerNotch + (triggerR_ - triggerL_) * 2.f * dt);
    mouseDX_ = mouseDY_ = wheel_ = 0;
}

void InputMapper::releaseAll() {
    for (auto& [id, who] : holders_) {
        if (who.empty()) continue;
        who.clear();
        setButton(id[0] == 't' ? Layer::Touch : Layer::Keys, id.substr(2), false);
    }
    keysDown_.clear();
    stickX_ = stickY_ = lookX_ = lookY_ = triggerL_ = triggerR_ = padX_ = padY_ = 0;
    mouseDX_ = mouseDY_ = wheel_ = 0;
    lookHeld_ = false;
    applyFrame(0);
}

}  // namespace desk
