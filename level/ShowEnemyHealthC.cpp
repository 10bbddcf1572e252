/*
 * Shows the health of the creature last hit for a limited time. A hit stores the target, its name
 * and its maximum health and restarts the timer; the update then reads the current health each
 * frame until the time is up, and the GUI pass draws from those stored values. All three meet in
 * the show flag, which a hit raises and the timer lowers.
 */
#include "level/ShowEnemyHealthC.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "level/StatusC.h"

namespace prowl {

PROWL_COMPONENT(ShowEnemyHealthC) {
    r.field<&ShowEnemyHealthC::border>("border");
    r.field<&ShowEnemyHealthC::hpBar>("hpBar");
    r.field<&ShowEnemyHealthC::enemyName>("enemyName");
    r.field<&ShowEnemyHealthC::duration>("duration");
    r.field<&ShowEnemyHealthC::show>("show");
    r.field<&ShowEnemyHealthC::borderWidth>("borderWidth");
    r.field<&ShowEnemyHealthC::borderHeigh>("borderHeigh");
    r.field<&ShowEnemyHealthC::hpBarHeight>("hpBarHeight");
    r.field<&ShowEnemyHealthC::hpBarY>("hpBarY");
    r.field<&ShowEnemyHealthC::barMultiply>("barMultiply");
    r.field<&ShowEnemyHealthC::hpBarWidth>("hpBarWidth");
    r.field<&ShowEnemyHealthC::textStyle>("textStyle");
    r.field<&ShowEnemyHealthC::maxHp>("maxHp");
    r.field<&ShowEnemyHealthC::hp>("hp");
    r.field<&ShowEnemyHealthC::wait>("wait");
    r.field<&ShowEnemyHealthC::target>("target").filledAtRunTime("the last creature hit");
}

void ShowEnemyHealthC::GetHP(int mhealth, eng::GameObject* mon, std::string monName) {
    maxHp = mhealth;
    target = mon;
    enemyName = std::move(monName);
    // Restarting the timer gives each hit the full duration, also when the bar is already up for
    // another creature.
    wait = 0;
    show = true;
}

void ShowEnemyHealthC::update() {
    if (!show) return;
    if (wait >= duration) {
        show = false;
        return;
    }
    wait += eng::time().deltaTime;
    const StatusC* status = target ? target->getComponent<StatusC>() : nullptr;
    // A target that is gone or has no StatusC counts as 0, so the bar empties but the name stays
    // until the timer ends.
    hp = status ? status->health : 0;
}

void ShowEnemyHealthC::onGUI() {
    if (!show) return;
    // Multiplying before dividing keeps the integer percentage: 45 of 60 gives 75, whereas 45 / 60
    // first would give 0. A maximum of 0 would divide by zero and counts as 0 percent.
    const int percent = maxHp != 0 ? hp * 100 / maxHp : 0;
    const int halfScreen = eng::screen::width() / 2;
    eng::gui::drawTexture({static_cast<float>(halfScreen - borderWidth / 2), kBorderY, static_cast<float>(borderWidth),
                           static_cast<float>(borderHeigh)},
                          border);
    // The bar's left edge lies half of hpBarWidth left of the centre; at the default 0 it starts
    // at the centre itself.
    const float x = static_cast<float>(halfScreen) - hpBarWidth * 0.5f;
    // The drawn length comes from barMultiply, not hpBarWidth: at 1.8 pixels per percent, 75
    // percent is 135 pixels and a full bar 180.
    eng::gui::drawTexture({x, hpBarY, barMultiply * static_cast<float>(percent), static_cast<float>(hpBarHeight)},
                          hpBar);
    eng::gui::label({x, hpBarY, hpBarWidth, static_cast<float>(hpBarHeight)}, enemyName, textStyle);
}

}  // namespace prowl
