/*
 * Turns stick and buttons into motor input, and runs sprint, stamina and dodge rolls around it.
 * update goes through its steps in a fixed order: freeze, pause, a roll in progress, refill, dodge
 * taps, the end of a sprint, walking, then the start of a sprint; the first three return early.
 * Two routines cover what spans frames: one drains stamina while sprint is set, the other holds
 * dodging for the length of a roll. They share stamina, recover and recoverStamina with update,
 * and both a finished sprint and a finished roll restart the refill delay.
 */
#include "player/PlayerInputControllerC.h"

#include <algorithm>

#include "engine/components/Animation.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "level/StatusC.h"
#include "player/AttackTriggerC.h"
#include "player/PlayerStateMachineAnimationC.h"

namespace prowl {

using eng::Vec3;

PROWL_RECORD(DodgeSetting) {
    r.field<&DodgeSetting::canDodgeRoll>("canDodgeRoll");
    r.field<&DodgeSetting::staminaUse>("staminaUse");
    r.field<&DodgeSetting::dodgeForward>("dodgeForward");
    r.field<&DodgeSetting::dodgeLeft>("dodgeLeft");
    r.field<&DodgeSetting::dodgeRight>("dodgeRight");
    r.field<&DodgeSetting::dodgeBack>("dodgeBack");
}

PROWL_COMPONENT(PlayerInputControllerC) {
    r.field<&PlayerInputControllerC::mainModel>("mainModel");
    r.field<&PlayerInputControllerC::walkSpeed>("walkSpeed");
    r.field<&PlayerInputControllerC::sprintSpeed>("sprintSpeed");
    r.field<&PlayerInputControllerC::canSprint>("canSprint");
    r.field<&PlayerInputControllerC::sprint>("sprint");
    r.field<&PlayerInputControllerC::recover>("recover");
    r.field<&PlayerInputControllerC::staminaRecover>("staminaRecover");
    r.field<&PlayerInputControllerC::useStamina>("useStamina");
    r.field<&PlayerInputControllerC::dodging>("dodging");
    r.field<&PlayerInputControllerC::staminaGauge>("staminaGauge");
    r.field<&PlayerInputControllerC::staminaBorder>("staminaBorder");
    r.field<&PlayerInputControllerC::maxStamina>("maxStamina");
    r.field<&PlayerInputControllerC::stamina>("stamina");
    r.field<&PlayerInputControllerC::lastTime>("lastTime");
    r.field<&PlayerInputControllerC::recoverStamina>("recoverStamina");
    r.field<&PlayerInputControllerC::dir>("dir");
    r.field<&PlayerInputControllerC::useStateMachine>("useStateMachine");
    r.field<&PlayerInputControllerC::dodgeRollSetting>("dodgeRollSetting");
    r.field<&PlayerInputControllerC::motor>("motor");
    r.field<&PlayerInputControllerC::controller>("controller");
    r.method<&PlayerInputControllerC::StaminaRecovery>("StaminaRecovery");
}

void PlayerInputControllerC::start() {
    motor = getComponent<CharacterMotorC>();
    controller = getComponent<eng::CharacterController>();
    // Stamina starts full, whatever value the field was loaded with.
    stamina = maxStamina;
    StatusC* status = getComponent<StatusC>();
    if (!mainModel && status) mainModel = status->mainModel;
    // Copied once, so a later change of the attack component's flag is not seen here; a driver
    // that sets it has to start first.
    if (auto* atk = getComponent<AttackTriggerC>()) useStateMachine = atk->useStateMachine;
}

bool PlayerInputControllerC::grounded() const { return controller && controller->isGrounded(); }

void PlayerInputControllerC::update() {
    StatusC* status = getComponent<StatusC>();
    if (status && status->freeze) {
        // The motor's field keeps its last value, so without this a frozen animal would still have
        // its old direction as input.
        if (motor) motor->inputMoveDirection = Vec3::zero();
        return;
    }
    const eng::Time& clock = eng::time();
    if (clock.timeScale == 0) return;

    if (dodging) {
        // The roll moves the controller directly, along dir turned into world space: 8 m/s for 0.5
        // s is about 4 m. Returning here also keeps taps, sprint and refill out of the roll.
        if (controller) controller->move(transform().transformDirection(dir) * kRollSpeed * clock.deltaTime);
        return;
    }

    // recoverStamina first counts up to staminaRecover; from then on StaminaRecovery sets how soon
    // the next point is due.
    if (recover && !sprint) {
        if (recoverStamina >= staminaRecover) StaminaRecovery();
        else recoverStamina += clock.deltaTime;
    }

    if (dodgeRollSetting.canDodgeRoll) detectDodges();

    eng::InputSource& in = eng::touch();
    float h = in.axis("Horizontal");
    float v = in.axis("Vertical");

    if (sprint && (v < kSprintMinForward || stamina <= 0 || in.buttonDown("Fire1") || in.keyUp("LeftShift"))) {
        sprint = false;
        recover = true;
        if (motor) {
            motor->movement.maxForwardSpeed = walkSpeed;
            motor->movement.maxSidewaysSpeed = walkSpeed;
        }
        // Starts the refill delay from the beginning, so each sprint is followed by the full
        // staminaRecover wait.
        recoverStamina = 0;
    }

    // Squared magnitude: small stick deflections walk slowly, full deflection walks at full speed.
    Vec3 move(h, 0, v);
    // The zero test protects the division by len. A stick at (0.3, 0.4) has length 0.5, so the
    // result is (0.6, 0.8) * 0.25 = (0.15, 0.2); a corner push of length 1.41 is capped at 1.
    if (move != Vec3::zero()) {
        float len = move.magnitude();
        float m = std::min(1.f, len);
        move = move / len * (m * m);
    }
    if (motor) {
        motor->inputMoveDirection = transform().rotation() * move;
        motor->inputJump = in.button("Jump");
    }

    // Written on each sprinting frame. The frame that sets sprint takes the other branch, so the
    // sprint limits apply from the next update.
    if (sprint) {
        if (motor) {
            motor->movement.maxForwardSpeed = sprintSpeed;
            motor->movement.maxSidewaysSpeed = sprintSpeed;
        }
    } else if (in.key("LeftShift") && v > 0 && grounded() && canSprint && stamina > 0) {
        sprint = true;
        // A sprint ended and restarted within one Dasher wait keeps that Dasher: two would
        // drain twice as fast.
        if (!dasherRunning_) startRoutine(Dasher());
    }
}

void PlayerInputControllerC::detectDodges() {
    eng::InputSource& in = eng::touch();
    float h = in.axis("Horizontal");
    float v = in.axis("Vertical");
    float now = static_cast<float>(eng::time().time);
    const DodgeSetting& s = dodgeRollSetting;

    // The first tap only stamps lastTime; a second one inside the window rolls. The stamp is
    // shared by all four directions.
    auto check = [&](bool first, bool edge, float lo, float hi, bool axisOk, Vec3 d, const eng::ClipRef& clip) {
        if (!first) return;
        float since = now - lastTime;
        // Both bounds are strict. Forward taps at 10.0 s and 10.25 s are 0.25 apart and roll; a
        // second tap at 10.5 s is too late and only becomes the new first tap.
        if (edge && since > lo && since < hi && axisOk) roll(d, clip);
        lastTime = now;
    };
    bool vDown = in.buttonDown("Vertical");
    bool hDown = in.buttonDown("Horizontal");
    bool g = grounded();
    // Forward and back need a centred horizontal axis, while the sideways checks below need the
    // Vertical button not held, so one press cannot match both kinds.
    check(vDown && v > 0 && g && h == 0, vDown, kTapMinVertical, kTapMaxVertical, v > kTapAxis, {0, 0, 1},
          s.dodgeForward);
    check(vDown && v < 0 && g && h == 0, vDown, kTapMinVertical, kTapMaxVertical, v < -kTapAxis, {0, 0, -1},
          s.dodgeBack);
    bool vHeld = in.button("Vertical");
    check(hDown && h < 0 && g && !vHeld, hDown, kTapMinHorizontal, kTapMaxHorizontal, h < -kTapAxis, {-1, 0, 0},
          s.dodgeLeft);
    check(hDown && h > 0 && g && !vHeld, hDown, kTapMinHorizontal, kTapMaxHorizontal, h > kTapAxis, {1, 0, 0},
          s.dodgeRight);
}

void PlayerInputControllerC::roll(Vec3 direction, const eng::ClipRef& clip) {
    // Stored even if the routine then refuses to start; update reads dir only while dodging.
    dir = direction;
    startRoutine(DodgeRoll(clip));
}

// Adds one point per call. Setting the counter to 1.4 - 0.02 = 1.38 makes the next point due after
// 0.02 s more of counted frame time; at 60 frames a second that is every third frame.
void PlayerInputControllerC::StaminaRecovery() {
    stamina += 1;
    if (stamina >= maxStamina) {
        stamina = maxStamina;
        recover = false;
        recoverStamina = 0;
    } else {
        // Once the first point came, the next follow every kRefillStep.
        recoverStamina = staminaRecover - kRefillStep;
    }
}

// Drains one point per useStamina seconds, so 100 points at 0.04 s last about 4 s. The wait comes
// before the charge, so a sprint that ends during a wait still pays for it.
eng::Routine PlayerInputControllerC::Dasher() {
    dasherRunning_ = true;
    while (sprint) {
        co_await eng::Seconds(useStamina);
        if (stamina > 0) stamina -= 1;
        else stamina = 0;
    }
    dasherRunning_ = false;
}

eng::Routine PlayerInputControllerC::DodgeRoll(eng::ClipRef clip) {
    // Testing dodging here also stops a second roll requested in the same frame. The floor is a
    // constant, so stamina stays at zero or above only while staminaUse is at most 25.
    if (stamina < kRollMinStamina || dodging) co_return;
    if (clip) {
        if (useStateMachine) {
            if (auto* sm = getComponent<PlayerStateMachineAnimationC>()) sm->AttackAnimation(clip->name);
        } else if (mainModel) {
            if (auto* anim = mainModel->getComponent<eng::Animation>()) {
                if (eng::ClipState* st = anim->state(clip->name)) st->layer = kRollLayer;
                anim->playQueuedNow(clip->name);
            }
        }
    }
    // These flags are set together and undone together after the wait; an exit added in between
    // must restore them all, or the player stays locked in the roll.
    dodging = true;
    stamina -= static_cast<float>(dodgeRollSetting.staminaUse);
    StatusC* status = getComponent<StatusC>();
    if (status) status->dodge = true;
    if (motor) motor->canControl = false;

    co_await eng::Seconds(kRollSeconds);

    // Looked up again, since the component may have changed during the wait.
    if (StatusC* st = getComponent<StatusC>()) st->dodge = false;
    recover = true;
    if (motor) motor->canControl = true;
    dodging = false;
    recoverStamina = 0;
}

void PlayerInputControllerC::onGUI() {
    if (!sprint && !recover && !dodging) return;
    int w = eng::screen::width();
    int h = eng::screen::height();
    float half = static_cast<float>(w / 2);
    float fh = static_cast<float>(h);
    // The gauge is 300 wide when full, so 50 of 100 stamina draws 150. The border starts 3 further
    // out and is 6 larger each way, leaving an even frame of 3.
    eng::gui::drawTexture({half - 150, fh - 120, stamina * 100 / maxStamina * 3, 10}, staminaGauge);
    eng::gui::drawTexture({half - 153, fh - 123, 306, 16}, staminaBorder);
}

}  // namespace prowl
