#pragma once
// Keyboard, mouse, game controller and the on-screen pad, turned into the game's two
// input sources: the touch-input layer (eng::touch(): axes "Horizontal", "Vertical",
// "Mouse X", "Mouse Y", "Mouse ScrollWheel"; buttons "Jump", "Fire1".."Fire3", "Run"; key
// "LeftShift") and the engine's own keys (eng::keys(): "p", the same movement axes and the
// snake's action buttons).
//
// Several devices may hold one button (J and the left mouse button both hold "Fire3");
// the button goes down with the first holder and up with the last. Axes are summed over
// devices and clamped to -1..1. Mouse motion and the wheel count only for the frame they
// happened in. The desktop routes pointer events: a press on a UI control goes to the UI,
// a press on the world comes here.

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace prowl::headless {
class InputFeed;
}

namespace desk {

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

    InputMapper(eng::InputSource& touch = eng::touch(), eng::InputSource& keys = eng::keys());

    // Sends everything through `feed` instead of writing the two sources (the game's
    // own, eng::touch() and eng::keys()), so that the feed's recording, which the level
    // journal keeps, holds every input the game saw. Null writes the sources again.
    void feedThrough(prowl::headless::InputFeed* feed) { feed_ = feed; }

    // Keyboard and controller events. Returns true when the event was one of ours.
    bool handle(const SDL_Event& e);
    // The pointer pressed or released on the world (not on a UI control).
    void worldPointer(uint8_t sdlButton, bool down);
    // Pointer motion in window pixels; counts as looking while the look button (right)
    // is held. A locked cursor only keeps the pointer inside the window, so the HUD's
    // buttons stay clickable.
    void pointerMotion(float dx, float dy);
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
    void hold(const std::string& source, const std::vector<Target>& targets, bool down);
    eng::InputSource& layer(Layer l) { return l == Layer::Touch ? touch_ : keys_; }
    void setAxis(Layer l, const char* name, float value);
    void setButton(Layer l, const std::string& name, bool down);

    eng::InputSource& touch_;
    eng::InputSource& keys_;
    prowl::headless::InputFeed* feed_ = nullptr;
    // Logical button ("t:Fire3" / "k:p") -> who holds it.
    std::map<std::string, std::set<std::string>> holders_;
    std::map<std::string, float> written_;
    std::set<SDL_Scancode> keysDown_;
    float stickX_ = 0, stickY_ = 0, lookX_ = 0, lookY_ = 0;  // controller
    float triggerL_ = 0, triggerR_ = 0;
    float padX_ = 0, padY_ = 0;
    float mouseDX_ = 0, mouseDY_ = 0, wheel_ = 0;
    bool lookHeld_ = false;
};

}  // namespace desk
