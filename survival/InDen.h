#pragma once
// InDen: the den panel and its three toggle buttons (sleep, stayinDen, SitinDen). The panel
// `pati` shows while enterINDen::denEntrance is set. The buttons play resting clips on the
// player's, mate's and child's clip players and switch off the player's animation driver
// (PlayerAnimationC) and the family AIs (AIfriendC) while they rest; pressing again wakes
// them. Resting changes no status value. startsleep follows "StartRest" with "Go To Sleep".

#include "engine/components/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace prowl {

class AIfriendC;
class PlayerAnimationC;

class InDen : public eng::Component {
public:
    static constexpr float kFallAsleep = 1;  // seconds from "StartRest" to "Go To Sleep"
    static constexpr const char* kStartRest = "StartRest";
    static constexpr const char* kEndRest = "EndRest";
    static constexpr const char* kGoToSleep = "Go To Sleep";
    static constexpr const char* kSitRest = "Rest";
    static constexpr const char* kSitEnd = "End Rest";

    eng::Ref<eng::Animation> Playeranim;

private:
    bool sleepplayer = false;
    bool stayFamily = false;
    bool Sit = false;

public:
    eng::Ref<eng::Animation> Mateanim;
    eng::Ref<eng::Animation> Childanim;
    eng::Ref<AIfriendC> mate;
    eng::Ref<AIfriendC> child;
    eng::Ref<PlayerAnimationC> player;
    eng::Ref<eng::GameObject> pati;
    eng::Ref<eng::GameObject> cfpp1;

    void start() override;
    void update() override;

    void sleep();
    void stayinDen();
    void SitinDen();

    eng::Routine startsleep();

    bool sleeping() const { return sleepplayer; }
    bool familyStaying() const { return stayFamily; }
    bool sitting() const { return Sit; }

private:
    friend struct InDenFields;
    void playAll(const char* clip);
    void playFamily(const char* clip);
    void enableFamily(bool on);
};

}  // namespace prowl
