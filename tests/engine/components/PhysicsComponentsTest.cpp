// Colliders, the character controller and trigger events as the game sees them.
#include <gtest/gtest.h>

#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

using namespace eng;

namespace {

// Keeps trigger calls in the order they arrive, with the other object's name, so tests can look at
// the first or latest entry.
struct TriggerLog : Component {
    std::vector<std::string> events;
    void onTriggerEnter(Collider& o) override { events.push_back("enter:" + o.gameObject().name()); }
    void onTriggerStay(Collider& o) override { events.push_back("stay:" + o.gameObject().name()); }
    void onTriggerExit(Collider& o) override { events.push_back("exit:" + o.gameObject().name()); }
};

// A handler overriding one trigger hook, and one inheriting its handler from a base: both
// are called; a component with no trigger handler between them changes nothing.
struct StayOnly : Component {
    int stays = 0;
    void onTriggerStay(Collider&) override { ++stays; }
};
struct ExitCounter : Component {
    int exits = 0;
    void onTriggerExit(Collider&) override { ++exits; }
};
struct InheritedExit : ExitCounter {};
struct NoTriggerHooks : Component {
    int updates = 0;
    void update() override { ++updates; }
};

// The box is 1 high and centred at -0.5, which puts its top face at y = 0; heights in the tests
// are measured from there.
GameObject& ground(test::TestWorld& tw) {
    GameObject& g = tw.object("Ground", {0, -0.5f, 0});
    g.addComponent<BoxCollider>().size = {100, 1, 100};
    return g;
}

// A trigger box of the given size, its object named "Zone".
GameObject& triggerZone(test::TestWorld& tw, Vec3 size, Vec3 at = {}) {
    GameObject& zone = tw.object("Zone", at);
    auto& box = zone.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = size;
    return zone;
}

}  // namespace

TEST(PhysicsComponents, TriggerEnterStayExitAndDestroyWhileInside) {
    test::TestWorld tw(0.02f);
    ground(tw);
    // Spans x and z from -2 to 2 and y from 0 to 2, so the walker starts inside and x = 20 is well
    // outside.
    GameObject& zone = triggerZone(tw, {4, 2, 4}, {0, 1, 0});
    auto& zoneLog = zone.addComponent<TriggerLog>();

    GameObject& walker = tw.object("Walker", {0, 0.05f, 0});
    walker.addComponent<CharacterController>();
    auto& walkerLog = walker.addComponent<TriggerLog>();
    tw.step();  // spawned inside: enter on the next physics step
    // Must hold before front() is read, which is undefined on an empty vector.
    ASSERT_FALSE(zoneLog.events.empty());
    EXPECT_EQ(zoneLog.events.front(), "enter:Walker");
    EXPECT_EQ(walkerLog.events.front(), "enter:Zone");
    tw.step();
    EXPECT_EQ(zoneLog.events.back(), "stay:Walker");

    // A jump straight out of the volume counts like walking out: the next step reports the exit.
    walker.transform().setPosition({20, 0.05f, 0});
    tw.step();
    EXPECT_EQ(zoneLog.events.back(), "exit:Walker");

    walker.transform().setPosition({0, 0.05f, 0});
    tw.step();
    EXPECT_EQ(zoneLog.events.back(), "enter:Walker");
    tw.step();
    EXPECT_EQ(zoneLog.events.back(), "stay:Walker");
    // Counted beforehand, so the exit found below is a new entry and not the earlier one.
    size_t before = zoneLog.events.size();
    // Takes the walker's own log with it at the end of the frame; from here on only the zone's log
    // may be read.
    eng::destroy(&walker);
    tw.step();
    // The departing walker leaves with one exit, then nothing more.
    ASSERT_GT(zoneLog.events.size(), before);
    EXPECT_EQ(zoneLog.events.back(), "exit:Walker");
    size_t after = zoneLog.events.size();
    tw.step(3);
    EXPECT_EQ(zoneLog.events.size(), after);
}

TEST(PhysicsComponents, StaticPairsNeverFireAndDeactivationLeaves) {
    test::TestWorld tw(0.02f);
    GameObject& zone = triggerZone(tw, {4, 4, 4});
    auto& log = zone.addComponent<TriggerLog>();
    // A collider without a Rigidbody, in the same place as the zone. Any event for it would break
    // the count of two below.
    tw.object("Rock").addComponent<BoxCollider>();
    GameObject& body = tw.object("Prey");
    body.addComponent<SphereCollider>();
    auto& rb = body.addComponent<Rigidbody>();
    // Keeps the body floating inside the zone instead of falling out.
    rb.useGravity = false;
    tw.step(2);
    // One enter and one stay, both from the prey, after two steps.
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0], "enter:Prey");
    // Deactivation delivers the exit at once, with no physics step in between.
    body.setActive(false);
    EXPECT_EQ(log.events.back(), "exit:Prey");
}

TEST(PhysicsComponents, TriggerHooksReachOverridesOnlyAndInheritedOnes) {
    test::TestWorld tw(0.02f);
    GameObject& zone = triggerZone(tw, {4, 4, 4});
    auto& idle = zone.addComponent<NoTriggerHooks>();
    auto& stay = zone.addComponent<StayOnly>();
    // Has no handler of its own; the one in its base must still be found.
    auto& exit = zone.addComponent<InheritedExit>();
    GameObject& prey = tw.object("Prey");
    prey.addComponent<SphereCollider>();
    prey.addComponent<Rigidbody>().useGravity = false;
    auto& preyExit = prey.addComponent<InheritedExit>();
    tw.step(3);  // enter, then two stays
    EXPECT_EQ(stay.stays, 2);
    prey.transform().setPosition({20, 0, 0});
    tw.step();
    // Both partners hear of the exit, and the step that reports it sends no further stay.
    EXPECT_EQ(exit.exits, 1);
    EXPECT_EQ(preyExit.exits, 1);
    EXPECT_EQ(stay.stays, 2);
    // Three steps and then one more: a component without trigger hooks keeps updating as usual.
    EXPECT_EQ(idle.updates, 4);
}

// A body takes its object's world scale however that changes (the object's own scale, a
// parent's, a new parent), also after plain moves in between.
TEST(PhysicsComponents, BodyFollowsWorldScaleThroughParentsAndMoves) {
    test::TestWorld tw;
    GameObject& big = tw.object("Big");
    GameObject& plain = tw.object("Plain");
    GameObject& ball = tw.object("Ball");
    ball.transform().setParent(&big.transform());
    auto& col = ball.addComponent<SphereCollider>();
    tw.step();
    // Read directly after each change with no step in between, so scale changes have to reach the
    // body at once.
    auto scale = [&] { return physics::world().desc(col.body()).scale; };
    // Probes with a tiny sphere on the x axis to find how far the collider reaches.
    auto touches = [&](float x) { return physics::touchesSphere(col, {x, 0, 0}, 0.01f); };
    // The ball reaches about 0.5 at scale 1: 0.45 touches and 0.9 does not. At scale 2 it reaches
    // 1, so 0.9 touches too.
    EXPECT_TRUE(touches(0.45f));
    EXPECT_FALSE(touches(0.9f));
    big.transform().setLocalScale({2, 2, 2});
    EXPECT_EQ(scale(), Vec3(2, 2, 2));
    EXPECT_TRUE(touches(0.9f));
    // The centre moves to x = 1 and the radius is 1, so the ball now reaches x = 2. Under the
    // parent's scale of 2 its local x is 0.5.
    ball.transform().translate({1, 0, 0});
    EXPECT_TRUE(touches(1.9f));
    // With the local 0.5 kept under an unscaled parent, the centre is at 0.5 and the reach is 1.0:
    // 0.9 still touches, 1.9 no longer.
    ball.transform().setParent(&plain.transform(), false);  // keeps its local values: x 0.5
    EXPECT_EQ(scale(), Vec3(1, 1, 1));
    EXPECT_TRUE(touches(0.9f));
    EXPECT_FALSE(touches(1.9f));
    // Scale 3 gives a radius of 1.5 around the origin, so 1.45 lies just inside.
    ball.transform().setLocalScale({3, 3, 3});
    ball.transform().setPosition({0, 0, 0});
    EXPECT_EQ(scale(), Vec3(3, 3, 3));
    EXPECT_TRUE(touches(1.45f));
}

TEST(PhysicsComponents, ControllerSlidesAlongAWallAndReportsSides) {
    test::TestWorld tw(0.02f);
    ground(tw);
    // 1 deep and centred at z = 3, so the near face is at z = 2.5.
    GameObject& wall = tw.object("Wall", {0, 1, 3});
    wall.addComponent<BoxCollider>().size = {20, 2, 1};
    GameObject& c = tw.object("C", {0, 0.05f, 0});
    auto& cc = c.addComponent<CharacterController>();
    tw.step();
    uint8_t flags = 0;
    // Unhindered, 60 moves would lead to x = 6 and z = 12. The small downward part keeps the
    // controller pressed to the ground. Flags are gathered over all moves, since a single move
    // reports only its own contacts.
    for (int i = 0; i < 60; ++i) flags |= cc.move(Vec3{0.1f, -0.05f, 0.2f});
    Vec3 p = c.transform().position();
    EXPECT_TRUE(flags & kCollidedSides);
    EXPECT_TRUE(cc.isGrounded());
    // The centre can come no closer than one radius to the face; 0.1 is tolerance.
    EXPECT_LT(p.z, 2.5f - cc.radius + 0.1f);  // held by the wall's near face
    EXPECT_GT(p.x, 4.f);                      // but slid along it
}

TEST(PhysicsComponents, RayHitsNearestBoxAndOverlapFindsColliders) {
    test::TestWorld tw;
    tw.object("Far", {0, 0, 10}).addComponent<BoxCollider>();
    tw.object("Near", {0, 0, 5}).addComponent<BoxCollider>();
    tw.step();
    auto hit = physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name(), "Near");
    // The unit box centred at z = 5 begins at 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    std::vector<Collider*> near;
    // Covers z from 4 to 6, while the far box begins at 9.5.
    physics::overlapSphere({0, 0, 5}, 1.f, near);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->gameObject().name(), "Near");
    // Ends at z = 4, half a unit short of the near box.
    EXPECT_FALSE(physics::linecast({0, 0, 0}, {0, 0, 4}));
}

// A caster's ray passes through its own colliders and those of its children, nothing else.
TEST(PhysicsComponents, RayIgnoringAnObjectPassesThroughItAndItsChildren) {
    test::TestWorld tw;
    GameObject& shooter = tw.object("Shooter", {0, 0, 2});
    shooter.addComponent<BoxCollider>();
    GameObject& head = tw.object("Head", {0, 0, 4});
    // Keeps the head's world position at z = 4, so shooter, head and wall stand in a row along the
    // ray.
    head.transform().setParent(&shooter.transform());
    head.addComponent<BoxCollider>();
    tw.object("Wall", {0, 0, 8}).addComponent<BoxCollider>();
    tw.step();
    auto plain = physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->gameObject(), &shooter);
    auto past = physics::raycast({0, 0, 0}, {0, 0, 1}, shooter);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->gameObject()->name(), "Wall");
    // Ignoring works downwards only: leaving out the child does not leave out its parent, which is
    // hit first.
    EXPECT_EQ(physics::raycast({0, 0, 0}, {0, 0, 1}, head)->gameObject(), &shooter);
}

TEST(PhysicsComponents, RigidBodyDropsOntoTheGround) {
    test::TestWorld tw(0.02f);
    ground(tw);
    GameObject& body = tw.object("Body", {0, 3, 0});
    body.addComponent<SphereCollider>().radius = 0.5f;
    body.addComponent<Rigidbody>();
    tw.stepSeconds(3);
    // At rest the centre is one radius above the ground's top face at 0.
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.1f);
}

// The nearest spot clear of a volume: out through its closest side (a turned box by its own
// sides), unchanged when already clear, the height kept.
TEST(PhysicsComponents, PointOutsideLeavesThroughTheNearestSide) {
    test::TestWorld tw;
    GameObject& straight = tw.object("Straight", {10, 0, 0});
    straight.addComponent<BoxCollider>().size = {4, 2, 6};
    GameObject& turned = tw.object("Turned", {-10, 0, 0});
    // A quarter turn about y swaps the sides: 6 now lies along x and 4 along z.
    turned.transform().setRotation(Quat::euler(0, 90, 0));
    turned.addComponent<BoxCollider>().size = {4, 2, 6};  // 6 along x once turned
    GameObject& ball = tw.object("Ball", {0, 0, 10});
    ball.addComponent<SphereCollider>().radius = 2;
    tw.step();
    struct Case {
        Collider* volume;
        Vec3 from;
        Vec3 expected;
    };
    // Expected spots are the nearest side plus the clearance of 0.5. The straight box spans x 8 to
    // 12 and z -3 to 3: from x = 11 the side at 12 is nearest, giving 12.5; from z = -2.5 it is
    // -3, giving -3.5. The turned box ends at z = 2, giving 2.5. For the ball only the horizontal
    // distance counts: radius 2 + 0.5 leads to x = -2.5 with the height of 1 kept.
    const Case cases[] = {
        {straight.getComponent<Collider>(), {11, 0.5f, 0.5f}, {12.5f, 0.5f, 0.5f}},
        {straight.getComponent<Collider>(), {10, 0, -2.5f}, {10, 0, -3.5f}},
        {straight.getComponent<Collider>(), {15, 0, 0}, {15, 0, 0}},
        {turned.getComponent<Collider>(), {-10, 0, 1}, {-10, 0, 2.5f}},
        {ball.getComponent<Collider>(), {-1, 1, 10}, {-2.5f, 1, 10}},
    };
    for (const Case& c : cases) {
        Vec3 out = physics::pointOutside(*c.volume, c.from, 0.5f);
        // Names the volume in the output, as the checks are the same lines for every case.
        SCOPED_TRACE(c.volume->gameObject().name());
        EXPECT_NEAR(out.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-4f);
    }
}
