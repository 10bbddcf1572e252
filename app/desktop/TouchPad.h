#pragma once
// The on-screen pad: a stick at the bottom left and action buttons at the bottom right,
// worked with the mouse or a finger, for playing without a keyboard. It only says what is
// under a pointer and where the stick is; the desktop feeds the result to InputMapper.

#include <string>
#include <vector>

#include "engine/math/Vec.h"

namespace desk {

class TouchPad {
public:
    struct Control {
        std::string input;  // touch-layer button name; empty for the stick
        std::string label;
        eng::Vec2 centre;
        float radius = 0;
    };

    // Lays the pad out for a window; `scale` is the UI scale (window px per reference px).
    void layout(int width, int height, float scale);
    const std::vector<Control>& controls() const { return controls_; }

    // Index into controls() of the control under a window point, or -1.
    int hit(eng::Vec2 p) const;
    // The stick's value (x right, y up, within the unit circle) for a pointer at p.
    eng::Vec2 stickValue(eng::Vec2 p) const;

    // Whether control i is held by a pointer (or a finger: several at once).
    bool held(size_t i) const { return i < held_.size() && held_[i] > 0; }
    void hold(size_t i, bool down);
    void releaseAll() { held_.assign(held_.size(), 0); }

    bool visible = false;
    eng::Vec2 stick{};

private:
    std::vector<Control> controls_;
    std::vector<int> held_;  // pointers holding each control
};

}  // namespace desk
