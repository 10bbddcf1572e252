#pragma once
// Loader: the loading screen between boot and the menus. When created it asks the host for
// its store channel; when it starts it rotates tips every kTipSeconds and, after a short
// pause, starts loading the next scene with activation held back. The bar is a timer, not a
// measure of the load: it fills at `speed` per second of scaled time and the held-back scene
// may activate only once it is full. With `UseTutorial` set, a player whose "Tutorial" flag
// is not 1 goes to the `Tutorial` scene instead of `levelToLoad`. No statics.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/ui/UI.h"

namespace prowl {

class Loader : public eng::Component {
public:
    static constexpr float kTipSeconds = 3.f;
    static constexpr float kLoadDelay = 0.1f;

    eng::Ref<eng::Text> txtTip;
    bool UseTutorial = false;
    std::vector<std::string> tips;
    std::string levelToLoad = "MainMenu";
    std::string Tutorial = "Tutorial";
    eng::Ref<eng::Image> fillImage;
    float speed = 0.2f;
    // The held-back load, once started (not scene data, so not registered).
    std::shared_ptr<eng::AsyncLoad> async;

    void awake() override;
    void start() override;
    void update() override;

    // The scene the activation sequence will load.
    std::string sceneToLoad() const;

    eng::Routine RotateTips();
    eng::Routine ActivateScene();
};

}  // namespace prowl
