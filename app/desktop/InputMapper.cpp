/*
 * Merges keyboard, mouse, controllers and an on-screen pad into the buttons and axes of two input
 * sources. Button events act at once: they are matched to target names and pass through hold,
 * which tracks who holds each name. Movement and look are only stored as events arrive, and
 * applyFrame combines them once per frame and hands them to setAxis. Both paths end in the feed
 * when one is set, otherwise in the source of the layer concerned. releaseAll clears both kinds of
 * state and publishes the result.
 */
#include "app/desktop/InputMapper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/headless/InputScript.h"

namespace desk {

namespace {

struct KeyBinding {
    Key key;
    std::vector<std::pair<bool, const char*>> targets;  // (touch layer?, name)
};

// Movement keys are read as axes in applyFrame; these are the buttons.
const std::vector<KeyBinding>& keyButtons() {
    static const std::vector<KeyBinding> k = {
        {Key::Space, {{true, "Jump"}, {false, "Jump1"}}},
        {Key::LeftShift, {{true, "LeftShift"}, {false, "Running"}}},
        {Key::R, {{true, "Run"}}},
        {Key::J, {{true, "Fire3"}, {false, "Strike"}}},
        {Key::K, {{true, "Fire1"}}},
        {Key::L, {{true, "Fire2"}}},
        {Key::P, {{false, "p"}}},
        {Key::Q, {{false, "StrifeL"}}},
        {Key::E, {{false, "StrifeR"}}},
        {Key::Z, {{false, "TurnL"}}},
        {Key::C, {{false, "TurnR"}}},
        {Key::F, {{false, "Flex"}}},
    };
    return k;
}

struct PadBinding {
    PadButton button;
    std::vector<std::pair<bool, const char*>> targets;
};

const std::vector<PadBinding>& padButtons() {
    static const std::vector<PadBinding> p = {
        {PadButton::A, {{true, "Jump"}, {false, "Jump1"}}},
        {PadButton::X, {{true, "Fire3"}, {false, "Strike"}}},
        {PadButton::Y, {{true, "Fire1"}}},
        {PadButton::B, {{true, "Fire2"}}},
        {PadButton::RightShoulder, {{true, "Run"}}},
        {PadButton::LeftShoulder, {{true, "LeftShift"}, {false, "Running"}}},
        {PadButton::Back, {{false, "p"}}},
    };
    return p;
}

float stickValue(float v) {
    constexpr float kDead = InputMapper::kStickDeadZone;
    if (std::fabs(v) < kDead) return 0;
    // Subtracting the dead zone before rescaling makes the output start from 0 at its edge instead
    // of jumping to 0.18. A reading of 0.59 gives (0.59 - 0.18) / 0.82 = 0.5, and full tilt still
    // gives 1.
    return std::clamp((v - std::copysign(kDead, v)) / (1 - kDead), -1.f, 1.f);
}

// KeyboardEvent.code names, in the order of Key.
constexpr const char* kCodes[] = {
    "",           "KeyA",        "KeyB",         "KeyC",      "KeyD",       "KeyE",    "KeyF",      "KeyG",
    "KeyH",       "KeyI",        "KeyJ",         "KeyK",      "KeyL",       "KeyM",    "KeyN",      "KeyO",
    "KeyP",       "KeyQ",        "KeyR",         "KeyS",      "KeyT",       "KeyU",    "KeyV",      "KeyW",
    "KeyX",       "KeyY",        "KeyZ",         "Digit0",    "Digit1",     "Digit2",  "Digit3",    "Digit4",
    "Digit5",     "Digit6",      "Digit7",       "Digit8",    "Digit9",     "Space",   "Enter",     "NumpadEnter",
    "Escape",     "Tab",         "Backspace",    "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "ShiftLeft",
    "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",   "AltRight",   "F1",      "F2",        "F3",
    "F4",         "F5",          "F6",           "F7",        "F8",         "F9",      "F10",       "F11",
    "F12",
};
static_assert(std::size(kCodes) == static_cast<size_t>(Key::Count), "a name for every key");

}  // namespace

Key keyFromCode(std::string_view code) {
    if (code.empty()) return Key::Unknown;
    // Starts at 1 because entry 0 is the empty name of Key::Unknown. The index found is the enum
    // value itself, so the table and Key must keep the same order; the size check below the table
    // does not catch two swapped names.
    for (size_t i = 1; i < std::size(kCodes); ++i)
        if (code == kCodes[i]) return static_cast<Key>(i);
    return Key::Unknown;
}

const char* keyCode(Key k) {
    const auto i = static_cast<size_t>(k);
    // The bound covers Key::Count and any value cast from outside the enum, which get the empty
    // name instead of a read past the table.
    return i < std::size(kCodes) ? kCodes[i] : "";
}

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

// Holders are kept as a set of source names per logical button, and setButton is called only when
// that set turns from empty to non-empty or back. With J down, "t:Fire3" holds "key:KeyJ";
// pressing the left mouse button adds "mouse-left" and sends nothing, and releasing J sends
// nothing either. The release goes out when "mouse-left" leaves too. A second press from one
// source, or a release from a source that holds nothing, changes nothing.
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

std::vector<InputMapper::Target> InputMapper::targets(const std::vector<std::pair<bool, const char*>>& v) {
    std::vector<Target> out;
    for (auto& [touch, name] : v) out.push_back({touch ? Layer::Touch : Layer::Keys, name});
    return out;
}

void InputMapper::key(const KeyEvent& e) {
    if (e.down && e.repeat) return;
    // Every key is recorded here, bound or not, because applyFrame reads the movement keys from
    // this set rather than from the button table.
    if (e.down) keysDown_.insert(e.key);
    else keysDown_.erase(e.key);
    for (const KeyBinding& b : keyButtons())
        if (b.key == e.key) hold(std::string("key:") + keyCode(e.key), targets(b.targets), e.down);
}

void InputMapper::controllerButton(int controller, PadButton button, bool down) {
    for (const PadBinding& b : padButtons())
        if (b.button == button)
            hold("pad" + std::to_string(controller) + ":" + std::to_string(static_cast<int>(button)),
                 targets(b.targets), down);
}

void InputMapper::controllerAxis(PadAxis a, float value) {
    float v = stickValue(value);
    switch (a) {
        case PadAxis::LeftX: stickX_ = v; break;
        case PadAxis::LeftY: stickY_ = -v; break;  // the stick's y grows downwards
        case PadAxis::RightX: lookX_ = v; break;
        case PadAxis::RightY: lookY_ = -v; break;
        case PadAxis::TriggerLeft: triggerL_ = std::max(0.f, v); break;
        case PadAxis::TriggerRight: triggerR_ = std::max(0.f, v); break;
    }
}

void InputMapper::worldPointer(PointerButton b, bool down) {
    // One source name serves both targets, since holders are stored separately for each layer and
    // name.
    if (b == PointerButton::Left) hold("mouse-left", {{Layer::Touch, "Fire3"}, {Layer::Keys, "Strike"}}, down);
    else if (b == PointerButton::Right) lookHeld_ = down;
}

void InputMapper::pointerMotion(float dx, float dy) {
    if (!lookHeld_) return;
    mouseDX_ += dx;
    mouseDY_ += dy;
}

void InputMapper::dragLook(float dx, float dy) {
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
    // A name outside the table matches nothing and is ignored.
    for (const char* n : kNames)
        if (name == n) hold("screen-pad", {{Layer::Touch, n}}, down);
}

void InputMapper::setAxis(Layer l, const char* name, float value) {
    // Written only on change, so an on-screen control of the scene that sets the same axis
    // is not overwritten every frame while these devices rest.
    std::string id = std::string(l == Layer::Touch ? "t:" : "k:") + name;
    auto it = written_.find(id);
    // The first write of an axis always goes through, even a 0, because it has no entry yet. After
    // that a value that returns to 0 is written once and then left alone.
    if (it != written_.end() && it->second == value) return;
    written_[id] = value;
    using Kind = prowl::headless::InputEvent::Kind;
    if (feed_) feed_->apply({l == Layer::Touch ? Kind::Axis : Kind::KeyAxis, name, value});
    else layer(l).setAxis(name, value);
}

void InputMapper::setButton(Layer l, const std::string& name, bool down) {
    using Kind = prowl::headless::InputEvent::Kind;
    // With a feed set, the layer is carried by the event kind: Press and Release for touch,
    // KeyDown and KeyUp for keys. The source is then not written from here.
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
    // Two keys for one direction count once, so D with the right arrow gives 1, not 2.
    auto k = [&](Key a, Key b) { return down(a) || down(b) ? 1.f : 0.f; };
    float h = k(Key::D, Key::Right) - k(Key::A, Key::Left) + stickX_ + padX_;
    float v = k(Key::W, Key::Up) - k(Key::S, Key::Down) + stickY_ + padY_;
    // Clamped after the sum, so opposite inputs cancel first: D with the stick at -0.5 gives 0.5,
    // while D with the stick at 0.5 gives 1.5 and is cut to 1.
    h = std::clamp(h, -1.f, 1.f);
    v = std::clamp(v, -1.f, 1.f);
    for (Layer l : {Layer::Touch, Layer::Keys}) {
        setAxis(l, "Horizontal", h);
        setAxis(l, "Vertical", v);
    }
    // Mouse motion is already a distance covered since the last frame, so it is not scaled by dt;
    // the stick is a rate and is. Thirty pixels give 3 units at any frame rate, and full tilt over
    // 0.02 s gives 0.24.
    setAxis(Layer::Touch, "Mouse X", mouseDX_ * kMouseUnitsPerPixel + lookX_ * kStickLookPerSecond * dt);
    setAxis(Layer::Touch, "Mouse Y", -mouseDY_ * kMouseUnitsPerPixel + lookY_ * kStickLookPerSecond * dt);
    setAxis(Layer::Touch, "Mouse ScrollWheel", wheel_ * kWheelPerNotch + (triggerR_ - triggerL_) * 2.f * dt);
    // These are sums of the events since the last call. Left standing, they would keep the camera
    // turning after the mouse stopped.
    mouseDX_ = mouseDY_ = wheel_ = 0;
}

void InputMapper::releaseAll() {
    for (auto& [id, who] : holders_) {
        if (who.empty()) continue;
        // Holders are emptied in place, which keeps the loop's iteration valid. setButton is
        // called directly, so a button with several holders goes up once, and a device's own
        // release arriving later finds no holder and sends nothing.
        who.clear();
        // Takes the id apart as hold built it: "t:Fire3" yields the touch layer and, past the
        // two-character prefix, "Fire3".
        setButton(id[0] == 't' ? Layer::Touch : Layer::Keys, id.substr(2), false);
    }
    keysDown_.clear();
    stickX_ = stickY_ = lookX_ = lookY_ = triggerL_ = triggerR_ = padX_ = padY_ = 0;
    mouseDX_ = mouseDY_ = wheel_ = 0;
    lookHeld_ = false;
    // Publishes the cleared axes now instead of at the next frame. A dt of 0 does no harm, as the
    // rates it multiplies are already 0.
    applyFrame(0);
}

}  // namespace desk
