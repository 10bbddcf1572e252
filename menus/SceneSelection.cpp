#include "menus/SceneSelection.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

namespace prowl {

PROWL_COMPONENT(SceneSelection) {
    r.field<&SceneSelection::Select>("Select");
    r.field<&SceneSelection::scoretxt>("scoretxt");
    r.field<&SceneSelection::watchVideoPanel>("watchVideoPanel");
    r.field<&SceneSelection::Lock>("Lock");
    r.field<&SceneSelection::price>("price");
    r.field<&SceneSelection::scorecount>("scorecount");
    r.field<&SceneSelection::purchase>("purchase");
    r.method<&SceneSelection::safari>("safari");
    r.method<&SceneSelection::jungle>("jungle");
    r.method<&SceneSelection::ifVideoWatched>("ifVideoWatched");
    r.method<&SceneSelection::ifVideoNotWatched>("ifVideoNotWatched");
    r.method<&SceneSelection::watchVideo>("watchVideo");
    r.method<&SceneSelection::NowatchVideo>("NowatchVideo");
}

namespace {
void setActive(eng::GameObject* o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

void SceneSelection::start() {
    scorecount = eng::prefs().getInt(keys::Totalscore);
    purchase = eng::prefs().getInt(keys::Purchase);
    if (scoretxt) scoretxt->text = std::to_string(scorecount);
}

void SceneSelection::update() {
    Select = eng::prefs().getString(keys::SceneSelection);
    purchase = eng::prefs().getInt(keys::Purchase);
    eng::Log::info(Select);
}

void SceneSelection::safari() {
    eng::prefs().setString(keys::SceneSelection, kSafari);
    eng::world().loadScene(kMapScene);
}

void SceneSelection::jungle() {
    auto& prefs = eng::prefs();
    int total = prefs.getInt(keys::Totalscore);
    if (total < kJunglePrice && purchase != 1) {
        setActive(watchVideoPanel, true);
        return;
    }
    prefs.setString(keys::SceneSelection, kJungle);
    eng::world().loadScene(kMapScene);
    if (prefs.getInt(keys::ScoreMinus) == 0) {
        // The price comes off the score as stored now, not as it was when the screen opened:
        // points granted during this visit must not make the map cost more than its price.
        prefs.setInt(keys::Totalscore, total - kJunglePrice);
        prefs.setInt(keys::ScoreMinus, 1);
    }
    prefs.setInt(keys::Purchase, 1);
    setActive(Lock, false);
    setActive(price, false);
}

void SceneSelection::ifVideoWatched() {
    // Counted from the score as stored now, so every reward of one visit is kept, and shown
    // at once.
    scorecount = eng::mathf::addSaturated(eng::prefs().getInt(keys::Totalscore), kVideoPoints);
    eng::prefs().setInt(keys::Totalscore, scorecount);
    if (scoretxt) scoretxt->text = std::to_string(scorecount);
    setActive(watchVideoPanel, false);
}

void SceneSelection::watchVideo() { setActive(watchVideoPanel, false); }
void SceneSelection::NowatchVideo() { setActive(watchVideoPanel, false); }

}  // namespace prowl
