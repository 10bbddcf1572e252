// The small scene props: waves, bobbing, spinning, timed removal, icon mirroring,
// cursor lock and the minimap position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/DestroyObjectC.h"
#include "effects/Enabled.h"
#include "effects/LockMouseC.h"
#include "effects/MinimapPosition.h"
#include "effects/Rotate.h"
#include "effects/RotateObjectC.h"
#include "effects/ShiftUV.h"
#include "effects/UpDownObjectC.h"
#include "effects/Waves.h"
#include "engine/components/Rendering.h"
#include "engine/gui/Gui.h"
#include "engine/math/Mathf.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using eng::Vec2;
using eng::Vec3;

void expectVec(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

eng::MeshRef gridMesh() { return std::make_shared<eng::Mesh>(eng::Mesh::makeGrid(2, 2, 1.f)); }

// Three frames run after the commit, yet a fixed offset of 0.5 must show up as 0.5 and not 1.5, so
// the shift happens once. A random axis can only be checked for its range, 0 to 1.
TEST(ShiftUV, MovesTheObjectsOwnCopyOnceByTheOffsets) {
    struct Case {
        bool randomU, randomV;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.randomU << c.randomV);
        eng::test::TestWorld tw;
        eng::MeshRef asset = gridMesh();
        const std::vector<Vec2> before = asset->uv;

        // The fields are set between createInert and commit, so they are in place before ShiftUV
        // first acts.
        eng::GameObject& o = tw.world().createInert("Rock");
        auto& filter = o.addComponent<eng::MeshFilter>();
        filter.sharedMesh = asset;
        auto& shift = o.addComponent<ShiftUV>();
        shift.random_U = c.randomU;
        shift.random_V = c.randomV;
        shift.U_Offset = 0.5f;
        shift.V_Offset = 0;
        tw.world().commit(o);
        tw.step(3);

        EXPECT_EQ(asset->uv, before) << "the shared asset stays as it was";
        const std::vector<Vec2>& uv = filter.mesh()->uv;
        ASSERT_EQ(uv.size(), before.size());
        // The shift is measured on the first vertex, and the loop below then requires the same
        // shift on every other one. That keeps the texture undistorted even with random offsets.
        const Vec2 d = uv[0] - before[0];
        if (!c.randomU) {
            EXPECT_EQ(d.x, 0.5f);
        }
        if (!c.randomV) {
            EXPECT_EQ(d.y, 0.f);
        }
        EXPECT_TRUE(d.x >= 0 && d.x <= 1 && d.y >= 0 && d.y <= 1);
        for (size_t i = 0; i < uv.size(); ++i) {
            EXPECT_FLOAT_EQ(uv[i].x, before[i].x + d.x);
            EXPECT_FLOAT_EQ(uv[i].y, before[i].y + d.y);
        }
    }
}

// At time 0 the swell at the origin is sin(0) = 0 and the noise has not drifted, so the height is
// the noise at (0, 0) times the power of 0.3.
TEST(Waves, OriginVertexAtTimeZeroRisesByTheNoiseAlone) {
    eng::test::TestWorld tw;
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->triangles = {0, 2, 1};
    eng::GameObject& o = tw.object("Sea");
    o.addComponent<eng::MeshFilter>().sharedMesh = mesh;
    Waves& waves = o.addComponent<Waves>();

    waves.update();  // before any frame: game time 0
    ASSERT_NE(waves.mesh, mesh) << "works on its own copy";
    // The update only leaves work waiting on the mesh. settle carries it out, and reading vertices
    // without it would show the rest shape.
    waves.mesh->settle();
    expectVec(waves.mesh->vertices[0], {0, eng::mathf::perlinNoise(0, 0) * 0.3f, 0}, 1e-6f);
    EXPECT_EQ(mesh->vertices[0], Vec3(0, 0, 0));
    EXPECT_EQ(waves.mesh->normals.size(), 3u);
}

// If a frame built on the previous one, 120 frames of noise would add up and pass the 0.3 limit.
// height holds whole rest positions, not only heights, which is why x and z can be compared as
// well.
TEST(Waves, EachFrameStartsFromTheRestShape) {
    eng::test::TestWorld tw;
    eng::GameObject& o = tw.object("Sea");
    o.addComponent<eng::MeshFilter>().sharedMesh = gridMesh();
    Waves& waves = o.addComponent<Waves>();
    waves.scale = 0;  // only the noise, which stays within 0..power of the rest height
    tw.step(120);
    waves.mesh->settle();
    ASSERT_EQ(waves.height.size(), waves.mesh->vertices.size());
    for (size_t i = 0; i < waves.height.size(); ++i) {
        const Vec3 rest = waves.height[i], now = waves.mesh->vertices[i];
        EXPECT_EQ(rest.y, 0.f) << "rest heights are never changed";
        EXPECT_EQ(now.x, rest.x);
        EXPECT_EQ(now.z, rest.z);
        EXPECT_GE(now.y, 0.f);
        EXPECT_LE(now.y, 0.3f);
    }
}

TEST(UpDownObjectC, TravelsOneLegThenComesBack) {
    eng::test::TestWorld tw;
    eng::GameObject& o = tw.object("Buoy");
    o.addComponent<UpDownObjectC>();
    std::vector<float> ys;
    for (int i = 0; i < 150; ++i) {
        tw.step();
        ys.push_back(o.transform().position().y);
    }
    const auto peak = std::max_element(ys.begin(), ys.end());
    // 3 x 5 / 60 = 0.25 units, the distance covered in three frames at 5 units per second.
    const float slack = 3 * 5 * tw.dt();  // a frame or two of summed frame times
    EXPECT_NEAR(*peak, 5.f, slack) << "about moveY x duration one way";
    // The search begins at the peak, because the start of the first leg is also near 0 and would
    // pass for the return.
    EXPECT_NEAR(*std::min_element(peak, ys.end()), 0.f, slack) << "and back to the start";
}

TEST(UpDownObjectC, ZeroDurationReversesEveryFrameAlongItsOwnAxes) {
    eng::test::TestWorld tw;
    eng::GameObject& o = tw.object("Buoy");
    o.transform().setEulerAngles({0, 90, 0});  // own forward is world +x
    auto& bob = o.addComponent<UpDownObjectC>();
    bob.moveY = 0;
    bob.moveZ = 6;
    bob.duration = 0;
    // At 60 frames a second a leg is 6 / 60 = 0.1 units, so x is 0.1 after odd frames and 0 after
    // even ones. With no duration to wait out, wait must stay at 0 instead of drifting.
    const float leg = 6 * tw.dt();
    for (int frame = 1; frame <= 4; ++frame) {
        tw.step();
        expectVec(o.transform().position(), {frame % 2 ? leg : 0.f, 0, 0});
        EXPECT_EQ(bob.wait, 0.f);
    }
}

TEST(Rotate, TurnsOnlyAboutYAndRotateObjectCTurnsAboutAllThree) {
    eng::test::TestWorld tw;
    eng::GameObject& idle = tw.object("Idle");
    idle.addComponent<Rotate>();  // Z rate 140 by default, which never turns anything
    eng::GameObject& spin = tw.object("Spin");
    auto& r = spin.addComponent<Rotate>();
    // This rate must have no effect: a turn about X would tilt the up vector, which is checked
    // below. After 60 frames, one second, the Y rate of 90 has turned forward into right.
    r.angleXPerSecond = 30;
    r.angleYPerSecond = 90;
    eng::GameObject& fan = tw.object("Fan");
    fan.addComponent<RotateObjectC>();

    tw.step(60);
    expectVec(idle.transform().forward(), Vec3::forward());
    expectVec(spin.transform().forward(), Vec3::right(), 1e-3f);
    expectVec(spin.transform().up(), Vec3::up(), 1e-3f);
    EXPECT_NEAR(fan.transform().eulerAngles().y, 5.f, 1e-2f);
}

// The two checks, at 1.45 s and 1.55 s, enclose the 1.5 s limit with three frames to spare on each
// side. The object is held through a Ref, which tests false once its target is destroyed.
TEST(DestroyObjectC, RemovesItsObjectOneAndAHalfSecondsAfterStart) {
    eng::test::TestWorld tw;
    eng::Ref<eng::GameObject> spark = &tw.object("Spark");
    spark->addComponent<DestroyObjectC>();
    tw.stepSeconds(1.45f);
    EXPECT_TRUE(spark);
    tw.stepSeconds(0.1f);
    EXPECT_FALSE(spark);
}

// The result is (view - 0.5) x size for x and y, with z always 0. For view (0.25, 1.5) and size
// 100 x 100 that is (-25, 100): points outside the view are not clamped to the edge.
TEST(MinimapPosition, MeasuresFromTheRectanglesCentre) {
    struct Case {
        Vec3 view;
        Vec2 size;
        Vec3 want;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 7}, {300, 200}, {0, 0, 0}},      {{0.5f, 0.5f, 0}, {13, 0}, {0, 0, 0}},
        {{1, 1, 0}, {300, 200}, {150, 100, 0}},        {{0, 0, 0}, {300, 200}, {-150, -100, 0}},
        {{0.25f, 1.5f, 0}, {100, 100}, {-25, 100, 0}},
    };
    for (const Case& c : cases) expectVec(MinimapPosition::Calculate(c.view, c.size), c.want);

    eng::test::TestWorld tw;
    auto& rect = tw.object("Map").addComponent<eng::UIRect>();
    rect.size = {300, 200};
    expectVec(MinimapPosition::Calculate({1, 1, 0}, rect), {150, 100, 0});
}

TEST(Enabled, MirrorsSameNamedIconsAndLeavesTheImageAloneOtherwise) {
    eng::test::TestWorld tw;
    eng::GameObject& ui = tw.object("Den");
    auto& image = ui.addComponent<eng::Image>();
    ui.addComponent<Enabled>();
    eng::GameObject& other = tw.object("Lake");
    other.setTag("Icon");
    other.setActive(false);  // another name: ignored

    // The image is checked in both states, since a component that merely forced one of them would
    // pass a single check.
    image.setEnabled(false);
    tw.step();
    EXPECT_FALSE(image.enabled()) << "no icon of this name keeps the state";
    image.setEnabled(true);
    tw.step();
    EXPECT_TRUE(image.enabled());

    // The icon shares its name with the object that carries the image, so the tag is what makes it
    // an icon. It must be found while inactive too, or the image could never be switched off.
    eng::GameObject& icon = tw.object("Den");
    icon.setTag("Icon");
    icon.setActive(false);
    tw.step();
    EXPECT_FALSE(image.enabled());
    icon.setActive(true);
    tw.step();
    EXPECT_TRUE(image.enabled());
}

TEST(LockMouseC, LocksTheCursorWhenItStarts) {
    eng::test::TestWorld tw;
    // The lock state is reached through free functions and is not part of the test world, so it is
    // set to a known value first and released again at the end for the tests that follow.
    eng::cursor::setLockState(eng::CursorLock::None);
    tw.object("Level").addComponent<LockMouseC>();
    tw.step();
    EXPECT_EQ(eng::cursor::lockState(), eng::CursorLock::Locked);
    eng::cursor::setLockState(eng::CursorLock::None);
}

}  // namespace
}  // namespace prowl
