#pragma once
// Player input as the game reads it: two sources with the same query shape.
//
// `touch()` is the touch-input layer: virtual axes ("Horizontal", "Vertical",
// "Mouse X", "Mouse Y", "Mouse ScrollWheel"), buttons ("Horizontal", "Vertical",
// "Jump", "Fire1", "Fire2", "Fire3", "Run") and the key "LeftShift". On this layer the
// two movement axes also act as buttons of the same name: moving a stick off centre
// presses the button, returning it releases it (the double-tap dodges rely on that).
// `keys()` is the engine's own keyboard input (keys such as "p", buttons by name).
//
// Feeders (desktop, bot, input scripts, tests) set state between frames; the edges
// they cause belong to the next frame and last for exactly that frame.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {

class InputSource {
public:
    explicit InputSource(bool axesDriveButtons = false) : axesDriveButtons_(axesDriveButtons) {}

    // --- queries (what the game calls) ---
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;      // held
    bool buttonDown(std::string_view name) const;  // pressed this frame
    bool buttonUp(std::string_view name) const;    // released this frame
    bool key(std::string_view name) const { return button(name); }
    bool keyDown(std::string_view name) const { return buttonDown(name); }
    bool keyUp(std::string_view name) const { return buttonUp(name); }

    // --- feeding ---
    void setAxis(std::string_view name, float value);
    void press(std::string_view name);
    void release(std::string_view name);
    void setHeld(std::string_view name, bool held) { held ? press(name) : release(name); }
    // Everything back to rest (axes 0, buttons up) without edges.
    void clear();

    // Everything the source holds as data, {"axes": {name: value}, "buttons": {name: [held,
    // down frame, up frame]}}, and back: false with `problem` set, and the source as it
    // was, when the data is not of that form.
    nlohmann::json state() const;
    bool setState(const nlohmann::json& state, std::string& problem);

    // The frame that queries answer for; the world advances it at the start of a frame.
    static void setFrame(int64_t frame);
    static int64_t frame();

private:
    struct Button {
        bool held = false;
        int64_t downFrame = -1;
        int64_t upFrame = -1;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    Button& buttonRef(std::string_view name);
    const Button* findButton(std::string_view name) const;

    bool axesDriveButtons_;
    std::unordered_map<std::string, float, Hash, std::equal_to<>> axes_;
    std::unordered_map<std::string, Button, Hash, std::equal_to<>> buttons_;
};

// The touch-input layer the player's controls come through.
InputSource& touch();
// The engine's own keyboard and button input.
InputSource& keys();

}  // namespace eng
