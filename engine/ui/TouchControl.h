#pragma once
// TouchControl: an on-screen control of the touch-input layer. While the pointer is
// pressed on its object it holds `button` and sets `axis` to `axisValue` on touch();
// the release lets go of both. A control that is hidden or disabled while held lets
// go as well, so a panel that covers the controls never leaves a button stuck down.

#include <string>

#include "engine/core/Component.h"

namespace eng {

class TouchControl : public Component {
public:
    std::string button;  // touch-layer button held while pressed; empty: none
    std::string axis;    // touch-layer axis set while pressed; empty: none
    float axisValue = 1;

    bool held() const { return held_; }

    void onPointerDown() override;
    void onPointerUp() override;
    void onDisable() override;

private:
    void release();
    bool held_ = false;
};

}  // namespace eng
