// The meshes the world is drawn with: closed where they should be, wound so that back-face
// culling keeps exactly the faces the camera sees, coarse only where the outline stays put.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/desktop/ShapeMeshes.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Mesh.h"

namespace {

using desk::MeshData;

eng::Vec3 faceCross(const MeshData& g, size_t k) {
    const eng::Vec3 a = g.v[g.i[k]].p, b = g.v[g.i[k + 1]].p, c = g.v[g.i[k + 2]].p;
    return eng::Vec3::cross(b - a, c - a);
}

std::vector<eng::Vec3> positions(const MeshData& g) {
    std::vector<eng::Vec3> p;
    for (const desk::MeshVertex& v : g.v) p.push_back(v.p);
    return p;
}

TEST(ShapeMeshes, EveryShapeAtEveryLevelIsClosedAndWoundOutwards) {
    struct Case {
        std::string name;
        MeshData mesh;
    };
    std::vector<Case> cases{{"box", desk::boxMesh()}};
    for (int l = 0; l < desk::kLevels; ++l) {
        const std::string at = " level " + std::to_string(l);
        cases.push_back({"sphere" + at, desk::capsuleMesh(0, desk::kSphereSegments[l], desk::kSphereRings[l])});
        cases.push_back({"capsule" + at, desk::capsuleMesh(2.5f, desk::kSphereSegments[l], desk::kSphereRings[l])});
        cases.push_back({"cylinder" + at, desk::cylinderMesh(desk::kCircleSegments[l])});
    }
    for (const Case& c : cases) {
        ASSERT_FALSE(c.mesh.i.empty()) << c.name;
        EXPECT_TRUE(desk::isClosed(positions(c.mesh), c.mesh.i)) << c.name;
        for (size_t k = 0; k < c.mesh.i.size(); k += 3) {
            // Convex around the origin: out is away from it. No triangle without area.
            const eng::Vec3 n = faceCross(c.mesh, k);
            const eng::Vec3 mid =
                (c.mesh.v[c.mesh.i[k]].p + c.mesh.v[c.mesh.i[k + 1]].p + c.mesh.v[c.mesh.i[k + 2]].p) / 3;
            ASSERT_GT(n.magnitude(), 1e-7f) << c.name << " triangle " << k / 3;
            ASSERT_GT(eng::Vec3::dot(n, mid), 0) << c.name << " triangle " << k / 3;
            ASSERT_GT(eng::Vec3::dot(c.mesh.v[c.mesh.i[k]].n, n), 0) << c.name << " normal of triangle " << k / 3;
        }
    }
    // Coarser levels are lighter.
    EXPECT_LT(desk::capsuleMesh(0, desk::kSphereSegments[3], desk::kSphereRings[3]).i.size() * 10,
              desk::capsuleMesh(0, desk::kSphereSegments[0], desk::kSphereRings[0]).i.size());
}

TEST(ShapeMeshes, GroundAndShadowsFaceUpAndAreOneSided) {
    const std::vector<float> heights{0, 1, 2, 0, 3, 1, 0, 0, 5};
    const MeshData surfaces[] = {desk::discMesh(8), desk::heightFieldMesh(3, 3, 2, heights, {0.3f, 0.5f, 0.2f, 1})};
    for (const MeshData& g : surfaces) {
        ASSERT_FALSE(g.i.empty());
        EXPECT_FALSE(desk::isClosed(positions(g), g.i));
        for (size_t k = 0; k < g.i.size(); k += 3) ASSERT_GT(faceCross(g, k).y, 0) << "triangle " << k / 3;
    }
    // Fields that cannot be built draw nothing.
    EXPECT_TRUE(desk::heightFieldMesh(1, 3, 2, heights, {}).i.empty());
    EXPECT_TRUE(desk::heightFieldMesh(3, 4, 2, heights, {}).i.empty());
    EXPECT_TRUE(desk::heightFieldMesh(3, 3, 0, heights, {}).i.empty());
    EXPECT_TRUE(desk::heightFieldMesh(3, 3, NAN, heights, {}).i.empty());
}

// What GL culls: with the engine's camera matrices, a face turned towards the eye comes out
// clockwise on screen (y up), so GL_CW is the front face for every mesh here.
TEST(ShapeMeshes, FacesTowardTheEyeAreClockwiseOnScreen) {
    const MeshData box = desk::boxMesh();
    const eng::Vec3 eyes[] = {{0.3f, 2, -4}, {5, -1, 1}, {-2, 3, 3}};
    for (const eng::Vec3& eye : eyes) {
        const eng::Mat4 vp = eng::Mat4::perspective(60, 16.f / 9.f, 0.3f, 100) *
                             eng::Mat4::view(eye, eng::Quat::lookRotation(eng::Vec3{} - eye));
        int front = 0;
        for (size_t k = 0; k < box.i.size(); k += 3) {
            eng::Vec3 s[3], mid{};
            for (int j = 0; j < 3; ++j) {
                s[j] = vp.transformPoint(box.v[box.i[k + j]].p);
                mid = mid + box.v[box.i[k + j]].p / 3;
            }
            const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            const bool facing = eng::Vec3::dot(faceCross(box, k), eye - mid) > 0;
            EXPECT_EQ(area < 0, facing) << "triangle " << k / 3;
            front += facing;
        }
        EXPECT_GE(front, 2);
    }
}

TEST(ShapeMeshes, EngineMeshesCloseByPositionAndOpenOnesShowBothSides) {
    auto closed = [](const eng::Mesh& m) {
        return desk::isClosed(m.vertices, std::vector<uint32_t>(m.triangles.begin(), m.triangles.end()));
    };
    const eng::Mesh box = eng::Mesh::makeBox({2, 1, 3});  // four corners per face
    eng::Mesh holed = box;
    holed.triangles.resize(holed.triangles.size() - 6);
    eng::Mesh flipped = box;
    std::swap(flipped.triangles[1], flipped.triangles[2]);
    std::swap(flipped.triangles[4], flipped.triangles[5]);
    eng::Mesh bad = box;
    bad.triangles[0] = 999;
    const struct {
        const char* name;
        const eng::Mesh& mesh;
        bool closed;
    } cases[] = {
        {"box", box, true},
        {"box without a face", holed, false},
        {"box with a face turned in", flipped, false},
        {"index out of range", bad, false},
        {"water grid", eng::Mesh::makeGrid(4, 4, 1), false},
    };
    for (const auto& c : cases) EXPECT_EQ(closed(c.mesh), c.closed) << c.name;
}

TEST(ShapeMeshes, LevelsFollowTheOutlineOnScreen) {
    const struct {
        float radiusPx;
        int sphere, circle;
    } cases[] = {
        {300, 0, 0}, {12, 0, 0}, {10, 1, 1}, {4.5f, 2, 2}, {2, 2, 2}, {1, 3, 3}, {0, 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desk::levelForRadius(c.radiusPx, desk::kSphereSegments), c.sphere) << c.radiusPx;
        EXPECT_EQ(desk::levelForRadius(c.radiusPx, desk::kCircleSegments), c.circle) << c.radiusPx;
    }
}

// Fog is left out of a part only when no point of it reaches the fog: the bound must be the
// true farthest corner (never nearer), also turned, mirrored, off-centre and sheared.
TEST(ShapeMeshes, FarthestCornerIsTheFarthestOfTheEight) {
    const eng::Vec3 eye{0, 5, -85};
    const struct {
        eng::Mat4 model;
        eng::Vec3 centre, half;
    } cases[] = {
        {eng::Mat4::trs({0, -0.5f, 0}, eng::Quat::identity(), {240, 1, 240}), {}, {0.5f, 0.5f, 0.5f}},
        {eng::Mat4::trs({30, 2, 60}, eng::Quat::euler(20, 75, -10), {3, 0.5f, 9}), {0, 0.2f, 0}, {0.5f, 1.1f, 0.5f}},
        {eng::Mat4::trs({-7, 1, -80}, eng::Quat::euler(0, 200, 0), {-2, 1, 4}), {0.3f, 0, -0.1f}, {0.5f, 0.5f, 0.5f}},
        // A long part turned 45 degrees inside a body scaled 10 times along x.
        {eng::Mat4::trs({0, 0, -83}, eng::Quat::identity(), {10, 1, 1}) *
             eng::Mat4::trs({}, eng::Quat::euler(0, 45, 0), {0.2f, 0.2f, 4}),
         {},
         {0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        float truth = 0;
        for (int k = 0; k < 8; ++k) {
            const eng::Vec3 corner{c.centre.x + (k & 1 ? c.half.x : -c.half.x),
                                   c.centre.y + (k & 2 ? c.half.y : -c.half.y),
                                   c.centre.z + (k & 4 ? c.half.z : -c.half.z)};
            truth = std::max(truth, eng::Vec3::distance(c.model.transformPoint(corner), eye));
        }
        EXPECT_NEAR(desk::farthestCorner(c.model, c.centre, c.half, eye), truth, 1e-3f * truth);
    }
    // The ground seen from its south end reaches 237 m, though its centre and bounding
    // sphere (85 + 240 m) lie past the fog's start at 300 m.
    EXPECT_LT(desk::farthestCorner(cases[0].model, cases[0].centre, cases[0].half, eye), 240.f);
}

}  // namespace
