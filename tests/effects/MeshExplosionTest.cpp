/*
 * Checks that shattering a mesh gives every valid triangle its own three vertices, and that a
 * press on an object with ExplodeOnClick does this to the object's own mesh, moves the pieces and
 * finally removes the object.
 */
#include "effects/MeshExplosion.h"

#include <gtest/gtest.h>

#include "engine/components/Rendering.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(MeshExplosion, ShatterGivesEachTriangleItsOwnCornersAndDropsBadOnes) {
    eng::Mesh quad;
    quad.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    quad.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The third triangle names vertex 9 of a mesh with four, so it is dropped. Two triangles with
    // three corners each leave six vertices, and new vertex 4 comes from index entry 4, which is
    // source vertex 2.
    quad.triangles = {0, 1, 2, 0, 2, 3, 0, 2, 9};
    eng::Mesh pieces = MeshExplosion::shatter(quad);
    ASSERT_EQ(pieces.triangleCount(), 2);
    EXPECT_EQ(pieces.vertices.size(), 6u);
    EXPECT_EQ(pieces.uv[4], quad.uv[2]);
    EXPECT_EQ(pieces.triangles, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ExplodeOnClick, PressShattersTheOwnMeshFliesItOutAndRemovesTheObject) {
    eng::test::TestWorld tw;
    auto asset = std::make_shared<eng::Mesh>(eng::Mesh::makeBox({1, 1, 1}));
    eng::Ref<eng::GameObject> crate = &tw.object("Crate");
    crate->addComponent<eng::MeshFilter>().sharedMesh = asset;
    auto& boom = crate->addComponent<ExplodeOnClick>();
    boom.gravity = 0;
    tw.step();

    eng::ui::pointerDown(*crate);
    ASSERT_TRUE(boom.exploded);
    eng::MeshRef mesh = crate->getComponent<eng::MeshFilter>()->mesh();
    EXPECT_EQ(asset->vertices.size(), 24u) << "the shared asset stays whole";
    // A box has 12 triangles, so 12 x 3 = 36 corners replace the 24 shared ones.
    ASSERT_EQ(mesh->vertices.size(), 36u);
    const eng::Vec3 before = mesh->vertices[0];
    tw.step(30);
    // Each piece flies along its face's outward normal.
    const eng::Vec3 moved = mesh->vertices[0] - before;
    // 30 frames are half a second, and with gravity at 0 the distance is simply force x 0.5.
    EXPECT_NEAR(moved.magnitude(), boom.force * 0.5f, 0.05f);
    EXPECT_GT(eng::Vec3::dot(moved, mesh->normals[0]), 0.f);

    eng::ui::pointerDown(*crate);  // a second press does not start over
    tw.stepSeconds(1.6f);
    EXPECT_FALSE(crate) << "gone lifetime seconds after the press";
}

}  // namespace
}  // namespace prowl
