// Scene queries: ray casts against every shape, filters, linecast, height fields, and
// the broad phase checked against brute force on random scenes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace eng::phys {
namespace {

using namespace test;

// Compares component by component, so the tolerance bounds each axis and not the length of the
// difference.
void expectVec(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The far box is added first, so returning the first body found would fail. The near box spans z 4
// to 6, and from z = -3 its front face is 7 away.
TEST(PhysRaycast, HitsTheNearestOfTwoBoxes) {
    PhysicsWorld world;
    BodyId far = world.add(boxDesc({0, 0, 10}, {2, 2, 2}));
    BodyDesc nearDesc = boxDesc({0, 0, 5}, {2, 2, 2});
    nearDesc.user = 77;
    BodyId nearId = world.add(nearDesc);
    auto hit = world.raycast({0, 0.5f, -3}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, nearId);
    EXPECT_EQ(hit->user, 77u);
    EXPECT_NEAR(hit->distance, 7, 1e-4f);
    expectVec(hit->point, {0, 0.5f, 4});
    expectVec(hit->normal, {0, 0, -1});
    // Removing the near box exposes the far one; a short ray reaches neither.
    world.remove(nearId);
    // The distance stays in world units whatever the length of the direction: the far box's front
    // face is at z = 9, so 9 + 3 = 12, not 6.
    hit = world.raycast({0, 0.5f, -3}, {0, 0, 2});  // direction need not be unit
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, far);
    EXPECT_NEAR(hit->distance, 12, 1e-4f);
    // The limit of 11.9 ends just short of the face at 12.
    EXPECT_FALSE(world.raycast({0, 0.5f, -3}, {0, 0, 1}, 11.9f));
}

// One ray case. A miss is marked by a negative distance, and the test then returns before reading
// the normal, so such rows leave it empty.
struct RayShapeCase {
    const char* name;
    Shape shape;
    Quat rot;
    Vec3 scale;
    float distance;  // ray from the origin along +z towards a body at z = 10; < 0: miss
    Vec3 normal;
};

// Sets no type, so it relies on a default Shape being a box.
Shape box(Vec3 size) {
    Shape s;
    s.size = size;
    return s;
}
Shape boxAt(Vec3 size, Vec3 center) {
    Shape s = box(size);
    s.center = center;
    return s;
}
Shape sphere(float r) {
    Shape s;
    s.type = ShapeType::Sphere;
    s.radius = r;
    return s;
}
// The height h includes both round ends: with h = 6 the capsule reaches 3 from its centre along
// the axis, where 0, 1 and 2 stand for x, y and z.
Shape capsule(float r, float h, int axis, Vec3 center = {}) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = r;
    s.height = h;
    s.axis = axis;
    s.center = center;
    return s;
}

class PhysRayShape : public ::testing::TestWithParam<RayShapeCase> {};

TEST_P(PhysRayShape, DistanceAndNormal) {
    const RayShapeCase& c = GetParam();
    PhysicsWorld world;
    BodyDesc d;
    d.shape = c.shape;
    d.position = {0, 0, 10};
    d.rotation = c.rot;
    d.scale = c.scale;
    world.add(d);
    auto hit = world.raycast({0, 0, 0}, {0, 0, 1});
    if (c.distance < 0) {
        EXPECT_FALSE(hit) << c.name;
        return;
    }
    ASSERT_TRUE(hit) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
    expectVec(hit->normal, c.normal);
}

// Expected distances are 10 minus the shape's reach towards the ray. Yawing by 90 degrees turns
// the box's x size of 4 onto z, giving 10 - 2 = 8. The sphere takes its largest scale by
// magnitude, so -2 gives radius 2 and distance 8. The last capsule is stretched along its own axis
// to 2 * 3 = 6, giving 10 - 3 = 7. The two misses clear the ray sideways: the box starts at x =
// 1.1 and the offset capsule at x = 2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysRayShape,
    ::testing::Values(
        RayShapeCase{"box", box({2, 2, 2}), {}, {1, 1, 1}, 9, {0, 0, -1}},
        RayShapeCase{"box yawed 90", box({4, 1, 2}), Quat::euler(0, 90, 0), {1, 1, 1}, 8, {0, 0, -1}},
        RayShapeCase{"box scaled", box({1, 1, 1}), {}, {1, 1, 6}, 7, {0, 0, -1}},
        RayShapeCase{"box beside the ray", boxAt({2, 2, 2}, {2.1f, 0, 0}), {}, {1, 1, 1}, -1, {}},
        RayShapeCase{"sphere", sphere(1), {}, {1, 1, 1}, 9, {0, 0, -1}},
        RayShapeCase{"sphere scaled by max axis", sphere(1), {}, {0.5f, -2, 1}, 8, {0, 0, -1}},
        RayShapeCase{"capsule across the ray", capsule(1, 6, 0), {}, {1, 1, 1}, 9, {0, 0, -1}},
        RayShapeCase{"capsule along the ray", capsule(1, 6, 2), {}, {1, 1, 1}, 7, {0, 0, -1}},
        RayShapeCase{"capsule tipped onto the ray", capsule(1, 6, 1), Quat::euler(90, 0, 0), {1, 1, 1}, 7, {0, 0, -1}},
        RayShapeCase{"capsule offset off the ray", capsule(1, 4, 1, {3, 0, 0}), {}, {1, 1, 1}, -1, {}},
        RayShapeCase{"capsule height scaled", capsule(0.5f, 2, 2), {}, {1, 1, 3}, 7, {0, 0, -1}}),
    [](const auto& param) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "box
        // yawed 90" becomes box_yawed_90. The cast in the loop matters because std::isalnum is
        // undefined for negative char values.
        std::string n = param.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The origin is inside both the box reaching 2 each way and the sphere of radius 3. Neither their
// far sides nor a hit at distance zero may be reported, only the box beyond them.
TEST(PhysRaycast, RaysStartingInsideAShapeIgnoreIt) {
    PhysicsWorld world;
    world.add(boxDesc({0, 0, 0}, {4, 4, 4}));
    world.add(sphereDesc({0, 0, 0}, 3));
    BodyId outer = world.add(boxDesc({0, 0, 10}, {2, 2, 2}));
    auto hit = world.raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, outer);
}

// Three slabs stand in a row at z = 3, 6 and 9, so the body that is returned shows which of those
// in front were filtered out.
TEST(PhysRaycast, TriggerAndLayerFilters) {
    PhysicsWorld world;
    BodyDesc trig = boxDesc({0, 0, 3}, {2, 2, 0.5f});
    trig.isTrigger = true;
    BodyId t = world.add(trig);
    BodyDesc layered = boxDesc({0, 0, 6}, {2, 2, 0.5f});
    layered.layer = 5;
    BodyId l = world.add(layered);
    BodyId back = world.add(boxDesc({0, 0, 9}, {2, 2, 0.5f}));
    Vec3 o{0, 0, 0}, dir{0, 0, 1};
    EXPECT_EQ(world.raycast(o, dir)->body, l);
    // The last argument lets triggers in; the call above leaves it out and passes through the
    // trigger.
    EXPECT_EQ(world.raycast(o, dir, INFINITY, ~0u, true)->body, t);
    // Clearing bit 5 drops only the slab on layer 5. The mask with just bit 7 set matches no body
    // here, so that ray finds nothing.
    EXPECT_EQ(world.raycast(o, dir, INFINITY, ~(1u << 5))->body, back);
    EXPECT_FALSE(world.raycast(o, dir, INFINITY, 1u << 7));
    // Disabling hides the body without giving up its id, and enabling it again must restore it to
    // queries in the same place.
    world.setEnabled(l, false);
    EXPECT_EQ(world.raycast(o, dir)->body, back);
    world.setEnabled(l, true);
    EXPECT_EQ(world.raycast(o, dir)->body, l);
}

// The boxes cover x 1.5 to 2.5 and 4.5 to 5.5. The segment ending at 1.4 stops before the first,
// and the reversed one enters the second through its face at 5.5.
TEST(PhysLinecast, FindsTheNearestHitOnTheSegmentOnly) {
    PhysicsWorld world;
    world.add(boxDesc({5, 0, 0}, {1, 1, 1}));
    BodyId nearId = world.add(boxDesc({2, 0, 0}, {1, 1, 1}));
    auto hit = world.linecast({0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, nearId);
    EXPECT_NEAR(hit->distance, 1.5f, 1e-4f);
    expectVec(hit->normal, {-1, 0, 0});
    EXPECT_FALSE(world.linecast({0, 0, 0}, {1.4f, 0, 0}));
    EXPECT_FALSE(world.linecast({3, 0, 0}, {3, 0, 0}));  // empty segment
    hit = world.linecast({10, 0, 0}, {0, 0, 0});         // reversed: the other box first
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 5.5f, 1e-4f);
}

float bumpy(float x, float z) { return 2 * std::sin(x * 0.3f) + 1.5f * std::cos(z * 0.45f) + 0.05f * x; }

// Compares each ray with a slow march along it that uses only heightAt, so the expected distance
// does not come from the ray code under test.
TEST(PhysRaycast, HeightFieldHitsLieOnTheSurface) {
    PhysicsWorld world;
    auto f = makeField(40, 30, 1.5f, bumpy);
    Vec3 origin{-10, 1, 5};
    BodyId id = world.add(fieldDesc(f, origin));
    Random rng(7);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        Vec3 o{rng.range(-20.f, 70.f), rng.range(2.f, 15.f), rng.range(-10.f, 55.f)};
        Vec3 dir = Vec3{rng.range(-1.f, 1.f), rng.range(-1.f, -0.05f), rng.range(-1.f, 1.f)}.normalized();
        // Every third ray goes straight down, the case with no horizontal movement across the
        // cells.
        if (i % 3 == 0) dir = {0, -1, 0};
        auto hit = world.raycast(o, dir, 200);
        // March the ray finely: the first sample under the surface must come right after the hit.
        float firstBelow = -1;
        bool throughTheSide = false;  // the field has no side walls, so such rays may pass under it
        bool prevInside = false;
        for (float t = 0; t < 200; t += 0.01f) {
            Vec3 p = o + dir * t - origin;
            // heightAt clamps to the border outside the field, so without this check a sample
            // beyond the edge would be compared with ground that is not there.
            bool inside = p.x >= 0 && p.z >= 0 && p.x <= f->width() && p.z <= f->depth();
            if (inside && p.y < f->heightAt(p.x, p.z)) {
                firstBelow = t;
                // The previous sample was not over the field, so the ray came in below the rim.
                // prevInside starts false, which means a ray starting under the ground is counted
                // here and skipped too.
                throughTheSide = !prevInside;
                break;
            }
            prevInside = inside;
        }
        if (throughTheSide) continue;
        Vec3 startLocal = o - origin;
        bool startsAbove = startLocal.x < 0 || startLocal.z < 0 || startLocal.x > f->width() ||
                           startLocal.z > f->depth() || startLocal.y > f->heightAt(startLocal.x, startLocal.z);
        if (!startsAbove) continue;
        // Both sides stop at 200, so hit and march must agree on whether the ground was reached at
        // all.
        ASSERT_EQ(hit.has_value(), firstBelow >= 0) << i;
        if (!hit) continue;
        ++hits;
        EXPECT_EQ(hit->body, id);
        // The march notices the ground up to one step of 0.01 late; the tolerance of two steps
        // also covers rounding in the summed t.
        EXPECT_NEAR(hit->distance, firstBelow, 0.02f) << i;
        Vec3 l = hit->point - origin;
        EXPECT_NEAR(l.y, f->heightAt(l.x, l.z), 1e-3f);
        Vec3 n = f->normalAt(l.x, l.z);
        // A dot product of 0.98 allows about 11 degrees between the normals, enough for the
        // neighbouring triangle across a crease on these slopes.
        EXPECT_GT(Vec3::dot(hit->normal, n), 0.98f);  // equal unless the hit is on a crease
    }
    // Many rays are skipped or miss, so this makes sure enough of the 300 were really compared.
    EXPECT_GT(hits, 100);
    // From underneath the ground a ray sees nothing.
    EXPECT_FALSE(world.raycast(origin + Vec3{20, -10, 20}, {0, 1, 0}));
}

// The first two points fall on opposite sides of the cell's diagonal, so both triangles are read:
// 1 + 2 * 0.5 = 2 and 0.5 + 2 * 1 = 2.5. Points outside take the height of the nearest corner, 0
// or 6.
TEST(PhysHeightField, InterpolatesTrianglesAndClampsOutside) {
    HeightField f;
    f.cols = 2;
    f.rows = 2;
    f.cellSize = 2;
    f.heights = {0, 2, 4, 6};  // (x0,z0)=0 (x2,z0)=2 (x0,z2)=4 (x2,z2)=6: a plane h = x + 2z
    EXPECT_FLOAT_EQ(f.heightAt(1, 0.5f), 2);
    EXPECT_FLOAT_EQ(f.heightAt(0.5f, 1), 2.5f);
    EXPECT_FLOAT_EQ(f.heightAt(-5, -5), 0);
    EXPECT_FLOAT_EQ(f.heightAt(9, 9), 6);
    expectVec(f.normalAt(1, 1), Vec3{-1, 1, -2}.normalized());
    // Three heights no longer fill a 2 by 2 grid. The field must report itself invalid and answer
    // 0 instead of reading past the array.
    f.heights.pop_back();
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(f.heightAt(1, 1), 0);
}

// One contact case. The distance is the gap between the two surfaces, negative when they overlap,
// and the normal points from the shape towards the sphere.
struct ContactCase {
    const char* name;
    Shape shape;
    Vec3 query;  // sphere of radius 0.5 at this point; the shape sits at the origin
    float distance;
    Vec3 normal;
};

class PhysSphereContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(PhysSphereContact, DistanceAndNormal) {
    const ContactCase& c = GetParam();
    WorldShape s = makeWorldShape(c.shape, {}, {}, {1, 1, 1});
    Contact ct;
    // Passing the same point for both ends turns the capsule into a sphere. The 1 is the widest
    // gap still reported, which lets the cases with a positive distance succeed.
    ASSERT_TRUE(capsuleContact(c.query, c.query, 0.5f, s, 1.f, ct)) << c.name;
    EXPECT_NEAR(ct.distance, c.distance, 1e-4f) << c.name;
    expectVec(ct.normal, c.normal);
}

// Level ground at height 1 covering 0 to 4 on x and z, with its corner and not its middle at the
// origin.
Shape flatField() {
    Shape s;
    s.type = ShapeType::HeightField;
    s.field = makeField(5, 5, 1, [](float, float) { return 1.f; });
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysSphereContact,
    ::testing::Values(
        ContactCase{"box face gap", box({2, 2, 2}), {0, 1.7f, 0}, 0.2f, {0, 1, 0}},
        ContactCase{"box face deep", box({2, 2, 2}), {0, 0.8f, 0}, -0.7f, {0, 1, 0}},
        ContactCase{"box centre inside", box({2, 4, 6}), {0.1f, 0, 0}, -1.4f, {1, 0, 0}},
        ContactCase{
            "box corner", box({2, 2, 2}), {1.3f, 1.3f, 1.3f}, std::sqrt(0.27f) - 0.5f, Vec3{1, 1, 1}.normalized()},
        ContactCase{"sphere", sphere(1), {0, 0, 1.2f}, -0.3f, {0, 0, 1}},
        ContactCase{"capsule side", capsule(0.5f, 4, 1), {0.9f, 1.2f, 0}, -0.1f, {1, 0, 0}},
        ContactCase{"capsule end", capsule(0.5f, 4, 1), {0, 2.3f, 0}, -0.2f, {0, 1, 0}},
        ContactCase{"field above", flatField(), {2, 1.6f, 2}, 0.1f, {0, 1, 0}},
        ContactCase{"field sunk", flatField(), {2, 0.2f, 2}, -1.3f, {0, 1, 0}},
        ContactCase{"field edge", flatField(), {4.3f, 1.4f, 2}, 0.5f - 0.5f, Vec3{0.6f, 0.8f, 0}}));

// The overlap test's shortcut must agree with the full contact on every shape, including
// spheres that just touch, zero radii and capsules whose segment collapsed to a point.
TEST(PhysSphereTouches, AgreesWithTheFullContact) {
    // A fixed seed repeats the same cases on each run, so the case number in a failure message is
    // enough to find it again.
    Random rng(99);
    auto field = makeField(12, 12, 1.5f, bumpy);
    Shape fieldShape;
    fieldShape.type = ShapeType::HeightField;
    fieldShape.field = field;
    // The second capsule's height of 1.4 is twice its radius of 0.7, so before scaling its segment
    // has no length.
    const Shape shapes[] = {box({2, 1, 3}),      boxAt({0.5f, 4, 1}, {1, 0, -1}), sphere(1.2f),
                            capsule(0.6f, 3, 0), capsule(0.7f, 1.4f, 1),          fieldShape};
    int touching = 0, apart = 0;
    for (const Shape& shape : shapes)
        for (int i = 0; i < 400; ++i) {
            Vec3 pos{rng.range(-1.f, 1.f), rng.range(-1.f, 1.f), rng.range(-1.f, 1.f)};
            // A field extends from its corner, so it is shifted back to lie around the query
            // points. Before rotation and scale it spans 11 * 1.5 = 16.5 units, from -8 to 8.5,
            // while the queries stay within 5 of the origin.
            if (shape.type == ShapeType::HeightField) pos = {-8, -2, -8};
            WorldShape w = makeWorldShape(shape, pos, Quat::euler(rng.range(0.f, 360.f), rng.range(0.f, 360.f), 0),
                                          {rng.range(0.5f, 2.f), rng.range(0.5f, 2.f), rng.range(0.5f, 2.f)});
            Vec3 c{rng.range(-5.f, 5.f), rng.range(-5.f, 5.f), rng.range(-5.f, 5.f)};
            float r = i % 10 == 0 ? 0.f : rng.range(0.f, 3.f);
            Contact ct;
            // A largest gap of 0 makes the full contact succeed only for shapes that touch or
            // overlap, which is the question sphereTouches answers.
            bool full = capsuleContact(c, c, r, w, 0.f, ct);
            ASSERT_EQ(sphereTouches(c, r, w), full) << "shape " << int(shape.type) << " case " << i;
            (full ? touching : apart)++;
        }
    // Of the 2400 cases a fair number must fall on each side, or a shortcut that gave one fixed
    // answer could nearly pass.
    EXPECT_GT(touching, 300);
    EXPECT_GT(apart, 300);
    // Exactly touching: the sphere's surface lies on the face or the other sphere.
    EXPECT_TRUE(sphereTouches({0, 1.5f, 0}, 0.5f, makeWorldShape(box({2, 2, 2}), {}, {}, {1, 1, 1})));
    // Centres 3 apart with radii 2 and 1 touch exactly, and that counts as touching; one
    // thousandth more does not.
    EXPECT_TRUE(sphereTouches({3, 0, 0}, 2, makeWorldShape(sphere(1), {}, {}, {1, 1, 1})));
    EXPECT_FALSE(sphereTouches({3.001f, 0, 0}, 2, makeWorldShape(sphere(1), {}, {}, {1, 1, 1})));
}

// Segment against a height field, worked out triangle by triangle from the public
// closest-point helpers: the field contact skips most triangles on lower bounds, and
// none it skips may be the nearest. On rolling ground the answers agree; on steep,
// folded ground a capsule end behind a neighbouring slope counts as deeper (the field
// is solid below its surface), so there the contact may only be nearer, never farther.
struct FieldTerrain {
    const char* name;
    float (*height)(float x, float z);
    // True when the contact must equal the triangle distance, false when that distance is only an
    // upper limit.
    bool exact;
};

// GoogleTest finds this by argument lookup and prints the terrain's name; otherwise it would dump
// the struct's raw bytes, pointers included.
void PrintTo(const FieldTerrain& t, std::ostream* os) { *os << t.name; }

class PhysHeightFieldContact : public ::testing::TestWithParam<FieldTerrain> {};

TEST_P(PhysHeightFieldContact, NoTriangleNearerThanTheContact) {
    auto field = makeField(14, 14, 1.f, GetParam().height);
    Shape shape;
    shape.type = ShapeType::HeightField;
    shape.field = field;
    Vec3 origin{100, 5, -50};  // away from the world origin, as real levels are
    WorldShape w = makeWorldShape(shape, origin, {}, {1, 1, 1});
    // Gives the smallest distance from segment ab to the whole surface. Unless the segment crosses
    // a triangle, the closest pair includes either an end of the segment or an edge of the
    // triangle, so two end checks and three edge checks per triangle are enough.
    auto nearest = [&](Vec3 a, Vec3 b) {
        float best = INFINITY;
        for (int row = 0; row + 1 < field->rows; ++row)
            for (int col = 0; col + 1 < field->cols; ++col) {
                // Corners are in world space, and both triangles share the diagonal from (col,
                // row) to (col + 1, row + 1). Splitting along the other diagonal would describe a
                // different surface wherever the four corners are not in one plane.
                auto v = [&](int c, int r) { return origin + Vec3{float(c), field->at(c, r), float(r)}; };
                Vec3 tris[2][3] = {{v(col, row), v(col + 1, row), v(col + 1, row + 1)},
                                   {v(col, row), v(col + 1, row + 1), v(col, row + 1)}};
                for (auto& t : tris) {
                    best = std::min(best, (a - closestPointTriangle(a, t[0], t[1], t[2])).magnitude());
                    best = std::min(best, (b - closestPointTriangle(b, t[0], t[1], t[2])).magnitude());
                    for (int e = 0; e < 3; ++e) {
                        Vec3 p, q;
                        closestSegmentSegment(a, b, t[e], t[(e + 1) % 3], p, q);
                        best = std::min(best, (p - q).magnitude());
                    }
                }
            }
        return best;
    };
    Random rng(7);
    int checked = 0;
    for (int i = 0; i < 600; ++i) {
        // Capsules of every tilt with both ends above the surface, some resting close to it.
        Vec3 a{rng.range(1.f, 12.f), 0, rng.range(1.f, 12.f)};
        Vec3 dir = Vec3{rng.range(-1.f, 1.f), rng.range(-1.f, 1.f), rng.range(-1.f, 1.f)}.normalized();
        Vec3 b = a + dir * rng.range(0.f, 2.f);
        a.y = field->heightAt(a.x, a.z) + rng.range(0.05f, 1.5f);
        // b was built while a.y was still 0, so b.y holds only the rise or fall along the capsule.
        // Adding the finished a.y lifts it to its real height and keeps the tilt.
        b.y += a.y;
        // Fourteen samples one unit apart cover 0 to 13. The a end starts between 1 and 12 and
        // cannot leave that area, but b can, or it can dip into the ground.
        if (b.x < 0 || b.z < 0 || b.x > 13 || b.z > 13 || b.y < field->heightAt(b.x, b.z) + 0.05f) continue;
        // The move to world space comes last because heightAt above needs field-local coordinates.
        a += origin;
        b += origin;
        float r = rng.range(0.1f, 1.f);
        float expect = nearest(a, b);
        if (expect < 1e-3f) continue;  // the segment pierces the surface: depth rules apply instead
        Contact ct;
        bool hit = capsuleContact(a, b, r, w, 0.5f, ct);
        // A gap within the limit of 0.5 must be reported. The opposite is not asserted, because on
        // steep ground the contact may be nearer than the triangle distance and so be reported
        // although expect - r is larger.
        if (expect - r <= 0.5f) {
            ASSERT_TRUE(hit) << i << " expected gap " << expect - r;
        }
        if (!hit) continue;
        ++checked;
        if (GetParam().exact) {
            EXPECT_NEAR(ct.distance, expect - r, 2e-4f) << i;
        } else {
            EXPECT_LE(ct.distance, expect - r + 2e-4f) << i;
        }
    }
    // Out of 600 tries, many are dropped for leaving the field or having no contact; this keeps
    // the comparison from passing on too few.
    EXPECT_GT(checked, 150);
}

INSTANTIATE_TEST_SUITE_P(
    Terrains, PhysHeightFieldContact,
    ::testing::Values(
        FieldTerrain{"rolling",
                     [](float x, float z) { return 0.8f * std::sin(x * 0.5f) * std::cos(z * 0.4f) + 0.2f * x; }, true},
        FieldTerrain{"steep", [](float x, float z) { return 3 * std::sin(x * 0.9f) * std::cos(z * 0.7f) + 0.4f * x; },
                     false}),
    [](const auto& p) { return std::string(p.param.name); });

// Random scenes with every shape type, checked against testing every body directly.
struct RandomScene {
    PhysicsWorld world;
    // Removed ids stay in the list so that queries are asked about them too. It must stay in
    // ascending order, since bruteOverlap returns matches in this order and the test compares them
    // with a sorted result; appending works because later bodies get larger ids.
    std::vector<BodyId> ids;
    Random rng;

    RandomScene(float cellSize, uint64_t seed) : world(WorldConfig{cellSize}), rng(seed) {
        for (int i = 0; i < 400; ++i) ids.push_back(world.add(randomBody(i)));
    }
    // The index picks the shape and rng the rest, so the mix is the same for each seed. Among the
    // first 400, indices 3, 103, 203 and 303 become height fields, and 7, 107, 207 and 307 become
    // wide slabs.
    BodyDesc randomBody(int i) {
        BodyDesc d;
        d.position = {rng.range(-100.f, 100.f), rng.range(-5.f, 5.f), rng.range(-100.f, 100.f)};
        d.rotation = Quat::euler(rng.range(0.f, 360.f), rng.range(0.f, 360.f), rng.range(0.f, 360.f));
        d.scale = {rng.range(0.5f, 2.f), rng.range(0.5f, 2.f), rng.range(0.5f, 2.f)};
        d.isTrigger = rng.range(0, 5) == 0;
        d.layer = uint32_t(rng.range(0, 4));
        switch (i % 4) {
            case 0: d.shape = box({rng.range(0.2f, 4.f), rng.range(0.2f, 4.f), rng.range(0.2f, 4.f)}); break;
            case 1: d.shape = sphere(rng.range(0.1f, 2.f)); break;
            case 2: d.shape = capsule(rng.range(0.1f, 1.f), rng.range(0.5f, 5.f), rng.range(0, 3)); break;
            default:
                if (i % 100 == 3) {
                    d.shape.type = ShapeType::HeightField;
                    d.shape.field = makeField(30, 30, 2, bumpy);
                } else if (i % 100 == 7) {
                    d.shape = box({60, 2, 60});  // large-list body
                } else {
                    d.shape = sphere(rng.range(0.1f, 1.f));
                    d.shape.center = {rng.range(-1.f, 1.f), 0, 0};
                }
        }
        return d;
    }
    // Reads the description back from the world instead of keeping the one that was added, so the
    // brute-force side sees the moves and scales made by churn.
    WorldShape worldShape(BodyId id) const {
        const BodyDesc& d = world.desc(id);
        return makeWorldShape(d.shape, d.position, d.rotation, d.scale);
    }
    std::vector<BodyId> bruteOverlap(Vec3 c, float r, uint32_t mask, bool triggers) const {
        std::vector<BodyId> out;
        for (BodyId id : ids) {
            if (!world.valid(id) || !world.enabled(id)) continue;
            const BodyDesc& d = world.desc(id);
            // The shift brings the body's layer bit to the bottom: mask 0b0101 admits layers 0 and
            // 2 and rejects 1 and 3.
            if (!(mask >> d.layer & 1u) || (d.isTrigger && !triggers)) continue;
            Contact ct;
            if (capsuleContact(c, c, r, worldShape(id), 0, ct)) out.push_back(id);
        }
        return out;
    }
    // Returns the nearest distance, or INFINITY for a miss. Triggers are left out to match a
    // raycast called without its trigger argument.
    float bruteRay(Vec3 o, Vec3 dir, float maxT) const {
        float best = INFINITY;
        for (BodyId id : ids) {
            if (!world.valid(id) || !world.enabled(id) || world.desc(id).isTrigger) continue;
            float t;
            Vec3 n;
            if (rayShape(worldShape(id), o, dir, maxT, t, n)) best = std::min(best, t);
        }
        return best;
    }
    // Moves, removes and disables a share of the bodies so the grid has to keep up.
    void churn() {
        // The strides overlap on purpose of coverage: index 171 is moved, then removed, then
        // passed to setEnabled, which must ignore it. Moving keeps the height but replaces the
        // tilt with a plain yaw.
        for (size_t i = 0; i < ids.size(); i += 3)
            world.setPose(ids[i], world.position(ids[i]) + Vec3{rng.range(-9.f, 9.f), 0, rng.range(-9.f, 9.f)},
                          Quat::euler(0, rng.range(0.f, 360.f), 0));
        for (size_t i = 1; i < ids.size(); i += 17) world.remove(ids[i]);
        for (size_t i = 2; i < ids.size(); i += 13) world.setEnabled(ids[i], false);
        for (size_t i = 5; i < ids.size(); i += 29) world.setScale(ids[i], {3, 3, 3});
        // Indices 0 to 19 include 3 and 7, so the new bodies bring another height field and
        // another wide slab.
        for (int i = 0; i < 20; ++i) ids.push_back(world.add(randomBody(i)));
    }
};

class PhysRandomScene : public ::testing::TestWithParam<float> {};

TEST_P(PhysRandomScene, OverlapSphereTouchesSphereAndRaycastMatchBruteForce) {
    RandomScene scene(GetParam(), 1234);
    // The first round queries the scene as built, the second the one churn has altered, where
    // stale grid entries would show up as differences.
    for (int round = 0; round < 2; ++round) {
        std::vector<BodyId> got;
        for (int q = 0; q < 300; ++q) {
            Vec3 c{scene.rng.range(-110.f, 110.f), scene.rng.range(-8.f, 8.f), scene.rng.range(-110.f, 110.f)};
            // Every tenth query is large enough to take in a good part of the 200-unit scene; the
            // others stay local.
            float r = q % 10 == 0 ? scene.rng.range(20.f, 80.f) : scene.rng.range(0.f, 8.f);
            uint32_t mask = q % 4 == 0 ? 0b0101u : ~0u;
            bool triggers = q % 3 != 0;
            // overlapSphere appends, so leftovers from the last query would otherwise be counted
            // as hits.
            got.clear();
            scene.world.overlapSphere(c, r, got, mask, triggers);
            // Sorting removes any dependence on the order in which the world finds bodies, and
            // binary_search below needs it.
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, scene.bruteOverlap(c, r, mask, triggers)) << "round " << round << " query " << q;
            // Asked body by body (removed and disabled ones included), the same answer.
            for (BodyId id : scene.ids)
                ASSERT_EQ(scene.world.touchesSphere(id, c, r, mask, triggers),
                          std::binary_search(got.begin(), got.end(), id))
                    << "round " << round << " query " << q << " body " << id;

            Vec3 dir =
                Vec3{scene.rng.range(-1.f, 1.f), scene.rng.range(-0.3f, 0.3f), scene.rng.range(-1.f, 1.f)}.normalized();
            // Odd queries are unlimited and even ones are cut at 1 to 60, so both ways of ending a
            // ray are checked.
            float maxT = q % 2 ? INFINITY : scene.rng.range(1.f, 60.f);
            auto hit = scene.world.raycast(c, dir, maxT);
            // The world normalises the direction again; do the same so both see identical bits.
            float expect = scene.bruteRay(c, dir.normalized(), maxT);
            ASSERT_EQ(hit.has_value(), expect < INFINITY)
                << "round " << round << " ray " << q << " body " << (hit ? hit->body : 0) << " type "
                << (hit ? int(scene.world.desc(hit->body).shape.type) : -1);
            if (hit) {
                EXPECT_FLOAT_EQ(hit->distance, expect)
                    << "ray " << q << " type " << int(scene.world.desc(hit->body).shape.type);
            }
        }
        scene.churn();
    }
}

// The cell size may change only the speed, never the answer. Small cells spread a body over many
// of them, while large ones put many bodies in one.
INSTANTIATE_TEST_SUITE_P(CellSizes, PhysRandomScene, ::testing::Values(1.f, 4.f, 16.f));

// The 999 stands for an earlier result and must survive. The radii add up to 1.6, so the sphere at
// 1.5 touches and the one at 1.7 does not.
TEST(PhysOverlapSphere, AppendsWithoutClearing) {
    PhysicsWorld world;
    BodyId a = world.add(sphereDesc({0, 0, 0}, 1));
    std::vector<BodyId> out{999};
    world.overlapSphere({1.5f, 0, 0}, 0.6f, out);
    EXPECT_EQ(out, (std::vector<BodyId>{999, a}));
    world.overlapSphere({1.7f, 0, 0}, 0.6f, out);  // 0.1 apart: no touch
    EXPECT_EQ(out.size(), 2u);
}

// Calls with an id that names no body must change nothing and return default values. That covers
// 0, ids not handed out yet and removed ones, so the second remove of a must not lower the count
// again.
TEST(PhysWorld, UnknownIdsAreIgnored) {
    PhysicsWorld world;
    BodyId a = world.add(sphereDesc({1, 2, 3}, 1));
    EXPECT_NE(a, 0u);
    EXPECT_FALSE(world.valid(0));
    EXPECT_FALSE(world.valid(a + 1));
    world.remove(a + 1);
    world.setPose(0, {5, 5, 5}, {});
    world.setEnabled(42, false);
    EXPECT_EQ(world.position(42), Vec3{});
    EXPECT_EQ(world.moveCharacter(42, {1, 0, 0}, {}).position, Vec3{});
    EXPECT_EQ(world.bodyCount(), 1u);
    world.remove(a);
    world.remove(a);
    EXPECT_FALSE(world.valid(a));
    EXPECT_EQ(world.bodyCount(), 0u);
    BodyId b = world.add(sphereDesc({}, 1));
    EXPECT_NE(a, b) << "ids are not reused";
}

}  // namespace
}  // namespace eng::phys
