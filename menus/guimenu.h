#pragma once
// guimenu: the main menu. When it starts it resets the time scale (a paused level may lead
// here), hides the quit confirmation and lets the bridge show the service buttons that the
// stored store channel allows. Its button targets start play (scene number kPlayScene),
// toggle the global listener volume, open the host's service pages and exit screen, and run
// the game's own quit confirmation.
//
// Statics: `onQuit`, what `YesPress` runs to leave the application. The front ends set it
// (the desktop closes its window, the headless runner stops); by default it only logs "quit".

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"
#include "engine/ui/UI.h"

namespace prowl {

class guimenu : public eng::Component {
public:
    static constexpr int kPlayScene = 2;
    static constexpr const char* kSoundOnSprite = "on";
    static constexpr const char* kSoundOffSprite = "off";

    static void logQuit();
    static inline std::function<void()> onQuit = &guimenu::logQuit;

    eng::Ref<eng::GameObject> kefuobj;
    eng::Ref<eng::GameObject> moregameobj;
    eng::Ref<eng::GameObject> yinsiobj;
    eng::Ref<eng::GameObject> Mainmenu;
    eng::Ref<eng::GameObject> quitMenu;
    eng::Ref<eng::Button> play;
    eng::Ref<eng::Button> volumeBtn;
    float myTimer = 200.f;
    float sec = 0.f;
    eng::Color col;
    int i = 0;
    int j = 0;
    int sky = 0;
    bool skybox = true;

    void start() override;

    void PlayGame();
    void triggerAudio();
    void KeFU();
    void yinsi();
    void MoreGame();
    void OppoNt();
    void ExitGame();
    void NoPress();
    void YesPress();
    void ok();
};

}  // namespace prowl
