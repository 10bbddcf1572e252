#pragma once
// Keyboard, mouse, game controller and the on-screen pad, turned into the game's two
// input sources: the touch-input layer (eng::touch(): axes "Horizontal", "Vertical",
// "Mouse X", "Mouse Y", "Mouse ScrollWheel"; buttons "Jump", "Fire1".."Fire3", "Run"; key
// "LeftShift") and the engine's own keys (eng::keys(): "p", the same movement axes and the
// snake's action buttons).
//
// Every window layer delivers its devices in one vocabulary, declared here: keys by their
// place on the keyboard (Key, named as the web's KeyboardEvent.code names them, so "KeyW"
// is the key left of E on any layout), controller buttons and axes by their place on a
// standard controller, pointer buttons. The SDL window translates its scancodes, the
// browser's its event codes, and nothing below sees either.
//
// Several devices may hold one button (J and the left mouse button both hold "Fire3");
// the button goes down with the first holder and up with the last. Axes are summed over
// devices and clamped to -1..1. Mouse motion and the wheel count only for the frame they
// happened in. The front end routes pointer events: a press on a UI control goes to the
// UI, a press on the world comes here.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace prowl::headless {
class InputFeed;
}

namespace desk {

// Keys by their place on a US keyboard.
// clang-format off
enum class Key : uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Space, Enter, NumpadEnter, Escape, Tab, Backspace,
    Left, Right, Up, Down,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

// The key of a KeyboardEvent.code name ("KeyW", "ArrowLeft", "ShiftLeft", "F1"), Unknown
// for any other; and the name of a key.
Key keyFromCode(std::string_view code);
const char* keyCode(Key k);

struct KeyEvent {
    Key key = Key::Unknown;
    bool down = false;
    bool repeat = false;  // the key held down and repeating
    bool shift = false, alt = false;
};

// Buttons and axes of a standard controller (the right-hand buttons by their usual letters:
// A bottom, B right, X left, Y top).
enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Other
};
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };

enum class PointerButton : uint8_t { Left, Middle, Right };

class InputMapper {
public:
    // One row of the help overlay and of the README's table.
    struct HelpRow {
        const char* action;
        const char* keys;
    };
    static const std::vector<HelpRow>& help();

    // Mouse motion (pixels) to "Mouse X"/"Mouse Y" units; the wheel, per notch.
    static constexpr float kMouseUnitsPerPixel = 0.1f;
    static constexpr float kWheelPerNotch = 0.1f;
    // Right stick at full tilt, in "Mouse X" units per second.
    static constexpr float kStickLookPerSecond = 12.f;
    // A stick resting within this of its centre reads 0.
    static constexpr float kStickDeadZone = 0.18f;

    InputMapper(eng::InputSource& touch = eng::touch(), eng::InputSource& keys = eng::keys());

    // Sends everything through `feed` instead of writing the two sources (the game's
    // own, eng::touch() and eng::keys()), so that the feed's recording, which the level
    // journal keeps, holds every input the game saw. Null writes the sources again.
    void feedThrough(prowl::headless::InputFeed* feed) { feed_ = feed; }

    // A key went down or up (a repeating key changes nothing).
    void key(const KeyEvent& e);
    // A controller's button; `controller` tells controllers apart.
    void controllerButton(int controller, PadButton b, bool down);
    // A controller's axis from -1 to 1 (sticks: y grows downwards; triggers: 0 to 1).
    void controllerAxis(PadAxis a, float value);
    // The pointer pressed or released on the world (not on a UI control).
    void worldPointer(PointerButton b, bool down);
    // Pointer motion in window pixels; counts as looking while the look button (right)
    // is held. A locked cursor only keeps the pointer inside the window, so the HUD's
    // buttons stay clickable.
    void pointerMotion(float dx, float dy);
    // A finger dragged over the world: looks around whatever the mouse does.
    void dragLook(float dx, float dy);
    void wheel(float notches);

    // The on-screen pad: stick in -1..1, buttons by touch-layer name.
    void setPadStick(float x, float y);
    void padButton(const std::string& name, bool down);

    // Writes this frame's axes; call once before each world frame.
    void applyFrame(float dt);
    // Lets go of everything (focus lost): buttons up, axes at rest.
    void releaseAll();

    bool looking() const { return lookHeld_; }

private:
    enum class Layer { Touch, Keys };
    struct Target {
        Layer layer;
        const char* name;
    };
    static std::vector<Target> targets(const std::vector<std::pair<bool, const char*>>& v);
    void hold(const std::string& source, const std::vector<Target>& targets, bool down);
    eng::InputSource& layer(Layer l) { return l == Layer::Touch ? touch_ : keys_; }
    void setAxis(Layer l, const char* name, float value);
    bool down(Key k) const { return keysDown_.count(k) > 0; }
    void setButton(Layer l, const std::string& name, bool down);

    eng::InputSource& touch_;
    eng::InputSource& keys_;
    prowl::headless::InputFeed* feed_ = nullptr;
    // Logical button ("t:Fire3" / "k:p") -> who holds it.
    std::map<std::string, std::set<std::string>> holders_;
    std::map<std::string, float> written_;
    std::set<Key> keysDown_;
    float stickX_ = 0, stickY_ = 0, lookX_ = 0, lookY_ = 0;  // controller
    float triggerL_ = 0, triggerR_ = 0;
    float padX_ = 0, padY_ = 0;
    float mouseDX_ = 0, mouseDY_ = 0, wheel_ = 0;
    bool lookHeld_ = false;
};

}  // namespace desk
