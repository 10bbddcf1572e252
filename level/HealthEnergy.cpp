/*
 * Copies the player's status into local fields each frame and shows them as two bars and two
 * texts. A routine started at the beginning makes the binding after a delay, and the frame update
 * does nothing until a target is set. The bars approach their fraction gradually, while the texts
 * are written straight from the copied values.
 */
#include "level/HealthEnergy.h"

#include <cmath>
#include <cstdio>

#include "engine/core/FieldTypes.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "level/StatusC.h"
#include "level/TextFormat.h"

namespace prowl {

namespace {

// Eases a bar toward value/max; a zero maximum has no fraction to show, so the bar stays.
void ease(const eng::Ref<eng::Image>& bar, float value, int max, float t) {
    eng::Image* img = bar.get();
    if (!img || max <= 0) return;
    // Moves the bar by the share t of the remaining gap: at 60 frames per second t is 0.025, so a
    // full bar heading for 0.5 goes to 0.9875 in the first frame.
    img->setFillAmount(eng::mathf::lerp(img->fillAmount(), value / static_cast<float>(max), t));
}

}  // namespace

void HealthEnergy::start() { startRoutine(bindPlayer()); }

eng::Routine HealthEnergy::bindPlayer() {
    co_await eng::Seconds(kBindDelay);
    // The lookup runs once, after the delay: a player that appears within the first second is
    // found, a later one is not.
    if (!targetPlayer) targetPlayer = eng::findWithTag("Player");
    eng::GameObject* p = targetPlayer.get();
    if (!p) co_return;
    statusC = p->getComponent<StatusC>();
    if (StatusC* s = statusC.get()) {
        _maxHealth = s->maxHealth;
        _maxEnergy = s->maxMana;
    }
}

void HealthEnergy::update() {
    if (!targetPlayer) return;
    if (StatusC* s = statusC.get()) {
        // The maxima are read again each frame, so a change during play alters both the bar's
        // fraction and the text.
        _maxHealth = s->maxHealth;
        _health = static_cast<float>(s->health);
        _maxEnergy = s->maxMana;
        _energy = s->mana;
        // A fallen animal's bar shows the 0 that killed it at once instead of easing down to it.
        const float t = s->dead ? 1.f : eng::time().deltaTime * kEaseRate;
        ease(healthSlider, _health, _maxHealth, t);
        ease(energySlider, _energy, _maxEnergy, t);
    }
    // Written even when no status is bound, from whatever the fields last held; before the first
    // copy that is 0.
    if (eng::Text* t = hpText.get()) t->text = generalText(_health) + "/" + std::to_string(_maxHealth);
    // Mana is fractional and is rounded down, so 7.9 reads as 7 and a point shows only once it is
    // complete.
    if (eng::Text* t = mpText.get())
        t->text = std::to_string(static_cast<long long>(std::floor(_energy))) + "/" + std::to_string(_maxEnergy);
}

PROWL_COMPONENT(HealthEnergy) {
    r.field<&HealthEnergy::targetPlayer>("targetPlayer")
        .filledAtRunTime("found by tag, so the bars follow whichever animal plays");
    r.field<&HealthEnergy::healthSlider>("healthSlider");
    r.field<&HealthEnergy::energySlider>("energySlider");
    r.field<&HealthEnergy::hpText>("hpText");
    r.field<&HealthEnergy::mpText>("mpText");
    r.field<&HealthEnergy::statusC>("statusC").filledAtRunTime("the status of targetPlayer");
    r.field<&HealthEnergy::_maxHealth>("_maxHealth");
    r.field<&HealthEnergy::_maxEnergy>("_maxEnergy");
    r.field<&HealthEnergy::_health>("_health");
    r.field<&HealthEnergy::_energy>("_energy");
}

}  // namespace prowl
