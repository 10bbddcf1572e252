#pragma once
// Splash: the first screen of the application. When it starts it waits kWaitSeconds of
// scaled game time and then loads the scene "Sample"; a tap does not cut the wait short.
// Scene data puts it on the boot scene. No statics.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace prowl {

class Splash : public eng::Component {
public:
    static constexpr float kWaitSeconds = 12.f;
    static constexpr const char* kNextScene = "Sample";

    void start() override;
    // A button target that the splash scene binds; it deliberately does nothing.
    void gotoscene1() {}

    eng::Routine Wait();
};

}  // namespace prowl
