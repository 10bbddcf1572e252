// Character controller: sliding, ledges, steps, slope limit, solid bodies, determinism.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/Bits.h"
#include "engine/math/Mathf.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace eng::phys {
namespace {

using namespace test;

constexpr float kGravityStep = -0.1f;  // downward motion per frame

// A 100 m slab whose top lies at y = 0 and a character standing on it; positions are those of the
// feet. GoogleTest builds a fresh fixture for each test, so a test may change params or the world
// freely. The parameterised suites below derive from it.
struct CharacterScene : ::testing::Test {
    PhysicsWorld world;
    CharacterParams params;
    BodyId ground = 0, player = 0;

    void SetUp() override {
        ground = world.add(boxDesc({0, -0.5f, 0}, {100, 1, 100}));
        player = world.add(characterDesc({0, 0, 0}));
    }
    // Walks `frames` frames along dir at `speed` per frame with gravity; returns the last result.
    MoveResult walk(Vec3 dir, int frames, float speed = 0.1f) {
        // Stays a default result, with the player unmoved, when frames is 0.
        MoveResult r;
        // dir is used as given, so it must be a unit vector for speed to be the distance covered
        // per frame.
        for (int i = 0; i < frames; ++i)
            r = world.moveCharacter(player, dir * speed + Vec3{0, kGravityStep, 0}, params);
        return r;
    }
};

TEST_F(CharacterScene, StandsOnGroundAndZeroMotionStaysGrounded) {
    MoveResult r = walk({0, 0, 0}, 3);
    EXPECT_TRUE(r.grounded);
    EXPECT_EQ(r.flags, Below);
    EXPECT_NEAR(r.position.y, 0, 1e-3f);
    EXPECT_EQ(r.groundBody, ground);
    // There is no downward part in this move, so the ground has to be found without running into
    // it.
    r = world.moveCharacter(player, {}, params);
    EXPECT_TRUE(r.grounded);
    EXPECT_NEAR(world.position(player).y, 0, 1e-3f);
}

// Ground merely within skin of where a small rise stopped is a contact, not a hit; a move down
// into it is both.
TEST_F(CharacterScene, HitNormalsAreWhatTheMoveRanIntoNotWhatItStopsNear) {
    walk({0, 0, 0}, 3);
    // Half the skin width leaves the ground close enough to count as a contact, although the
    // player moved away from it.
    MoveResult up = world.moveCharacter(player, {0, 0.5f * params.skinWidth, 0}, params);
    EXPECT_TRUE(up.grounded);  // still within skin
    EXPECT_TRUE(up.hitNormals.empty());
    MoveResult down = world.moveCharacter(player, {0, -0.2f, 0}, params);
    ASSERT_EQ(down.hitNormals.size(), 1u);
    EXPECT_NEAR(down.hitNormals[0].y, 1, 1e-4f);
}

TEST_F(CharacterScene, WallSlideKeepsTheAlongComponentAndReportsSides) {
    BodyId wall = world.add(boxDesc({2.5f, 1.5f, 0}, {1, 3, 40}));
    Vec3 dir = Vec3{1, 0, 1}.normalized();
    // Forty frames ask for 4 m, about 2.83 m on each axis. Without the wall x would pass 1.5; z
    // has to reach at least 2.75, so the slide may lose hardly anything.
    MoveResult r = walk(dir, 40);
    EXPECT_NEAR(r.position.x, 1.5f, 0.02f);             // touching the wall face at x = 2
    EXPECT_GT(r.position.z, 40 * 0.1f * 0.7f - 0.05f);  // z speed untouched by the wall
    EXPECT_TRUE(r.flags & Sides);
    EXPECT_TRUE(r.grounded);
    // The last frame touches both the floor and the wall, so the search goes through all normals
    // instead of relying on their order.
    bool sawWallNormal = false;
    for (Vec3 n : r.normals) sawWallNormal |= n.x < -0.99f;
    EXPECT_TRUE(sawWallNormal);
    (void)wall;
}

TEST_F(CharacterScene, CeilingReportsAbove) {
    world.add(boxDesc({0, 2.5f, 0}, {4, 1, 4}));  // underside at y = 2, the capsule top
    // The capsule already touches the ceiling, so the whole 0.3 is refused and y stays at 0.
    MoveResult r = world.moveCharacter(player, {0, 0.3f, 0}, params);
    EXPECT_TRUE(r.flags & Above);
    EXPECT_NEAR(r.position.y, 0, 1e-3f);
}

TEST(CharacterLedge, WalkingOffALedgeLosesGrounded) {
    PhysicsWorld world;
    world.add(boxDesc({-5, -0.5f, 0}, {10, 1, 10}));  // platform ends at x = 0
    world.add(boxDesc({0, -10.5f, 0}, {100, 1, 100}));
    BodyId p = world.add(characterDesc({-2, 0, 0}));
    CharacterParams params;
    MoveResult r = world.moveCharacter(p, {0, kGravityStep, 0}, params);
    ASSERT_TRUE(r.grounded);
    // The walk goes from x = -2 towards x = 2 and crosses the edge halfway. The lower floor's top
    // is at y = -10 and forty frames descend 4 m at most, so the player must still be in the air
    // at the end, touching nothing.
    for (int i = 0; i < 40; ++i) r = world.moveCharacter(p, {0.1f, kGravityStep, 0}, params);
    EXPECT_FALSE(r.grounded);
    EXPECT_EQ(r.flags, None);
    EXPECT_LT(r.position.y, -0.5f);
    EXPECT_GT(r.position.x, 1.5f);
}

struct StepCase {
    float height;
    bool climbed;
};

class CharacterStep : public CharacterScene, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CharacterStep, StepsUpToStepOffsetAreClimbed) {
    const StepCase c = GetParam();
    // Centred at half its height so that it stands on the ground. It reaches from x = 2 to x = 4,
    // and the 4 m walk therefore ends on top of it, not beyond.
    world.add(boxDesc({3, c.height * 0.5f, 0}, {2, c.height, 6}));  // front face at x = 2
    MoveResult r = walk({1, 0, 0}, 40);
    if (c.climbed) {
        EXPECT_NEAR(r.position.y, c.height, 0.01f);
        EXPECT_GT(r.position.x, 3.5f);
        EXPECT_TRUE(r.grounded);
    } else {
        // A blocked player must not be lifted part of the way either; it stops about a radius
        // before the face at x = 2.
        EXPECT_NEAR(r.position.y, 0, 0.01f);
        EXPECT_LT(r.position.x, 1.6f);
        // An edge below the bottom sphere's centre touches the lower hemisphere: Below.
        EXPECT_TRUE(r.flags & (c.height > params.radius ? Sides : Below));
    }
}

// The heights enclose the default limit, with 0.28 climbed and 0.4 refused. The refused ones also
// lie on both sides of the half-metre at which the player stops before a wall, so the two flag
// outcomes above are both reached.
INSTANTIATE_TEST_SUITE_P(Heights, CharacterStep,
                         ::testing::Values(StepCase{0.05f, true}, StepCase{0.2f, true}, StepCase{0.28f, true},
                                           StepCase{0.4f, false}, StepCase{0.6f, false}));

// field selects a height field instead of a turned box, so that both kinds of ground are held to
// the same slope limit.
struct SlopeCase {
    bool field;
    float degrees;
    bool climbs;
};

class CharacterSlope : public CharacterScene, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(CharacterSlope, SlopesSteeperThanTheLimitAreWalls) {
    const SlopeCase c = GetParam();
    float tanA = std::tan(c.degrees * mathf::kDeg2Rad);
    constexpr float x0 = 2;  // foot of the slope
    if (c.field) {
        static float slope;
        // Assigned on its own line because a static's initialiser runs only once, and the second
        // field case would keep the first one's slope. Being static lets the lambda read it
        // without a capture.
        slope = tanA;
        // 41 by 11 samples at 0.25 m cover 10 by 2.5 m, and the z offset of -1.25 centres them on
        // the walking line. Before x0 the height is 0, level with the slab.
        auto f = makeField(41, 11, 0.25f, [](float x, float) { return std::max(0.f, x - x0) * slope; });
        world.add(fieldDesc(f, {0, 0, -1.25f}));
    } else {
        Quat rot = Quat::angleAxis(c.degrees, Vec3::forward());  // +x rises
        // The upper edge on the low side of the turned box, relative to its centre. Subtracting it
        // from (x0, 0, 0) puts exactly that edge on the ground at the foot; with no rotation the
        // centre would be (7, -0.5, 0).
        Vec3 footEdge = rot * Vec3{-5, 0.5f, 0};
        world.add(boxDesc(Vec3{x0, 0, 0} - footEdge, {10, 1, 2}, BodyKind::Static, rot));
    }
    MoveResult r = walk({1, 0, 0}, 40);
    if (c.climbs) {
        EXPECT_GT(r.position.x, x0 + 1);
        // The bottom sphere rests on the slope above its centre, lifting the feet a little.
        float lift = params.radius / std::cos(c.degrees * mathf::kDeg2Rad) - params.radius;
        // Measured straight up, the sphere's centre is radius / cos above the slope, and the feet
        // are one radius below the centre. For a radius of 0.5 at 40 degrees the lift is 0.5 /
        // 0.766 - 0.5, about 0.15, far more than the tolerance.
        EXPECT_NEAR(r.position.y, (r.position.x - x0) * tanA + lift, 0.03f);
        EXPECT_TRUE(r.grounded);
        EXPECT_NEAR(r.groundNormal.y, std::cos(c.degrees * mathf::kDeg2Rad), 0.02f);
    } else {
        EXPECT_LT(r.position.y, 0.05f);
        EXPECT_LT(r.position.x, x0);
        EXPECT_TRUE(r.grounded);  // the flat ground and the slope below count as Below
    }
}

// The limit lies between 40 and 60 degrees; neither case sits so close to it that rounding could
// decide the outcome.
INSTANTIATE_TEST_SUITE_P(Angles, CharacterSlope,
                         ::testing::Values(SlopeCase{false, 20, true}, SlopeCase{false, 40, true},
                                           SlopeCase{false, 60, false}, SlopeCase{true, 20, true},
                                           SlopeCase{true, 60, false}));

// capsule chooses a character-shaped obstacle instead of a box, ignore registers the pair before
// the walk, and passes is the expected outcome.
struct ObstacleCase {
    const char* name;
    BodyKind kind;
    bool capsule;
    bool ignore;
    bool passes;
};

class CharacterObstacle : public CharacterScene, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(CharacterObstacle, SolidBodiesBlockUnlessIgnored) {
    const ObstacleCase c = GetParam();
    BodyDesc d = c.capsule ? characterDesc({3, 0, 0}) : boxDesc({3, 1, 0}, {0.5f, 2, 4});
    // Set after the description is built, so the same box serves as static, kinematic and rigid
    // obstacle.
    d.kind = c.kind;
    BodyId other = world.add(d);
    BodyId bystander = world.add(boxDesc({3, 1, 10}, {0.5f, 2, 4}));
    world.ignoreCollision(player, bystander);  // ignoring another body does not matter here
    if (c.ignore) world.ignoreCollision(player, other);
    // The walk asks for 6 m. The box's near face is at x = 2.75, which stops a half-metre radius
    // at 2.25, and the capsule obstacle stops it earlier still. Passing 5 means that the player
    // went right through.
    MoveResult r = walk({1, 0, 0}, 60);
    if (c.passes) EXPECT_GT(r.position.x, 5.f) << c.name;
    else EXPECT_LT(r.position.x, 2.3f) << c.name;
    EXPECT_EQ(world.position(other).x, 3.f) << "obstacles are never pushed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CharacterObstacle,
                         ::testing::Values(ObstacleCase{"static", BodyKind::Static, false, false, false},
                                           ObstacleCase{"ignored static", BodyKind::Static, false, true, true},
                                           ObstacleCase{"kinematic", BodyKind::Kinematic, false, false, false},
                                           ObstacleCase{"rigid", BodyKind::Rigid, false, false, false},
                                           ObstacleCase{"character", BodyKind::Character, true, false, false},
                                           ObstacleCase{"ignored character", BodyKind::Character, true, true, true}));

TEST_F(CharacterScene, TriggersAndDisabledBodiesDoNotBlock) {
    BodyDesc trig = boxDesc({2, 1, 0}, {0.5f, 2, 4});
    trig.isTrigger = true;
    world.add(trig);
    BodyId wall = world.add(boxDesc({4, 1, 0}, {0.5f, 2, 4}));
    world.setEnabled(wall, false);
    // Both boxes lie across the path: a blocking trigger would stop the player near x = 1.25, a
    // blocking disabled wall near x = 3.25.
    MoveResult r = walk({1, 0, 0}, 60);
    EXPECT_GT(r.position.x, 5.f);
}

TEST_F(CharacterScene, MinMoveDistanceIgnoresTinyMotion) {
    params.minMoveDistance = 0.05f;
    // Gravity is left out on purpose: its 0.1 alone would exceed the minimum distance of 0.05 and
    // the move would be carried out.
    MoveResult r = world.moveCharacter(player, {0.01f, 0, 0}, params);
    EXPECT_EQ(r.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(world.position(player), (Vec3{0, 0, 0}));
}

TEST(CharacterCrowd, SameInputsGiveBitIdenticalResults) {
    // Builds a complete world on each call, so the two runs share no state and start alike.
    auto run = [] {
        PhysicsWorld world;
        world.add(boxDesc({0, -0.5f, 0}, {100, 1, 100}));
        std::vector<BodyId> ids;
        for (int i = 0; i < 24; ++i) {
            // 0.2618 is about 2 pi / 24, which spreads the characters evenly on a ring of radius
            // 6, roughly 1.57 m apart.
            float a = float(i) * 0.2618f;
            ids.push_back(world.add(characterDesc({6 * std::cos(a), 0, 6 * std::sin(a)})));
        }
        CharacterParams params;
        // Sixty frames of 0.1 m equal the ring's radius, so everyone ends up pressing into the
        // middle. The moves run one after another, each meeting the places that earlier ones have
        // already taken, so the order of ids is part of the input.
        for (int frame = 0; frame < 60; ++frame)
            for (BodyId id : ids) {
                Vec3 toCentre = (Vec3{} - world.position(id)).normalized() * 0.1f;
                world.moveCharacter(id, toCentre + Vec3{0, kGravityStep, 0}, params);
            }
        std::vector<Vec3> out;
        for (BodyId id : ids) out.push_back(world.position(id));
        return out;
    };
    std::vector<Vec3> a = run(), b = run();
    ASSERT_EQ(a, b);
    // The crowd keeps its members apart and on the ground.
    for (size_t i = 0; i < a.size(); ++i) {
        // Leaves room for a character that is squeezed up a little, but not for one standing on
        // another.
        EXPECT_NEAR(a[i].y, 0, 0.35f);
        // Heights are dropped from the distance, so characters on top of each other would not pass
        // as being apart. Each pair is looked at once.
        for (size_t j = i + 1; j < a.size(); ++j)
            EXPECT_GT(Vec3::distance(Vec3{a[i].x, 0, a[i].z}, Vec3{a[j].x, 0, a[j].z}), 0.85f);
    }
}

// A character keeps what it found around it between moves; whatever changes there must
// reach its next move. Each change below alters the walk; the same walk where every move
// has to look again (an ignore edit between moves makes it do so) is the reference.
struct NearbyChange {
    // Also becomes the end of the GoogleTest test name, so it must be unique and contain only
    // letters, digits or underscores.
    const char* name;
    // Called once for each of the two worlds with that world's own ids, so it must not keep state
    // between calls.
    void (*apply)(PhysicsWorld& w, BodyId player, BodyId wall, BodyId far);
};

class CharacterNearbyChange : public ::testing::TestWithParam<NearbyChange> {};

TEST_P(CharacterNearbyChange, ReachesTheNextMoveToTheBit) {
    struct Walk {
        PhysicsWorld world;
        BodyId player, wall, far, dummy;
        // Adds the bodies in a fixed order, which makes the two worlds equal up to the first move.
        Walk() {
            world.add(boxDesc({0, -0.5f, 0}, {100, 1, 100}));
            player = world.add(characterDesc({0, 0, 0}));
            wall = world.add(boxDesc({2, 1, 0}, {1, 2, 4}));     // stops the walk at x = 1
            far = world.add(boxDesc({0.3f, 1, 30}, {1, 2, 1}));  // off the path, in another block
            // Far from everything; it exists only as the partner for the ignore edits.
            dummy = world.add(boxDesc({0, 1, -60}, {1, 1, 1}));
        }
    };
    Walk cached, fresh;
    CharacterParams params;
    for (int frame = 0; frame < 14; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Four moves have been made by now, so there is something kept to go stale, and the player
        // is near x = 0.4, still short of the wall's stop at 1. The ten frames left can carry it
        // to 1.4, enough to show whether the wall still blocks.
        if (frame == 4) {
            GetParam().apply(cached.world, cached.player, cached.wall, cached.far);
            GetParam().apply(fresh.world, fresh.player, fresh.wall, fresh.far);
        }
        // The two edits cancel out, so what may collide is the same in both worlds and only the
        // need to look again differs.
        fresh.world.ignoreCollision(fresh.player, fresh.dummy, true);
        fresh.world.ignoreCollision(fresh.player, fresh.dummy, false);
        const Vec3 motion{0.1f, kGravityStep, 0};
        MoveResult a = cached.world.moveCharacter(cached.player, motion, params);
        MoveResult b = fresh.world.moveCharacter(fresh.player, motion, params);
        EXPECT_TRUE(sameBits(a.position, b.position));
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.groundBody, b.groundBody);
        // Fatal on purpose: with unequal sizes the loops below would read past the end of the
        // shorter list.
        ASSERT_EQ(a.normals.size(), b.normals.size());
        ASSERT_EQ(a.hitNormals.size(), b.hitNormals.size());
        for (size_t i = 0; i < a.normals.size(); ++i) EXPECT_TRUE(sameBits(a.normals[i], b.normals[i]));
        for (size_t i = 0; i < a.hitNormals.size(); ++i) EXPECT_TRUE(sameBits(a.hitNormals[i], b.hitNormals[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CharacterNearbyChange,
    ::testing::Values(
        NearbyChange{"WallMovedAway",
                     [](PhysicsWorld& w, BodyId, BodyId wall, BodyId) {
                         w.setPose(wall, {2, 1, 40}, {});
                     }},
        NearbyChange{"FarBoxMovedIntoThePath",
                     [](PhysicsWorld& w, BodyId, BodyId, BodyId far) {
                         // Its near face lands at z = 0.4 while the player walks along z = 0 with
                         // a radius of about 0.5, so the box arrives already overlapping the
                         // player by about 0.1.
                         w.setPose(far, {0.3f, 1, 0.9f}, {});
                     }},
        NearbyChange{"BoxAddedInThePath",
                     [](PhysicsWorld& w, BodyId, BodyId, BodyId) {
                         // The front face is at x = 1, which stops the player at about 0.5, well
                         // before the old wall would.
                         w.add(boxDesc({1.2f, 1, 0}, {0.4f, 2, 1}));
                     }},
        NearbyChange{"WallRemoved", [](PhysicsWorld& w, BodyId, BodyId wall, BodyId) { w.remove(wall); }},
        NearbyChange{"WallDisabled", [](PhysicsWorld& w, BodyId, BodyId wall, BodyId) { w.setEnabled(wall, false); }},
        NearbyChange{"WallMadeATrigger",
                     [](PhysicsWorld& w, BodyId, BodyId wall, BodyId) { w.setTrigger(wall, true); }},
        NearbyChange{"WallIgnored",
                     [](PhysicsWorld& w, BodyId player, BodyId wall, BodyId) { w.ignoreCollision(player, wall); }},
        NearbyChange{"WallWidened",
                     [](PhysicsWorld& w, BodyId, BodyId wall, BodyId) {
                         // Works on a copy of the shape and changes one size only. At 3 m wide the
                         // wall starts at x = 0.5, so it now overlaps the player standing near
                         // 0.4.
                         Shape s = w.desc(wall).shape;
                         s.size.x = 3;
                         w.setShape(wall, s);
                     }},
        NearbyChange{"WallTurned", [](PhysicsWorld& w, BodyId, BodyId wall,
                                      BodyId) { w.setPose(wall, w.position(wall), Quat::euler(0, 40, 0)); }}),
    [](const ::testing::TestParamInfo<NearbyChange>& change) { return std::string(change.param.name); });

}  // namespace
}  // namespace eng::phys
