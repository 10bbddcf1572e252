#pragma once
// The built-in bot: plays Prowl the way a person does, through the same inputs. In menus it
// clicks buttons chosen by what their on-click binding calls (play, map, continue, next
// mission, revive, close); in a level it drives the animal with the touch-input layer only:
// turn the view with "Mouse X", walk with "Vertical", sprint with Left Shift, hold "Fire3"
// in reach of the target, cast "Fire2" at middle range, double-tap sideways to dodge a
// beating, and eat a body ("ragdol") with the eat button when hurt.
//
// It reads the world (positions, health, which panels are up) like a player reads the
// screen; everything it does goes through the InputFeed, so a recording replays it.

#include <cstdint>
#include <string>

#include "engine/math/Random.h"
#include "engine/math/Vec.h"

namespace eng {
class GameObject;
class World;
}  // namespace eng

namespace prowl::headless {

class InputFeed;

class Bot {
public:
    struct Settings {
        bool nextMission = true;  // press "next mission" on the success panel
    };

    // The bot draws from a generator of its own, seeded apart from the game's so that its
    // choices do not repeat the game's draws.
    Bot(InputFeed& feed, uint64_t seed) : feed_(feed), random_(seed ^ kSeedApart) {}

    // Called before each frame with the unscaled time before it.
    void think(eng::World& w, double now, const Settings& settings);

private:
    bool clickMenus(eng::World& w, double now, const Settings& settings);
    void play(eng::World& w, eng::GameObject& player, double now);
    void idle();
    eng::GameObject* chooseTarget(eng::World& w, eng::Vec3 from) const;
    bool eatIfHurt(eng::World& w, eng::GameObject& player, double now, float& steerYaw, float& distance);
    void steer(eng::World& w, float wantYaw, float walk, bool sprint);
    bool dodge(double now, float healthFraction);

    static constexpr uint64_t kSeedApart = 0xb07b07b07b07b07bull;

    InputFeed& feed_;
    eng::Random random_;
    double nextClick_ = 0;
    std::string lastScene_;

    // Looking: learned degrees of turn per unit of "Mouse X" (camera components differ).
    float turnGain_ = 5;
    float lastMouseX_ = 0;
    float lastYaw_ = 0;
    bool haveYaw_ = false;

    // Stuck detection and the sidestep that gets out of it.
    eng::Vec3 lastPos_;
    double stuckSince_ = 0;
    double sidestepUntil_ = 0;
    float sidestep_ = 0;

    // Dodge: a double tap of "Horizontal" (press, release, press inside the window).
    float healthMark_ = 1;
    double healthMarkTime_ = 0;
    int dodgeStep_ = 0;
    double dodgeAt_ = 0;
    float dodgeSide_ = 1;
    double nextDodge_ = 0;

    // Eating: the eat control is held until its gauge completes.
    std::string eatControl_;
    double eatUntil_ = 0;

    double nextSkill_ = 0;
};

}  // namespace prowl::headless
