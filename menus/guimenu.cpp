/*
 * Connects the main menu's buttons to scene loading, sound, the Android bridge and the quit
 * question. Most targets simply forward to AndroidTool; the quit answers are handled here, with
 * YesPress running the replaceable `onQuit` and NoPress restoring the menu. The sound state is not
 * stored in the component but read from the listener at each press.
 */
#include "menus/guimenu.h"

#include "engine/audio/Listener.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/log/Log.h"
#include "platform/AndroidTool.h"

namespace prowl {

PROWL_COMPONENT(guimenu) {
    r.field<&guimenu::kefuobj>("kefuobj");
    r.field<&guimenu::moregameobj>("moregameobj");
    r.field<&guimenu::yinsiobj>("yinsiobj");
    r.field<&guimenu::Mainmenu>("Mainmenu");
    r.field<&guimenu::quitMenu>("quitMenu");
    r.field<&guimenu::play>("play");
    r.field<&guimenu::volumeBtn>("volumeBtn");
    r.field<&guimenu::myTimer>("myTimer");
    r.field<&guimenu::sec>("sec");
    r.field<&guimenu::col>("col");
    r.field<&guimenu::i>("i");
    r.field<&guimenu::j>("j");
    r.field<&guimenu::sky>("sky");
    r.field<&guimenu::skybox>("skybox");
    r.method<&guimenu::PlayGame>("PlayGame");
    r.method<&guimenu::triggerAudio>("triggerAudio");
    r.method<&guimenu::KeFU>("KeFU");
    r.method<&guimenu::yinsi>("yinsi");
    r.method<&guimenu::MoreGame>("MoreGame");
    r.method<&guimenu::OppoNt>("OppoNt");
    r.method<&guimenu::ExitGame>("ExitGame");
    r.method<&guimenu::NoPress>("NoPress");
    r.method<&guimenu::YesPress>("YesPress");
    r.method<&guimenu::ok>("ok");
}

PROWL_STATICS_RESET(guimenu, { guimenu::onQuit = &guimenu::logQuit; });

void guimenu::logQuit() { eng::Log::info("quit"); }

void guimenu::start() {
    // The scale outlives a scene change, so a level left while paused would otherwise leave scaled
    // time frozen in the menu.
    eng::time().timeScale = 1.f;
    if (quitMenu) quitMenu->setActive(false);
    AndroidTool::single().UpdateVersion(kefuobj, moregameobj, yinsiobj);
}

void guimenu::PlayGame() { eng::world().loadScene(kPlayScene); }

void guimenu::triggerAudio() {
    // The toggle knows two levels only: a volume of 0.4 goes to 0 on the first press and to 1 on
    // the next, not back to 0.4.
    bool mute = eng::Listener::volume() > 0.f;
    eng::Listener::setVolume(mute ? 0.f : 1.f);
    // The volume is already set at this point, so the sound still toggles without a button or
    // image to redraw.
    if (!volumeBtn) return;
    auto* image = volumeBtn->getComponent<eng::Image>();
    if (!image) return;
    const char* name = mute ? kSoundOffSprite : kSoundOnSprite;
    // A missing sprite leaves the old picture: the sound state itself has changed anyway.
    if (eng::TextureRef sprite = eng::resources().findTexture(name)) image->sprite = sprite;
    else eng::Log::warning(std::string("guimenu: no sprite named '") + name + "' for the sound button");
}

void guimenu::KeFU() { AndroidTool::single().KeFu(); }
void guimenu::yinsi() { AndroidTool::single().YinSiCallBack(); }
void guimenu::MoreGame() { AndroidTool::single().MoreGame(); }
void guimenu::OppoNt() { AndroidTool::single().MoreGame(); }
void guimenu::ExitGame() { AndroidTool::single().ExitCallBack(); }

void guimenu::NoPress() {
    if (quitMenu) quitMenu->setActive(false);
    if (Mainmenu) Mainmenu->setActive(true);
    // Hiding the question is not enough: the play and sound buttons must also accept presses
    // again.
    ok();
}

void guimenu::YesPress() {
    // The check matters because calling an empty std::function throws.
    if (onQuit) onQuit();
}

void guimenu::ok() {
    if (play) play->setEnabled(true);
    if (volumeBtn) volumeBtn->setEnabled(true);
}

}  // namespace prowl
