/*
 * Checks the civilian controllers InocentHuman and idleinocent against the player's distance from
 * a linked creature. Town builds the same scene for either type, and at() sets the distance and
 * steps the world, so a test reads as a series of distances and expected reactions. At the values
 * used, 17 or less brings panic, 21 or more calm, and 19 keeps the state that came before.
 */
#include <gtest/gtest.h>

#include "ai/InocentHuman.h"
#include "ai/idleinocent.h"
#include "ai/ownPatrollingAi.h"
#include "engine/data/Resources.h"
#include "tests/ai/AiTestScene.h"

namespace prowl::test {
namespace {

// A civilian linked to a creature (ownAI + ownPatrollingAi), the player, the camera and
// one silent "attack" object.
template <class Controller>
struct Town {
    AiScene s;
    eng::GameObject* civilian;
    Controller* ctl;
    eng::GameObject* creature;
    eng::GameObject* player;
    eng::AudioSource* camAudio;

    explicit Town(bool attackObject = true) {
        creature = &s.creature("Villager", {});
        creature->addComponent<ownAI>();
        creature->addComponent<ownPatrollingAi>();
        civilian = &s.creature("Civilian", {2, 0, 0});
        ctl = &civilian->addComponent<Controller>();
        ctl->enemy = creature;
        ctl->attackSound1 = eng::makeAudioClip("scream", 3);
        // Only InocentHuman gets these links. The constexpr test drops the lines for another
        // controller, which then need not have the members.
        if constexpr (std::is_same_v<Controller, InocentHuman>) {
            ctl->anim = AiScene::clip("Calm");
            ctl->attackSound = eng::makeAudioClip("alarm", 1);
        }
        auto& cam = s.tw.object("Camera", {});
        cam.setTag("MainCamera");
        camAudio = &cam.addComponent<eng::AudioSource>();
        if (attackObject) {
            auto& a = s.tw.object("Roarer", {});
            a.setTag("attack");
            a.addComponent<eng::AudioSource>();
        }
        player = &s.target("Player", {0, 0, 100});
    }
    // The creature starts at the origin, so d is its distance from the player. Once it flees it
    // moves away from there, and d no longer holds exactly.
    void at(float d, int frames = 1) {
        player->transform().setPosition({0, 0, d});
        s.tw.step(frames);
    }
    bool fleeing() { return creature->getComponent<ownPatrollingAi>()->Run; }
    bool aiOn() { return creature->getComponent<ownAI>()->enabled(); }
    // Counts every play on the camera's source: the alarm with InocentHuman, the ambience with
    // idleinocent.
    uint64_t alarms() { return camAudio->player().playCount(); }
    int runClips() {
        int n = 0;
        // The comparison is evaluated before the addition, so a matching event adds 1 and others
        // 0.
        for (const auto& e : civilian->getComponent<eng::Animation>()->player().events()) n += e.clip == "Run";
        return n;
    }
    eng::AudioSource& voice() { return *civilian->getComponent<eng::AudioSource>(); }
};

TEST(InocentHumanTest, PanicCalmAndTheBandBetween) {
    Town<InocentHuman> t;
    t.at(25);
    EXPECT_FALSE(t.fleeing());
    EXPECT_FALSE(t.aiOn());
    EXPECT_EQ(t.civilian->getComponent<eng::Animation>()->player().lastPlayed(), "Calm");

    t.at(19);  // keeps calm, but the creature's AI is switched on
    EXPECT_FALSE(t.fleeing());
    EXPECT_TRUE(t.aiOn());
    EXPECT_EQ(t.alarms(), 0u);

    // Five frames of panic, so that an alarm or clip started on each frame would show up as a
    // count above 1.
    t.at(17, 5);
    EXPECT_TRUE(t.fleeing());
    EXPECT_EQ(t.alarms(), 1u);  // once per panic
    EXPECT_EQ(t.runClips(), 1);
    EXPECT_EQ(t.voice().clip->name, "scream");
    EXPECT_EQ(t.ctl->j, 1);

    t.at(19);  // the band keeps the panic
    EXPECT_TRUE(t.fleeing());
}

TEST(InocentHumanTest, WalkingOutAndBackPanicsAgain) {
    Town<InocentHuman> t;
    t.at(17);
    // Beyond the band, so the panic ends for good and the return to 17 has to raise a second
    // alarm.
    t.at(21);
    EXPECT_FALSE(t.fleeing());
    EXPECT_FALSE(t.aiOn());
    EXPECT_FALSE(t.voice().clip);
    EXPECT_EQ(t.ctl->i + t.ctl->j + t.ctl->z, 0);
    t.at(17);
    EXPECT_TRUE(t.fleeing());
    EXPECT_EQ(t.alarms(), 2u);
    EXPECT_EQ(t.runClips(), 2);
}

TEST(InocentHumanTest, ScreamsStopAfterTwoSecondsAndRepeatEveryNine) {
    Town<InocentHuman> t;
    t.creature->getComponent<ownPatrollingAi>()->speed = 0;  // stays put so the panic lasts
    t.at(10);
    EXPECT_TRUE(t.voice().isPlaying());
    // Just past the two seconds, though the clip itself lasts three, so it was stopped and did not
    // run out.
    t.s.tw.stepSeconds(2.1f);
    EXPECT_FALSE(t.voice().isPlaying());
    EXPECT_EQ(t.ctl->j, 1);
    // Makes 9.1 s in all: the second scream has begun and is still within its own two seconds.
    t.s.tw.stepSeconds(7.f);
    EXPECT_TRUE(t.voice().isPlaying());
    EXPECT_EQ(t.voice().player().playCount(), 2u);  // the next cycle began 9 s after the first
}

TEST(InocentHumanTest, NoAttackObjectsNoScream) {
    // Panic does not need an "attack" object; only the scream does.
    Town<InocentHuman> t(false);
    t.at(10, 3);
    EXPECT_TRUE(t.fleeing());
    EXPECT_EQ(t.ctl->j, 0);
    EXPECT_FALSE(t.voice().isPlaying());
}

TEST(InocentHumanTest, MissingLinksAreSkipped) {
    Town<InocentHuman> t;
    t.ctl->enemy = nullptr;
    t.at(10, 3);
    EXPECT_EQ(t.s.tw.log().count("no linked creature"), 1);
    // A linked object with neither AI only gets its distance measured.
    auto& rock = t.s.tw.object("Rock", {});
    t.ctl->enemy = &rock;
    t.at(10, 2);
    // Exactly 10 shows that the distance is taken from the linked object at the origin; from the
    // civilian at x 2 it would be about 10.2.
    EXPECT_FLOAT_EQ(t.ctl->dist, 10);
    // Without a player nothing happens at all.
    t.player->setTag("Untagged");
    // No measured distance can be negative, so an untouched -1 proves that nothing was measured.
    t.ctl->dist = -1;
    t.s.tw.step(1);
    EXPECT_EQ(t.ctl->dist, -1);
}

TEST(IdleInocentTest, AmbiencePlaysOncePerCalmPeriodAndAIIsLeftAlone) {
    eng::audioClips().add(eng::makeAudioClip("naturesounds 1", 30));
    Town<idleinocent> t;
    // Off from the start and still off after 19 and 17, although 19 is where InocentHuman switches
    // it on.
    t.creature->getComponent<ownAI>()->setEnabled(false);
    t.at(25, 5);
    EXPECT_EQ(t.alarms(), 1u);
    EXPECT_EQ(t.camAudio->clip->name, "naturesounds 1");
    t.at(19);
    t.at(17);
    EXPECT_TRUE(t.fleeing());
    EXPECT_TRUE(t.voice().isPlaying());
    EXPECT_FALSE(t.aiOn());
    t.at(25, 3);
    EXPECT_FALSE(t.fleeing());
    EXPECT_FALSE(t.voice().isPlaying());
    // One play for each of the two calm periods, however many frames they last.
    EXPECT_EQ(t.alarms(), 2u);
    // The clip store is global, so it is emptied to keep the ambience out of later tests.
    eng::audioClips().clear();
}

TEST(IdleInocentTest, MissingAmbienceIsReportedOnce) {
    eng::audioClips().clear();
    Town<idleinocent> t;
    t.at(25, 3);
    t.at(17);
    // A second calm period is a fresh occasion to report the missing clip, yet the count must stay
    // at 1.
    t.at(25, 3);
    EXPECT_EQ(t.s.tw.log().count("naturesounds 1"), 1);
    EXPECT_EQ(t.alarms(), 0u);
}

}  // namespace
}  // namespace prowl::test
