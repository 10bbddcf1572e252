/*
 * Chooses a simulated player's input once per frame and sends it as events through the InputFeed.
 * think() drives a living player with play() or lets go of the controls with idle(), then lets
 * clickMenus() press at most one button. play() is a chain of priorities: dodge, eat, walk to a
 * body, then approach or fight a target. Axes and buttons keep their state between frames, so each
 * branch sets or releases "Fire3" itself, and each one except the dodge ends in steer(). Delays
 * are stored as moments to compare with the `now` given to think(), so that clock must not run
 * backwards.
 */
#include "app/headless/Bot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/headless/InputScript.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"
#include "engine/store/Stores.h"
#include "engine/ui/UI.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"
#include "player/ARPGcameraC.h"
#include "player/ARPGcameraNew.h"
#include "player/PlayerInputControllerC.h"
#include "player/eat.h"

namespace prowl::headless {

namespace {

using eng::Vec3;
using Kind = InputEvent::Kind;

// Human pace: a click, then a look at what it did.
constexpr double kClickGap = 0.8;
// After asking for a video the bot waits it out instead of asking again.
constexpr double kVideoClickGap = 5.0;
// Seconds without clicks after the active scene's name changes.
constexpr double kSceneSettle = 1.0;
// With nothing worth pressing on screen, the next look at the buttons comes this much later.
constexpr double kLookGap = 0.25;

constexpr float kMaxTurnPerFrame = 12;  // degrees of view turn a drag gives in one frame
constexpr float kFacingForAttack = 30;  // degrees off the target still worth swinging
constexpr float kFacingForSkill = 8;
// Both ends are exclusive, and the distance compared with them ignores height.
constexpr float kSkillMin = 5, kSkillMax = 14;
constexpr double kSkillGap = 4;
constexpr float kSprintBeyond = 15;
constexpr float kMeleeGap = 1.6f;  // reach beyond both bodies' radii
constexpr float kEatBelow = 0.5f;  // of max health
// Starting value of the nearest-body search, so a body at exactly this distance is already too
// far.
constexpr float kEatSearch = 25;
constexpr float kEatReach = 4.5f;     // the eat button shows within 5
constexpr float kSafeToEat = 6;       // no enemy this close
constexpr double kEatHold = 0.8;      // the gauge completes in ~0.4 s at 60 frames/s
constexpr float kDodgeHurt = 0.15f;   // of max health lost ...
constexpr double kDodgeWindow = 1.5;  // ... within this many seconds
constexpr double kDodgeGap = 4;
constexpr double kStuckCheck = 1.5;
constexpr float kStuckMove = 0.4f;
constexpr double kSidestep = 1.0;

// Brings an angle into [-180, 180). For 190, fmod(370, 360) gives 10 and the result is -170. fmod
// keeps the sign of its first argument, so -190 gives -10, which is lifted to 350 and ends as 170.
float wrapDegrees(float d) {
    d = std::fmod(d + 180.f, 360.f);
    if (d < 0) d += 360.f;
    return d - 180.f;
}

// Heading in degrees with x as the first atan2 argument: straight along +z is 0 and along +x is
// 90. Height is ignored.
float yawTowards(Vec3 from, Vec3 to) { return eng::mathf::atan2(to.x - from.x, to.z - from.z) * eng::mathf::kRad2Deg; }

float flatDistance(Vec3 a, Vec3 b) { return eng::mathf::hypot(a.x - b.x, a.z - b.z); }

// Objects without a CharacterController count as half a unit wide, so two of them meet at a reach
// of 1.6 + 0.5 + 0.5 = 2.6 in play().
float bodyRadius(const eng::GameObject& o) {
    if (auto* cc = o.getComponent<eng::CharacterController>()) return cc->radius;
    return 0.5f;
}

// An object without a StatusC counts as not alive: it is never chosen as a target, and a player
// without one is left to idle().
bool alive(const eng::GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    auto* s = o.getComponent<StatusC>();
    return s && !s->dead && s->health > 0;
}

// Which buttons the bot presses, most wanted first. `arg` empty matches any argument.
struct Wanted {
    const char* method;
    const char* arg;
};
// The position in this table is the rank, and lower wins. "CompleteMission" must stay in row 0,
// because clickMenus() recognises it by that index. A row with a fixed argument has to come before
// the row of the same method that takes any argument, or it would never decide the rank.
constexpr Wanted kWanted[] = {
    {"CompleteMission", ""},
    {"RevivePlayer", "true"},  // for coins, when the bot can pay
    {"WatchVideoForReviveAndReward", "1"},
    {"videoWatched", "1"},
    {"RevivePlayer", ""},
    {"Resume", ""},
    {"CloseTips", ""},
    {"NowatchVideo", ""},
    {"NoWatchVideo", ""},
    {"BuyLater", ""},
    {"ok", ""},
    {"NoPress", ""},
    {"close", ""},
    {"ResumeMission", ""},  // the main menu's "Resume mission N", when a mission was left unfinished
    {"runscene", ""},
    {"safari", ""},
    {"PlayGame", ""},
    {"play", ""},
};

// The search is case-sensitive, hence two spellings: "videoWatched" is found only by the
// lower-case one.
bool isVideoCall(const std::string& method) {
    return method.find("Video") != std::string::npos || method.find("video") != std::string::npos;
}

}  // namespace

void Bot::think(eng::World& w, double now, const Settings& settings) {
    if (w.activeScene().name != lastScene_) {
        lastScene_ = w.activeScene().name;
        // Taking the later of the two moments keeps a longer wait that is already running, such as
        // the one after a video click.
        nextClick_ = std::max(nextClick_, now + kSceneSettle);
        // The stored path names an object of the previous scene, so the hold is forgotten without
        // sending a pointer-up to it.
        eatControl_.clear();
        // The new scene's view may start at another heading. Without this reset, steer() would
        // take that jump for a turn caused by the mouse and learn a wrong gain.
        haveYaw_ = false;
    }
    eng::GameObject* player = w.findWithTag("Player");
    if (player && player->activeInHierarchy() && alive(*player)) {
        play(w, *player, now);
        // Panels over a running level (tips, pause) still want closing.
        clickMenus(w, now, settings);
        return;
    }
    // Sent on each frame without a living player. The feed drops events that change nothing, so
    // this does not fill a recording with repeats.
    idle();
    clickMenus(w, now, settings);
}

// Searches the enabled, interactable buttons for the binding with the lowest rank and clicks its
// object. Returns true only when a click was sent.
bool Bot::clickMenus(eng::World& w, double now, const Settings& settings) {
    if (now < nextClick_) return false;
    const eng::Button* best = nullptr;
    // Starts one past the last row, so the first search covers the whole table. After a match only
    // strictly lower ranks are tried, which means that among equals the button found first is
    // kept.
    size_t bestRank = std::size(kWanted);
    std::string bestMethod;
    int coins = eng::funds().balance(keys::Coins);
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::Button)))) {
        auto* b = static_cast<eng::Button*>(c);
        if (!b->interactable || !b->isActiveAndEnabled()) continue;
        for (const eng::ButtonBinding& binding : b->onClick) {
            for (size_t rank = 0; rank < bestRank; ++rank) {
                const Wanted& want = kWanted[rank];
                if (binding.method != want.method) continue;
                if (*want.arg && binding.arg != want.arg) continue;
                // With nextMission off, a "CompleteMission" binding matches no other row, so that
                // button is left alone.
                if (rank == 0 && !settings.nextMission) continue;
                // Tests the binding and not the row, so a revive for coins that the balance cannot
                // cover is also refused by the later "RevivePlayer" row that accepts any argument.
                if (binding.method == "RevivePlayer" && binding.arg == "true" && coins < gameplay::kReviveCost)
                    continue;
                best = b;
                bestRank = rank;
                bestMethod = binding.method;
                break;
            }
        }
    }
    if (!best) {
        nextClick_ = now + kLookGap;
        return false;
    }
    feed_.apply({Kind::Click, objectPath(best->gameObject()), 0});
    nextClick_ = now + (isVideoCall(bestMethod) ? kVideoClickGap : kClickGap);
    return true;
}

void Bot::idle() {
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) feed_.apply({Kind::Axis, axis, 0});
    for (const char* button : {"Fire1", "Fire2", "Fire3", "Jump", "LeftShift"}) feed_.apply({Kind::Release, button, 0});
    // Abandons a half-finished double tap, so the next level does not start in the middle of one.
    dodgeStep_ = 0;
}

// The tags are tried in order: any living "Enemy" is preferred to an "innocent", however much
// nearer the latter is. Returns null when neither tag has a living object.
eng::GameObject* Bot::chooseTarget(eng::World& w, Vec3 from) const {
    for (const char* tag : {"Enemy", "innocent"}) {
        eng::GameObject* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (eng::GameObject* o : w.taggedObjects(tag)) {
            if (!o->activeInHierarchy()) continue;
            // Only one nearer than the best so far needs its status read.
            float d = eng::Vec3::distance(from, o->transform().position());
            if (d < bestDistance && alive(*o)) {
                bestDistance = d;
                best = o;
            }
        }
        if (best) return best;
    }
    return nullptr;
}

// Has three outcomes. True means the eat control is in use and the player should stand still.
// False with `distance` set means walk along `steerYaw` to a body. False with `distance` untouched
// means there is nothing to do, which play() detects by starting it at 0.
bool Bot::eatIfHurt(eng::World& w, eng::GameObject& player, double now, float& steerYaw, float& distance) {
    Vec3 at = player.transform().position();
    if (!eatControl_.empty()) {
        if (now < eatUntil_) return true;
        // The frame that lets go still returns true, so walking or fighting resumes on the
        // following frame at the earliest.
        feed_.apply({Kind::PointerUp, eatControl_, 0});
        eatControl_.clear();
        return true;
    }
    auto* status = player.getComponent<StatusC>();
    if (!status || status->health > status->maxHealth * kEatBelow) return false;
    // chooseTarget() may return an "innocent"; only a near "Enemy" keeps the player from eating.
    if (eng::GameObject* enemy = chooseTarget(w, at);
        enemy && enemy->compareTag("Enemy") && eng::Vec3::distance(at, enemy->transform().position()) < kSafeToEat)
        return false;
    eng::GameObject* body = nullptr;
    float best = kEatSearch;
    for (eng::GameObject* o : w.taggedObjects("ragdol")) {
        if (!o->activeInHierarchy()) continue;
        float d = eng::Vec3::distance(at, o->transform().position());
        if (d < best) {
            best = d;
            body = o;
        }
    }
    if (!body) return false;
    // When the body is in reach but no eat control is active yet, the code falls through and keeps
    // walking closer.
    if (best <= kEatReach) {
        for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eat)))) {
            if (!c->isActiveAndEnabled()) continue;
            eatControl_ = objectPath(c->gameObject());
            feed_.apply({Kind::PointerDown, eatControl_, 0});
            eatUntil_ = now + kEatHold;
            return true;
        }
    }
    steerYaw = yawTowards(at, body->transform().position());
    distance = best;
    return false;
}

// Turns the view towards `wantYaw` and sets the walking axes. It also compares the turn since its
// last call with the mouse value sent then, to learn how strongly the camera reacts.
void Bot::steer(eng::World& w, float wantYaw, float walk, bool sprint) {
    // The follow camera's heading is what the body turns to when it moves.
    float yaw = 0;
    bool found = false;
    if (eng::Camera* cam = eng::Camera::main()) {
        if (auto* c = cam->gameObject().getComponent<ARPGcameraC>()) {
            yaw = c->x;
            found = true;
        } else if (auto* n = cam->gameObject().getComponent<ARPGcameraNew>()) {
            yaw = n->x;
            found = true;
        }
    }
    if (!found) {
        if (eng::GameObject* p = w.findWithTag("Player")) yaw = p->transform().eulerAngles().y;
    }
    // A tiny mouse value would make the quotient below mostly noise, and zero would divide by
    // zero.
    if (haveYaw_ && std::fabs(lastMouseX_) > 0.05f) {
        float learned = wrapDegrees(yaw - lastYaw_) / lastMouseX_;
        // Averages old and new: if a mouse value of 2 turned the view by 8 degrees, learned is 4
        // and a gain of 5 becomes 4.5. Values up to 0.1, including turns the other way, are
        // ignored, which keeps the gain positive for the divisions below.
        if (learned > 0.1f) turnGain_ = 0.5f * turnGain_ + 0.5f * learned;
    }
    float d = wrapDegrees(wantYaw - yaw);
    // With a gain of 5 the limit is 2.4. A target 90 degrees off would ask for 18, is clamped to
    // 2.4, and so turns about 12 degrees in this frame.
    float limit = kMaxTurnPerFrame / turnGain_;
    float mouse = std::clamp(d / turnGain_, -limit, limit);
    // A dead zone of one degree stops the view from trembling around the target heading.
    if (std::fabs(d) < 1) mouse = 0;
    feed_.apply({Kind::Axis, "Mouse X", mouse});
    feed_.apply({Kind::Axis, "Vertical", walk});
    if (dodgeStep_ == 0) feed_.apply({Kind::Axis, "Horizontal", sidestep_});
    feed_.apply({sprint ? Kind::Press : Kind::Release, "LeftShift", 0});
    lastMouseX_ = mouse;
    lastYaw_ = yaw;
    haveYaw_ = true;
}

// Watches for a quick loss of health and then plays a double tap over several frames, one step per
// state. Returns true while the tap owns the controls.
bool Bot::dodge(double now, float healthFraction) {
    // The mark follows health upwards and is renewed when the window has passed. A drop from 0.9
    // to 0.74 within 1.5 seconds is a loss of 0.16 and starts a dodge; the same loss spread over
    // several windows may not.
    if (healthFraction > healthMark_ || now - healthMarkTime_ > kDodgeWindow) {
        healthMark_ = healthFraction;
        healthMarkTime_ = now;
    }
    switch (dodgeStep_) {
        case 0:
            if (healthMark_ - healthFraction >= kDodgeHurt && now >= nextDodge_) {
                dodgeSide_ = random_.range(0, 2) ? 1.f : -1.f;
                feed_.apply({Kind::Axis, "Horizontal", dodgeSide_});
                dodgeStep_ = 1;
                dodgeAt_ = now;
                nextDodge_ = now + kDodgeGap;
                // Lowering the mark keeps this same loss from counting again towards the next
                // dodge.
                healthMark_ = healthFraction;
                return true;
            }
            return false;
        case 1:  // let go: the stick returns to centre
            if (now - dodgeAt_ >= 0.05) {
                feed_.apply({Kind::Axis, "Horizontal", 0});
                dodgeStep_ = 2;
            }
            return true;
        case 2:  // the second tap, inside the double-tap window
            if (now - dodgeAt_ >= 0.2) {
                feed_.apply({Kind::Axis, "Horizontal", dodgeSide_});
                dodgeStep_ = 3;
            }
            return true;
        // Lets go of the second tap. On the frame that finishes, the result is false, so play()
        // carries on with its normal choices at once.
        default:
            if (now - dodgeAt_ >= 0.3) {
                feed_.apply({Kind::Axis, "Horizontal", 0});
                dodgeStep_ = 0;
            }
            return dodgeStep_ != 0;
    }
}

void Bot::play(eng::World& w, eng::GameObject& player, double now) {
    Vec3 at = player.transform().position();
    auto* status = player.getComponent<StatusC>();
    // A maximum of zero gives a full fraction instead of a division by zero, so no dodge starts.
    float healthFraction = status && status->maxHealth > 0 ? float(status->health) / float(status->maxHealth) : 1.f;

    // Stuck: little progress while walking gets a sidestep and a jump.
    if (now - stuckSince_ >= kStuckCheck) {
        // Reads back the value steer() sent earlier. The slow approach to a body (0.3) and the
        // nudge that turns the player (0.05) do not count as walking.
        bool walking = eng::touch().axis("Vertical") > 0.5f;
        if (walking && flatDistance(at, lastPos_) < kStuckMove && now >= sidestepUntil_) {
            sidestep_ = random_.range(0, 2) ? 1.f : -1.f;
            sidestepUntil_ = now + kSidestep;
            feed_.apply({Kind::Tap, "Jump", 0});
        }
        lastPos_ = at;
        stuckSince_ = now;
    }
    if (now >= sidestepUntil_) sidestep_ = 0;

    // steer() is skipped during a dodge, so the walking, sprint and mouse inputs keep their last
    // values.
    if (dodge(now, healthFraction)) {
        feed_.apply({Kind::Release, "Fire3", 0});
        return;
    }

    float wantYaw = player.transform().eulerAngles().y;
    float distance = 0;
    if (eatIfHurt(w, player, now, wantYaw, distance)) {
        feed_.apply({Kind::Release, "Fire3", 0});
        steer(w, player.transform().eulerAngles().y, 0, false);
        return;
    }
    if (distance > 0) {  // walking to a meal
        feed_.apply({Kind::Release, "Fire3", 0});
        // Slows down for the last two units to avoid running past the body.
        steer(w, wantYaw, distance > 2 ? 1.f : 0.3f, false);
        return;
    }

    eng::GameObject* target = chooseTarget(w, at);
    if (!target) {
        feed_.apply({Kind::Release, "Fire3", 0});
        steer(w, wantYaw, 0, false);
        return;
    }
    Vec3 there = target->transform().position();
    wantYaw = yawTowards(at, there);
    distance = flatDistance(at, there);
    float reach = kMeleeGap + bodyRadius(player) + bodyRadius(*target);
    float off = std::fabs(wrapDegrees(wantYaw - player.transform().eulerAngles().y));

    if (distance <= reach) {
        // A touch of stick turns the body to the view without walking into the target.
        steer(w, wantYaw, off > 10 ? 0.05f : 0.f, false);
        feed_.apply({off < kFacingForAttack ? Kind::Press : Kind::Release, "Fire3", 0});
        return;
    }
    feed_.apply({Kind::Release, "Fire3", 0});
    // "Fire2" is tapped while the player keeps walking, and only when nearly facing the target.
    if (distance > kSkillMin && distance < kSkillMax && off < kFacingForSkill && now >= nextSkill_) {
        feed_.apply({Kind::Tap, "Fire2", 0});
        nextSkill_ = now + kSkillGap;
    }
    auto* motor = player.getComponent<PlayerInputControllerC>();
    // A player without this motor counts as having stamina; otherwise more than 30% must be left
    // to sprint.
    bool sprint = distance > kSprintBeyond && (!motor || motor->stamina > motor->maxStamina * 0.3f);
    steer(w, wantYaw, 1.f, sprint);
}

}  // namespace prowl::headless
