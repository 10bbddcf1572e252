// Trigger events across a sequence of calls, which pairs may fire, and the rigid step.

#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/physics/PhysicsTestScene.h"

namespace eng::phys {
namespace {

using namespace test;

// An event without its user values, so that whole lists can be compared in one check. The
// defaulted comparison goes member by member, and a vector compares in order, so the order of
// events counts too.
struct Ev {
    BodyId trigger, other;
    TriggerPhase phase;
    bool operator==(const Ev&) const = default;
};

// Lets gtest print readable events when a comparison fails. The phase's number indexes the names,
// so they must stay in the order of the enumerators.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    static const char* names[] = {"Enter", "Stay", "Exit"};
    return os << "{" << e.trigger << "," << e.other << "," << names[int(e.phase)] << "}";
}

// Each call runs computeTriggers and so moves the world's record of pairs on by one: two calls
// without a change in between give Enter, then Stay. Call it once per expected step.
std::vector<Ev> events(PhysicsWorld& w) {
    std::vector<TriggerEvent> raw;
    w.computeTriggers(raw);
    std::vector<Ev> out;
    for (const TriggerEvent& e : raw) out.push_back({e.trigger, e.other, e.phase});
    return out;
}

using V = std::vector<Ev>;
constexpr auto Enter = TriggerPhase::Enter;
constexpr auto Stay = TriggerPhase::Stay;
constexpr auto Exit = TriggerPhase::Exit;

TEST(PhysTriggers, EnterStayExitThroughMovesRemovalAndDisabling) {
    PhysicsWorld w;
    BodyDesc zone = boxDesc({0, 1, 0}, {4, 2, 4});
    zone.isTrigger = true;
    zone.user = 100;
    BodyId t = w.add(zone);
    // The zone covers x from -2 to 2 and y from 0 to 2, so the character starts well outside at x
    // = 10 and the first call reports nothing.
    BodyDesc cd = characterDesc({10, 0, 0});
    cd.user = 200;
    BodyId c = w.add(cd);

    EXPECT_EQ(events(w), V{});
    w.setPose(c, {1, 0, 0}, {});
    std::vector<TriggerEvent> raw;
    // This call uses up the Enter, which is why the next one reports Stay although nothing has
    // moved. It is made directly because events() drops the user values.
    w.computeTriggers(raw);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].triggerUser, 100u);
    EXPECT_EQ(raw[0].otherUser, 200u);
    EXPECT_EQ(events(w), (V{{t, c, Stay}}));
    w.setPose(c, {10, 0, 0}, {});
    EXPECT_EQ(events(w), (V{{t, c, Exit}}));
    // An exit is reported once; after it the pair is forgotten.
    EXPECT_EQ(events(w), V{});

    // Disabled bodies leave; enabling again re-enters.
    w.setPose(c, {0, 0, 0}, {});
    EXPECT_EQ(events(w), (V{{t, c, Enter}}));
    w.setEnabled(t, false);
    EXPECT_EQ(events(w), (V{{t, c, Exit}}));
    w.setEnabled(t, true);
    EXPECT_EQ(events(w), (V{{t, c, Enter}}));
    // Losing the trigger flag ends a running pair just as disabling does, although both bodies
    // stay where they are.
    w.setTrigger(t, false);
    EXPECT_EQ(events(w), (V{{t, c, Exit}}));
    w.setTrigger(t, true);
    EXPECT_EQ(events(w), (V{{t, c, Enter}}));

    // A body added inside enters on the next call; removal while inside exits with the old users.
    BodyDesc rd = sphereDesc({-1, 1, 0}, 0.5f, BodyKind::Rigid);
    rd.user = 300;
    BodyId r = w.add(rd);
    EXPECT_EQ(events(w), (V{{t, c, Stay}, {t, r, Enter}}));
    w.remove(c);
    // The list still holds the event of the earlier call, and the size check below must count this
    // call alone.
    raw.clear();
    w.computeTriggers(raw);
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].other, c);
    EXPECT_EQ(raw[0].phase, Exit);
    // The body is already gone, so its id and user value must have been kept past the removal for
    // this last event.
    EXPECT_EQ(raw[0].otherUser, 200u);
    EXPECT_EQ(raw[1].phase, Stay);
    // Here the trigger itself goes: the pair still running with the sphere gets its exit, and the
    // next call is silent.
    w.remove(t);
    EXPECT_EQ(events(w), (V{{t, r, Exit}}));
    EXPECT_EQ(events(w), V{});
}

struct PairCase {
    const char* name;
    BodyKind a;
    bool aTrigger;
    BodyKind b;
    bool bTrigger;
    int events;  // Enter events expected for the overlapping pair
};

class PhysTriggerPairs : public ::testing::TestWithParam<PairCase> {};

// The box reaches from -1 to 1 and the sphere's centre lies inside it at x = 0.5, so the shapes
// overlap in every case and only kinds and flags decide the count.
TEST_P(PhysTriggerPairs, OnlyPairsWithATriggerAndAMovingBodyFire) {
    const PairCase& c = GetParam();
    PhysicsWorld w;
    BodyDesc a = boxDesc({0, 0, 0}, {2, 2, 2}, c.a);
    a.isTrigger = c.aTrigger;
    BodyDesc b = sphereDesc({0.5f, 0, 0}, 1, c.b);
    b.isTrigger = c.bTrigger;
    w.add(a);
    w.add(b);
    std::vector<Ev> got = events(w);
    EXPECT_EQ(int(got.size()), c.events) << c.name;
    // On a first call no pair can be in any later phase. With no events the loop checks nothing,
    // so the count above has to cover those cases.
    for (const Ev& e : got) EXPECT_EQ(e.phase, Enter);
}

// A pair needs a trigger and at least one rigid or character body; a kinematic body does not count
// as moving here. When both are triggers, each one reports the other, which gives two events.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysTriggerPairs,
    ::testing::Values(PairCase{"static trigger, static", BodyKind::Static, true, BodyKind::Static, false, 0},
                      PairCase{"static triggers", BodyKind::Static, true, BodyKind::Static, true, 0},
                      PairCase{"static trigger, kinematic", BodyKind::Static, true, BodyKind::Kinematic, false, 0},
                      PairCase{"kinematic trigger, character", BodyKind::Kinematic, true, BodyKind::Character, false,
                               1},
                      PairCase{"static trigger, rigid", BodyKind::Static, true, BodyKind::Rigid, false, 1},
                      PairCase{"rigid trigger, static", BodyKind::Rigid, true, BodyKind::Static, false, 1},
                      PairCase{"no trigger", BodyKind::Static, false, BodyKind::Character, false, 0},
                      PairCase{"both triggers, both moving", BodyKind::Rigid, true, BodyKind::Character, true, 2}));

TEST(PhysTriggers, EventsAreSortedByTriggerThenOther) {
    PhysicsWorld w;
    std::vector<BodyId> movers, zones;
    // The spheres sit at x = 0, 0.1 and 0.2, all well inside the three zones, which reach from
    // -1.5 to 1.5. No step runs, so they stay there.
    for (int i = 0; i < 3; ++i) movers.push_back(w.add(sphereDesc({float(i) * 0.1f, 0, 0}, 0.5f, BodyKind::Rigid)));
    for (int i = 0; i < 3; ++i) {
        BodyDesc z = boxDesc({0, 0, 0}, {3, 3, 3});
        z.isTrigger = true;
        zones.push_back(w.add(z));
    }
    std::vector<Ev> got = events(w);
    V want;
    // Nine events are expected, listed in the order the bodies were added. This relies on later
    // bodies getting ids that sort after earlier ones.
    for (BodyId z : zones)
        for (BodyId m : movers) want.push_back({z, m, Enter});
    EXPECT_EQ(got, want);
}

// A body that is no trigger looks for its pairs among all triggers at once, four boxes at
// a time: every one of them is found where it is, also after others left the list.
TEST(PhysTriggers, EachOfManyTriggersIsFoundAtItsOwnPlace) {
    PhysicsWorld w;
    std::vector<BodyId> zones;
    // Ten zones make two full groups of four and a rest of two, so the incomplete group is covered
    // as well.
    for (int i = 0; i < 10; ++i) {
        // Each zone is 1 wide and they stand 3 apart, which leaves gaps of 2, so a character at
        // the centre of one is not expected to reach its neighbours.
        BodyDesc z = boxDesc({float(i) * 3, 1, 0}, {1, 2, 1});
        z.isTrigger = true;
        zones.push_back(w.add(z));
    }
    BodyId c = w.add(characterDesc({-10, 0, 0}));
    events(w);
    // Moves the character to the place of zone i and returns the triggers it is in now. The zone
    // it has just left reports an Exit in the same call, so exits are filtered out.
    auto visit = [&](int i) {
        w.setPose(c, {float(i) * 3, 0, 0}, {});
        std::vector<BodyId> found;
        for (const Ev& e : events(w))
            if (e.phase != Exit) found.push_back(e.trigger);
        return found;
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(visit(i), std::vector<BodyId>{zones[size_t(i)]}) << "zone " << i;
    w.remove(zones[0]);
    // One zone goes by removal and one by disabling, since either must take it out of the search.
    w.setEnabled(zones[4], false);
    for (int i : {0, 4}) EXPECT_EQ(visit(i), std::vector<BodyId>{}) << "gone zone " << i;
    // Zones 1 and 5 come right after the ones that left, and 8 and 9 are the last two.
    for (int i : {1, 5, 8, 9}) EXPECT_EQ(visit(i), std::vector<BodyId>{zones[size_t(i)]}) << "zone " << i;
}

TEST(PhysTriggers, IgnoredPairsStillFire) {
    PhysicsWorld w;
    BodyDesc z = boxDesc({0, 0, 0}, {3, 3, 3});
    z.isTrigger = true;
    BodyId t = w.add(z);
    BodyId c = w.add(characterDesc({0, -1, 0}));
    // The pair is ignored before the first call and must still enter: ignoring a collision does
    // not filter trigger events.
    w.ignoreCollision(t, c);
    EXPECT_EQ(events(w), (V{{t, c, Enter}}));
}

struct DropCase {
    const char* name;
    Shape shape;
    bool fieldGround;
    float restY;  // body position at rest
};

Shape dropBox() {
    Shape s;
    s.size = {1, 1, 1};
    return s;
}
Shape dropSphere() {
    Shape s;
    s.type = ShapeType::Sphere;
    s.radius = 0.5f;
    return s;
}
// The height includes the round caps: at rest the centre is at 1, half of 2. Were the caps extra,
// it would rest at 1.25.
Shape dropCapsule() {
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = 0.25f;
    s.height = 2;
    return s;
}

class PhysRigidDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(PhysRigidDrop, FallsOntoTheGroundAndRests) {
    const DropCase& c = GetParam();
    PhysicsWorld w;
    // Both grounds have their surface at y = 0, so the same rest heights hold for either.
    if (c.fieldGround) w.add(fieldDesc(makeField(11, 11, 1, [](float, float) { return 0.f; }), {-5, 0, -5}));
    else w.add(boxDesc({0, -0.5f, 0}, {20, 1, 20}));
    BodyDesc d;
    d.shape = c.shape;
    d.position = {0.3f, 6, 0.2f};
    d.kind = BodyKind::Rigid;
    BodyId id = w.add(d);
    float lowest = 100;
    // 240 steps of 1/60 are four seconds, in which the body must fall, land and settle.
    for (int i = 0; i < 240; ++i) {
        w.step(1.f / 60);
        // Keeps the deepest point of the whole fall. A body that sinks in on landing and is pushed
        // back up would pass the check of its final height.
        lowest = std::min(lowest, w.position(id).y);
    }
    EXPECT_NEAR(w.position(id).y, c.restY, 0.02f) << c.name;
    EXPECT_GT(lowest, c.restY - 0.1f) << c.name << " sank through on landing";
    EXPECT_NEAR(w.rigid(id).velocity.y, 0, 0.2f) << c.name;
    // The start is off centre, so a landing that pushes sideways would show up here.
    EXPECT_NEAR(w.position(id).x, 0.3f, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PhysRigidDrop,
                         ::testing::Values(DropCase{"sphere on box", dropSphere(), false, 0.5f},
                                           DropCase{"box on box", dropBox(), false, 0.5f},
                                           DropCase{"capsule on box", dropCapsule(), false, 1.f},
                                           DropCase{"sphere on field", dropSphere(), true, 0.5f},
                                           DropCase{"box on field", dropBox(), true, 0.5f}));

TEST(PhysRigid, KinematicAndGravityFreeBodies) {
    PhysicsWorld w;
    BodyId kin = w.add(sphereDesc({0, 5, 0}, 0.5f, BodyKind::Rigid));
    // The kind stays Rigid and only the flag makes the body kinematic, so step must leave it in
    // place despite its velocity.
    w.rigid(kin).isKinematic = true;
    w.rigid(kin).velocity = {1, 0, 0};
    BodyId floating = w.add(sphereDesc({10, 5, 0}, 0.5f, BodyKind::Rigid));
    w.rigid(floating).useGravity = false;
    w.rigid(floating).velocity = {0, 0, 2};
    BodyId still = w.add(sphereDesc({20, 5, 0}, 0.5f, BodyKind::Static));
    for (int i = 0; i < 60; ++i) w.step(1.f / 60);
    EXPECT_EQ(w.position(kin), (Vec3{0, 5, 0}));
    // A speed of 2 over 60 steps of 1/60 covers 2 units along z.
    EXPECT_NEAR(w.position(floating).z, 2, 1e-3f);
    EXPECT_EQ(w.position(floating).y, 5);
    EXPECT_EQ(w.position(still), (Vec3{20, 5, 0}));
    // The broad phase follows integrated bodies.
    std::vector<BodyId> out;
    // The query reaches down to z = 1.9, while the body at its start reached only to z = 0.5. It
    // is found only if the index was updated as the body moved.
    w.overlapSphere({10, 5, 2}, 0.1f, out);
    EXPECT_EQ(out, std::vector<BodyId>{floating});
}

// A body at rest on the floor and a trigger lying still are not tested again while
// nothing moves; a change of the other shape (a kinematic box moving, growing) is seen at
// once. Each box starts where the bounding boxes overlap but the shapes do not touch, so
// the question has been asked, and answered "no", before the box changes.
TEST(PhysRigid, BodiesAtRestAnswerToEveryChangeOfWhatTheyTouch) {
    const struct {
        const char* name;
        std::function<void(PhysicsWorld&, BodyId)> change;
    } cases[] = {
        {"moves in",
         [](PhysicsWorld& w, BodyId box) {
             // The box corner nearest the sphere goes from (-0.4, 0.9) to (-0.3, 0.8). Its
             // distance to the centre (0, 0.5) drops from about 0.57 to 0.42, below the radius of
             // 0.5.
             w.setPose(box, w.position(box) + Vec3{0.1f, -0.1f, 0}, {});
         }},
        {"grows",
         [](PhysicsWorld& w, BodyId box) {
             // Growing about the same centre puts the corner at (-0.25, 0.75), about 0.35 from the
             // sphere's centre. Only the shape of the description is used, so its position does
             // not matter.
             w.setShape(box, boxDesc({}, {1.3f, 1.3f, 1.3f}).shape);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        BodyId floor = w.add(boxDesc({0, -0.5f, 0}, {20, 1, 20}));
        // A body pushed out of what presses into it, and a trigger (kinematic: never pushed).
        BodyId body = w.add(sphereDesc({0, 0.5f, 0}, 0.5f, BodyKind::Rigid));
        // Without gravity nothing disturbs the resting body, so its position can be compared
        // exactly below.
        w.rigid(body).useGravity = false;
        BodyDesc zone = sphereDesc({0, 0.5f, 5}, 0.5f, BodyKind::Rigid);
        zone.isTrigger = true;
        BodyId trigger = w.add(zone);
        w.rigid(trigger).isKinematic = true;
        // The first box belongs to the body at z = 0 and the second to the trigger at z = 5, far
        // enough apart not to disturb each other.
        BodyId boxes[] = {w.add(boxDesc({-0.9f, 1.4f, 0}, {1, 1, 1}, BodyKind::Kinematic)),
                          w.add(boxDesc({-0.9f, 1.4f, 5}, {1, 1, 1}, BodyKind::Kinematic))};
        // Reads the events after every step but returns only those of the last, so after 20 steps
        // the first contact with the floor has become a Stay.
        auto settle = [&](int steps) {
            std::vector<Ev> last;
            for (int i = 0; i < steps; ++i) {
                w.step(1.f / 50);
                last = events(w);
            }
            return last;
        };
        EXPECT_EQ(settle(20), (V{{trigger, floor, Stay}}));
        EXPECT_EQ(w.position(body), (Vec3{0, 0.5f, 0})) << "resting exactly on the floor moves nothing";

        for (BodyId box : boxes) c.change(w, box);  // a corner of each box now inside its sphere
        // A single step must be enough: the floor pair goes on and the box enters at once. A
        // remembered "no" would leave the second event out.
        EXPECT_EQ(settle(1), (V{{trigger, floor, Stay}, {trigger, boxes[1], Enter}}));
        EXPECT_GT(w.position(body).x, 0.01f) << "pushed out of the kinematic box";
    }
}

}  // namespace
}  // namespace eng::phys
