#pragma once
// HoldToFillButton: the hold-to-fill touch button that eat and Pick share. Every press
// and every release on the control flips the button's program-wide flag; while the flag
// is set the radial gauge `im` fills by 0.03 a frame, and once it passes the button's
// threshold the hold is complete: the button's filled() runs, the flag flips back and the
// gauge empties. The release after a completed hold sets the flag again.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace prowl {

class HoldToFillButton : public eng::Component {
public:
    static constexpr float kFillPerFrame = 0.03f;

    eng::Ref<eng::Image> im;

    void update() override;
    void onPointerDown() override { held_ = !held_; }
    void onPointerUp() override { held_ = !held_; }

protected:
    HoldToFillButton(bool& held, float threshold) : held_(held), threshold_(threshold) {}
    // A hold has filled the gauge, before the flag flips back.
    virtual void filled() {}

private:
    bool& held_;
    float threshold_;
};

}  // namespace prowl
