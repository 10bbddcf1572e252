#pragma once
// DamagePopupC: the floating damage number of a hit. BulletStatusC spawns a copy of the
// popup template at the hit and sets `damage`; the popup draws it over the point in
// every GUI pass, rising by `glide`, and removes itself after `duration`.

#include <string>

#include "engine/core/Component.h"
#include "engine/gui/Gui.h"
#include "engine/math/Vec.h"

namespace prowl {

class DamagePopupC : public eng::Component {
public:
    static constexpr float kGlideStepSeconds = 0.03f;
    static constexpr int kGlideStepPixels = 2;
    static constexpr float kBoxWidth = 200;
    static constexpr float kBoxHeight = 50;
    static constexpr float kLeftOffset = 6;

    eng::Vec3 targetScreenPosition{};
    std::string damage = "";
    eng::GuiStyle fontStyle;
    float duration = 0.5f;
    int glide = 50;

    void start() override;
    void onGUI() override;

    eng::Routine rise();
};

}  // namespace prowl
