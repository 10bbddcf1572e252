// Hit payloads: damage roll, the side-tag hit table through real triggers, popups,
// flinches, penetration and the enemy-health display the shooter carries.
#include "level/BulletStatusC.h"

#include <gtest/gtest.h>

#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/gui/Gui.h"
#include "level/DamagePopupC.h"
#include "level/ShowEnemyHealthC.h"
#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

using namespace prowl;

namespace {

// Keeps each direction it is asked to flinch in, so a test can check both how many requests came
// and where they pointed. Flinch is registered by name further down, which lets code that knows
// only the string "Flinch" reach it.
class HitFlinchProbe : public eng::Component {
public:
    std::vector<eng::Vec3> dirs;
    void Flinch(eng::Vec3 dir) { dirs.push_back(dir); }
};

// A payload with a trigger sphere and its popup template, as an attacker would spawn it.
struct HitScene {
    eng::test::TestWorld tw;
    eng::GameObject* popupTemplate = nullptr;

    HitScene() {
        // The template is inert, and a tag search does not return it. That is why popups() can
        // count shown copies only, and comes back empty after a miss although this object carries
        // the same tag.
        popupTemplate = &tw.world().createInert("Popup");
        popupTemplate->setTag("popup");
        popupTemplate->addComponent<DamagePopupC>();
    }

    // Fields are set directly instead of through Setting, so totalDamage is exact and not rolled.
    // With the default 30 against a target's default def of 10, a hit costs 20. The returned
    // reference dangles once a plain payload has been spent on a hit, so tests that look at its
    // fate hold an eng::Ref taken beforehand.
    BulletStatusC& payload(const char* shooterTag, eng::Vec3 pos = {}, int totalDamage = 30) {
        eng::GameObject& o = tw.object("Payload", pos);
        auto& col = o.addComponent<eng::SphereCollider>();
        col.isTrigger = true;
        // Wide enough to cover the targets at distance 1 and 2 from the start, so nothing has to
        // move for the trigger to fire.
        col.radius = 3;
        auto& b = o.addComponent<BulletStatusC>();
        b.Popup = popupTemplate;
        b.shooterTag = shooterTag;
        b.totalDamage = totalDamage;
        return b;
    }

    // The tag goes into both the object name and the tag itself, so an "Enemy" target is called
    // "Target-Enemy". The CharacterController gives the physics step something to report to the
    // payload's trigger.
    StatusC& target(const char* tag, eng::Vec3 pos = {1, 0, 0}, int def = 10) {
        eng::GameObject& o = tw.object(std::string("Target-") + tag, pos);
        o.setTag(tag);
        o.addComponent<eng::CharacterController>();
        auto& s = o.addComponent<StatusC>();
        s.def = def;
        return s;
    }

    std::vector<eng::GameObject*> popups() {
        std::vector<eng::GameObject*> out;
        eng::findAllWithTag("popup", out);
        return out;
    }

    // The text of the one popup shown (the payload itself is gone after its hit).
    std::string popupText() {
        auto p = popups();
        // With zero or several popups the count comes back as text, so a failed comparison shows
        // how many there were and an empty list is not indexed.
        return p.size() == 1 ? p[0]->getComponent<DamagePopupC>()->damage : "<" + std::to_string(p.size()) + " popups>";
    }

    // Two frames make sure one physics step has run.
    void hit() { tw.step(2); }
};

}  // namespace

PROWL_COMPONENT(HitFlinchProbe) { r.method<&HitFlinchProbe::Flinch>("Flinch"); }

TEST(BulletSetting, DamageStaysWithinTheRollAndReachesBothEnds) {
    eng::test::TestWorld tw;
    auto& b = tw.object("Payload").addComponent<BulletStatusC>();
    // Both start outside any possible roll, so the first one replaces them.
    int lo = 1 << 30, hi = -1;
    for (int i = 0; i < 5000; ++i) {
        // The second attack value, 999, must not leak into a physical payload; playerAttack
        // staying at 30 proves it. Setting overwrites totalDamage on each call, so the rolls do
        // not build on one another.
        b.Setting(30, 999, "Player", nullptr);
        lo = std::min(lo, b.totalDamage);
        hi = std::max(hi, b.totalDamage);
    }
    EXPECT_EQ(b.playerAttack, 30);
    // The lowest roll is a base of 40 at 85 percent, exactly 34. The highest is 49 at 114 percent,
    // 5586 / 100, which integer division cuts to 55. Both ends rest on the component's default
    // damage range and variance, which this test leaves alone.
    EXPECT_EQ(lo, 85 * 40 / 100);   // 34
    EXPECT_EQ(hi, 114 * 49 / 100);  // 55

    b.AttackType = AtkType::Magic;
    b.damage = b.damageMax = 0;  // an empty range draws its low end
    // No frame is stepped in this test, so the clamp made at start has not raised 0 to 1. With no
    // spread and no added damage the result is exactly the attack of 40.
    b.variance = 0;
    b.Setting(999, 40, "Enemy", &b.gameObject());
    EXPECT_EQ(b.playerAttack, 40);
    EXPECT_EQ(b.totalDamage, 40);
    EXPECT_EQ(b.shooterTag, "Enemy");
    EXPECT_EQ(b.shooter.get(), &b.gameObject());
}

TEST(BulletSetting, VarianceIsClampedWhenThePayloadStarts) {
    eng::test::TestWorld tw;
    auto& wide = tw.object("A").addComponent<BulletStatusC>();
    auto& none = tw.object("B").addComponent<BulletStatusC>();
    wide.variance = 150;
    none.variance = 0;
    // The clamp belongs to the component's start, so both variances have to be set before this
    // first step.
    tw.step();
    EXPECT_EQ(wide.variance, 100);
    EXPECT_EQ(none.variance, 1);
}

struct HitCase {
    const char* label;
    const char* shooterTag;
    const char* targetTag;
    bool hits;
    // Read only when hits is true, because a miss shows no popup at all.
    bool popupAtTarget;  // else at the payload
};

class BulletHitRule : public ::testing::TestWithParam<HitCase> {};

TEST_P(BulletHitRule, DecidesBySideTag) {
    const HitCase& c = GetParam();
    HitScene sc;
    BulletStatusC& b = sc.payload(c.shooterTag, {0, 0, 0});
    // Turns false when the payload is destroyed. After the hit only this may be asked about the
    // payload, not the plain reference b.
    eng::Ref<eng::GameObject> payloadRef(&b.gameObject());
    StatusC& t = sc.target(c.targetTag, {1, 0, 0});
    sc.hit();

    // A pair that does not hit must leave no trace: full health, a live payload and no popup. The
    // checks below assume a hit, hence the early return.
    if (!c.hits) {
        EXPECT_EQ(t.health, 100);
        EXPECT_TRUE(payloadRef);
        EXPECT_TRUE(sc.popups().empty());
        return;
    }
    // 30 damage less 10 defence is 20, which takes the default 100 health to 80.
    EXPECT_EQ(t.health, 80);
    EXPECT_FALSE(payloadRef);
    auto pops = sc.popups();
    ASSERT_EQ(pops.size(), 1u);
    // Payload and target stand one unit apart, so the position tells which of the two the popup
    // was placed at. Hits by the enemy side show it at the payload, the others at the target.
    eng::Vec3 expected = c.popupAtTarget ? eng::Vec3{1, 0, 0} : eng::Vec3{0, 0, 0};
    EXPECT_LT(eng::Vec3::distance(pops[0]->transform().position(), expected), 1e-4f);
    EXPECT_EQ(pops[0]->getComponent<DamagePopupC>()->damage, "20");
}

// Five pairs hit: Player on Enemy and innocent, Ally on innocent, Enemy on Player and Ally. A
// shooter tag outside the table, such as "Civilian", hurts nobody. Note the lower-case "innocent".
// The labels become test names, so they must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, BulletHitRule,
                         ::testing::Values(HitCase{"PlayerHitsEnemy", "Player", "Enemy", true, true},
                                           HitCase{"PlayerHitsInnocent", "Player", "innocent", true, true},
                                           HitCase{"PlayerSparesAlly", "Player", "Ally", false, false},
                                           HitCase{"PlayerSparesPlayer", "Player", "Player", false, false},
                                           HitCase{"AllyHitsInnocent", "Ally", "innocent", true, true},
                                           HitCase{"AllySparesEnemy", "Ally", "Enemy", false, false},
                                           HitCase{"EnemyHitsPlayer", "Enemy", "Player", true, false},
                                           HitCase{"EnemyHitsAlly", "Enemy", "Ally", true, false},
                                           HitCase{"EnemySparesEnemy", "Enemy", "Enemy", false, false},
                                           HitCase{"CivilianSparesEnemy", "Civilian", "Enemy", false, false},
                                           HitCase{"CivilianSparesPlayer", "Civilian", "Player", false, false},
                                           HitCase{"CivilianSparesInnocent", "Civilian", "innocent", false, false}),
                         [](const auto& tp) { return tp.param.label; });

TEST(BulletHit, PenetratingPayloadDamagesEveryoneItPasses) {
    HitScene sc;
    BulletStatusC& b = sc.payload("Player");
    // Keeps the payload alive after its first hit, so both targets inside the sphere are damaged
    // and each gets a popup of its own.
    b.penetrate = true;
    eng::Ref<eng::GameObject> payloadRef(&b.gameObject());
    StatusC& a = sc.target("Enemy", {1, 0, 0});
    StatusC& c = sc.target("Enemy", {-1, 0, 0});
    sc.hit();
    EXPECT_EQ(a.health, 80);
    EXPECT_EQ(c.health, 80);
    EXPECT_TRUE(payloadRef);
    EXPECT_EQ(sc.popups().size(), 2u);
    sc.tw.step(10);  // staying inside is not a new hit
    EXPECT_EQ(a.health, 80);
}

TEST(BulletHit, PlainPayloadIsSpentOnItsFirstHit) {
    HitScene sc;
    sc.payload("Player");
    StatusC& a = sc.target("Enemy", {1, 0, 0});
    StatusC& c = sc.target("Enemy", {-1, 0, 0});
    sc.hit();
    // Which of the two is struck first is left open, so only the sum is checked: one hit gives 80
    // + 100 = 180, while two would give 160.
    EXPECT_EQ(a.health + c.health, 180);
    EXPECT_EQ(sc.popups().size(), 1u);
}

TEST(BulletHit, DodgingTargetShowsEvadedAndStillFlinches) {
    HitScene sc;
    BulletStatusC& b = sc.payload("Player", {0, 0, 0});
    b.flinch = true;
    // Two units straight ahead, so the expected flinch direction (0, 0, 1) also shows that the
    // vector is normalised; the raw offset would be (0, 0, 2).
    StatusC& t = sc.target("Enemy", {0, 0, 2});
    t.dodge = true;
    auto& probe = t.gameObject().addComponent<HitFlinchProbe>();
    sc.hit();
    EXPECT_EQ(t.health, 100);
    EXPECT_EQ(sc.popupText(), "Evaded");
    // Asserted, because the next line indexes the list.
    ASSERT_EQ(probe.dirs.size(), 1u);
    EXPECT_LT(eng::Vec3::distance(probe.dirs[0], {0, 0, 1}), 1e-4f);
}

struct PayloadKindCase {
    const char* label;
    AtkType type;
    int totalDamage;
    const char* text;
};

class BulletPayloadKind : public ::testing::TestWithParam<PayloadKindCase> {};

TEST_P(BulletPayloadKind, PicksTheDefenceOfItsKind) {
    const PayloadKindCase& c = GetParam();
    HitScene sc;
    BulletStatusC& b = sc.payload("Enemy", {}, c.totalDamage);
    b.AttackType = c.type;
    b.element = Elementala::Ice;
    StatusC& t = sc.target("Player", {1, 0, 0}, 10);
    t.mdef = 0;
    // Entry 2 is the one an Ice hit reads, and 200 doubles what gets past the defence.
    t.elementEffective[2].effective = 200;
    sc.hit();
    EXPECT_EQ(sc.popupText(), c.text);
}

// Physic gives (30 - 10) * 2 = 40 and Magic (30 - 0) * 2 = 60. With no damage set the popup still
// shows 1, so the one-point minimum is not doubled by the element.
INSTANTIATE_TEST_SUITE_P(Kinds, BulletPayloadKind,
                         ::testing::Values(PayloadKindCase{"Physic", AtkType::Physic, 30, "40"},
                                           PayloadKindCase{"Magic", AtkType::Magic, 30, "60"},
                                           PayloadKindCase{"UnconfiguredDealsOne", AtkType::Physic, 0, "1"}),
                         [](const auto& tp) { return tp.param.label; });

TEST(BulletHit, EffectAndShooterHealthDisplay) {
    HitScene sc;
    eng::GameObject& fx = sc.tw.world().createInert("Spark");
    fx.setTag("fx");
    eng::GameObject& shooter = sc.tw.object("Snake");
    auto& display = shooter.addComponent<ShowEnemyHealthC>();
    BulletStatusC& b = sc.payload("Player", {0, 0, 0});
    b.hitEffect = &fx;
    // The display sits on the shooter, and this reference is the payload's only link to it.
    b.shooter = &shooter;
    StatusC& t = sc.target("Enemy");
    // Differs from the default of 100, so maxHp can only match if it was read from the target.
    t.maxHealth = 150;
    sc.hit();

    std::vector<eng::GameObject*> sparks;
    eng::findAllWithTag("fx", sparks);
    ASSERT_EQ(sparks.size(), 1u);
    // The spark appears at the payload's place, the origin, and not at the target one unit away.
    EXPECT_LT(sparks[0]->transform().position().magnitude(), 1e-4f);
    EXPECT_TRUE(display.show);
    EXPECT_EQ(display.maxHp, 150);
    EXPECT_EQ(display.enemyName, "Target-Enemy");
    EXPECT_EQ(display.target.get(), &t.gameObject());
}

// A lethal hit records its payload's owner as the killer; a hit that does not kill records
// nothing.
TEST(BulletHit, TheKillingHitNamesThePayloadsOwner) {
    HitScene sc;
    eng::GameObject& shooter = sc.tw.object("Shooter");
    shooter.addComponent<StatusC>().characterName = "Hyena";
    // No defence, so the health lost equals totalDamage: 50 falls to 30 on the first hit, and the
    // 40 of the second is lethal.
    StatusC& t = sc.target("Player", {1, 0, 0}, 0);
    t.health = 50;
    sc.payload("Enemy", {}, 20).shooter = &shooter;
    sc.hit();
    EXPECT_EQ(t.death.cause, DeathCause::None);
    // The first payload was spent on its hit, so a second one is needed. The recorded name is the
    // shooter's characterName, "Hyena", and not its object name.
    sc.payload("Enemy", {}, 40).shooter = &shooter;
    sc.hit();
    ASSERT_TRUE(t.dead);
    EXPECT_EQ(t.death.cause, DeathCause::Creature);
    EXPECT_EQ(t.death.killer.get(), &shooter);
    EXPECT_EQ(t.death.killerName, "Hyena");
}

TEST(BulletHit, TargetWithoutStatusIsReportedAndIgnored) {
    HitScene sc;
    BulletStatusC& b = sc.payload("Player");
    eng::Ref<eng::GameObject> payloadRef(&b.gameObject());
    eng::GameObject& rock = sc.tw.object("Rock", {1, 0, 0});
    // The tag passes the side rule, so the missing StatusC is the only thing that stops this hit.
    // The payload is not used up by it.
    rock.setTag("Enemy");
    rock.addComponent<eng::CharacterController>();
    sc.hit();
    EXPECT_TRUE(payloadRef);
    EXPECT_TRUE(sc.tw.log().contains(eng::LogLevel::Error, "has no StatusC"));
}

// ---------------------------------------------------------------------------
// Enemy-health display

TEST(ShowEnemyHealth, FollowsTheTargetThenHides) {
    eng::test::TestWorld tw;
    eng::screen::setSize(800, 600);
    eng::GameObject& wolf = tw.object("Wolf");
    StatusC& s = wolf.addComponent<StatusC>();
    s.health = 50;
    auto& d = tw.object("Snake").addComponent<ShowEnemyHealthC>();
    d.hpBarWidth = 180;
    d.GetHP(100, &wolf, "Wolf");
    // GetHP passes only the maximum; the current 50 is read from the wolf's StatusC during the
    // step.
    tw.step();
    EXPECT_EQ(d.hp, 50);

    const auto& cmds = eng::gui::drawList();
    ASSERT_EQ(cmds.size(), 3u);
    // The frame is centred: (800 - 200) / 2 = 300. The list holds frame, bar and label in that
    // order.
    EXPECT_EQ(cmds[0].rect, (eng::Rect{300, 25, 200, 26}));
    EXPECT_FLOAT_EQ(cmds[1].rect.x, 310);
    EXPECT_FLOAT_EQ(cmds[1].rect.y, 28);
    EXPECT_NEAR(cmds[1].rect.width, 90, 1e-3f);  // 1.8 per percent
    EXPECT_FLOAT_EQ(cmds[1].rect.height, 20);
    EXPECT_EQ(cmds[2].kind, eng::DrawCommand::Kind::Label);
    EXPECT_EQ(cmds[2].rect, (eng::Rect{310, 28, 180, 20}));
    EXPECT_EQ(cmds[2].text, "Wolf");

    eng::destroy(&wolf);
    tw.step(2);
    // A destroyed target reads as 0 health, yet the display stays up until its time has run out.
    EXPECT_EQ(d.hp, 0);
    EXPECT_TRUE(d.show);
    tw.stepSeconds(7.1f);
    EXPECT_FALSE(d.show);
    EXPECT_TRUE(eng::gui::drawList().empty());

    d.GetHP(0, nullptr, "");  // no maximum: an empty bar, not a division by zero
    tw.step();
    ASSERT_EQ(eng::gui::drawList().size(), 3u);
    EXPECT_EQ(eng::gui::drawList()[1].rect.width, 0);
}

// ---------------------------------------------------------------------------
// Damage popup

TEST(DamagePopup, RisesInFrontOfTheCameraAndExpires) {
    eng::test::TestWorld tw;
    eng::screen::setSize(800, 600);
    eng::GameObject& camObj = tw.object("Camera", {0, 0, -10});
    camObj.setTag("MainCamera");
    eng::Camera& cam = camObj.addComponent<eng::Camera>();
    eng::GameObject& pop = tw.object("Popup", {1, 1, 0});
    auto& p = pop.addComponent<DamagePopupC>();
    p.damage = "20";
    eng::Ref<eng::GameObject> ref(&pop);

    tw.step();
    const eng::Vec3 sp = cam.worldToScreenPoint({1, 1, 0});
    ASSERT_EQ(eng::gui::drawList().size(), 1u);
    const eng::DrawCommand& label = eng::gui::drawList()[0];
    EXPECT_EQ(label.text, "20");
    EXPECT_FLOAT_EQ(label.rect.x, sp.x - 6);
    // Screen points count y upward from the bottom and GUI rectangles downward from the top, hence
    // 600 - sp.y. Subtracting glide makes the label rise as glide grows.
    EXPECT_FLOAT_EQ(label.rect.y, 600 - sp.y - static_cast<float>(p.glide));
    EXPECT_EQ(label.rect.width, 200);
    EXPECT_EQ(label.rect.height, 50);

    tw.stepSeconds(0.4f);
    // At 60 fps a wait of 0.03 s takes two whole frames, about 0.033 s, so 0.4 s holds about 12
    // steps and not 13. The upper bound leaves room for a frame more or less.
    EXPECT_GE(p.glide, 50 + 2 * 12);  // one step of 2 per 0.03 s (whole frames at 60 fps)
    EXPECT_LE(p.glide, 50 + 2 * 14);
    EXPECT_TRUE(ref);
    tw.stepSeconds(0.12f);
    EXPECT_FALSE(ref);

    // Behind the camera nothing is drawn.
    eng::GameObject& behind = tw.object("Behind", {0, 0, -20});
    behind.addComponent<DamagePopupC>().damage = "5";
    tw.step();
    EXPECT_TRUE(eng::gui::drawList().empty());
}
