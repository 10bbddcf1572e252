/*
 * Two coroutines and a per-frame bar drive the loading screen and meet at the shared handle
 * `async`. ActivateScene fills that handle with a load whose activation is held back, and update
 * lets it activate once the bar is full. The tips run beside this and touch neither the bar nor
 * the load.
 */
#include "menus/Loader.h"

#include "engine/core/FieldTypes.h"
#include "engine/math/Random.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "platform/AndroidTool.h"

namespace prowl {

PROWL_COMPONENT(Loader) {
    r.field<&Loader::txtTip>("txtTip");
    r.field<&Loader::UseTutorial>("UseTutorial");
    r.field<&Loader::tips>("tips");
    r.field<&Loader::levelToLoad>("levelToLoad");
    r.field<&Loader::Tutorial>("Tutorial");
    r.field<&Loader::fillImage>("fillImage");
    r.field<&Loader::speed>("speed");
}

void Loader::awake() { AndroidTool::single().IniVersion(); }

void Loader::start() {
    startRoutine(RotateTips());
    startRoutine(ActivateScene());
}

std::string Loader::sceneToLoad() const {
    if (UseTutorial && eng::prefs().getInt(keys::Tutorial) != 1) return Tutorial;
    return levelToLoad;
}

eng::Routine Loader::RotateTips() {
    // Without tips there is nothing to rotate; the bar and the load go on regardless.
    while (!tips.empty()) {
        int r = eng::Random::global().range(0, static_cast<int>(tips.size()));
        if (txtTip) txtTip->text = tips[static_cast<size_t>(r)];
        co_await eng::Seconds(kTipSeconds);
    }
}

eng::Routine Loader::ActivateScene() {
    co_await eng::Seconds(kLoadDelay);
    // The target is worked out after the delay, so the tutorial flag is read as it stands then.
    async = eng::world().loadSceneAsync(sceneToLoad());
    async->allowSceneActivation = false;
}

void Loader::update() {
    if (!fillImage) return;
    if (fillImage->fillAmount() < 1.f) {
        // At the default speed of 0.2 the bar gains a fifth per second, so it takes about 5
        // seconds from empty.
        fillImage->setFillAmount(fillImage->fillAmount() + eng::time().deltaTime * speed);
        if (auto* percent = fillImage->gameObject().getComponentInChildren<eng::Text>())
            percent->text = std::to_string(static_cast<int>(fillImage->fillAmount() * 100.f)) + "%";
    } else if (async) {
        // Reached only with a full bar; while `async` is still null, later frames try again.
        async->allowSceneActivation = true;
    }
}

}  // namespace prowl
