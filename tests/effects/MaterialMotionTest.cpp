/*
 * Checks how MaterialMotion turns its layers into values on a renderer's materials. Layers that
 * target the same thing in the same way form one group in mMapping, and a group yields one value:
 * the mean for colours, the sum for numbers and texture vectors. The value tests add layers
 * through Rig and evaluate them at a chosen game time with applyAt, which groups, validates the
 * material slots and then applies, in that order. The lifetime tests step the world instead, so
 * that starting, stopping, removal and the delayed write to the material take part.
 */
#include "effects/MaterialMotion.h"

#include <gtest/gtest.h>

#include "engine/components/Rendering.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using eng::AnimationCurve;
using eng::Color;
using eng::Vec2;

// An object with a renderer of `materials` slots (each a fresh material) and a motion.
struct Rig {
    // Must stay the first member: members are initialised in declaration order, and the references
    // below are all obtained from this world.
    eng::test::TestWorld tw;
    eng::GameObject& obj = tw.object("Water");
    eng::Renderer& renderer = obj.addComponent<eng::Renderer>();
    MaterialMotion& motion = obj.addComponent<MaterialMotion>();

    explicit Rig(int materials = 1) {
        for (int i = 0; i < materials; ++i) renderer.sharedMaterials.push_back(eng::makeMaterial());
    }
    eng::Material& mat(size_t i = 0) { return *renderer.sharedMaterials[i]; }
    // Whatever a test does not set keeps MotionLayer's default. Finish with the returned reference
    // before adding another layer, because growing mLayers may move its elements.
    MotionLayer& layer(MotionPropertyType kind, std::string prop, TextureMotionType tex = TextureMotionType::scroll) {
        motion.AddLayer();
        MotionLayer& l = motion.mLayers.back();
        l.mMotionProperty = kind;
        l.mShaderProperty = std::move(prop);
        l.mTextureMotionType = tex;
        return l;
    }
    // Groups as the component would see them at start, applied at game time t.
    void applyAt(double t) {
        motion.UpdateMapping();
        // A failed ASSERT returns from applyAt only, so the calling test goes on and its later
        // checks may fail as well.
        ASSERT_TRUE(motion.ValidateMaterialIndices());
        // The clock is set directly and no frame runs, so the result depends on t alone and not on
        // summed frame times.
        tw.world().time().time = t;
        motion.UpdateMaterials();
    }
};

void expectVec2(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}

TEST(MaterialMotion, ColourLayersOfOneGroupGiveTheirMean) {
    Rig rig;
    // Each gradient has a single key and is constant, so the time does not matter. The mean covers
    // alpha too: (1, 0, 0, 1) and (0, 0, 1, 0) give (0.5, 0, 0.5, 0.5).
    rig.layer(MotionPropertyType::Color, "_Tint").mGradient = eng::Gradient({{Color(1, 0, 0), 0}}, {{1, 0}});
    rig.layer(MotionPropertyType::Color, "_Tint").mGradient = eng::Gradient({{Color(0, 0, 1), 0}}, {{0, 0}});
    rig.applyAt(0.3);
    ASSERT_EQ(rig.motion.mMapping.size(), 1u);
    EXPECT_EQ(rig.mat().getColor("_Tint"), Color(0.5f, 0, 0.5f, 0.5f));
}

TEST(MaterialMotion, FloatAndRangeLayersAreSummed) {
    for (MotionPropertyType kind : {MotionPropertyType::Float, MotionPropertyType::Range}) {
        Rig rig;
        rig.layer(kind, "_Glow");
        rig.layer(kind, "_Glow").mSpeed = 2;
        rig.applyAt(0.25);  // default ramps: 0.25 + 0.5
        EXPECT_NEAR(rig.mat().getFloat("_Glow"), 0.75f, 1e-4f) << static_cast<int>(kind);
    }
}

TEST(MaterialMotion, ScrollOffsetRampsEachSecondAndWrapsKeepingSign) {
    struct Case {
        const char* what;
        int layers;
        AnimationCurve curve;
        double t;
        Vec2 offset;
    };
    // At 3.1 the ramp leads to 0.1, and two layers at 0.75 sum to 1.5, which wraps to 0.5. The
    // wrap applies to the sum of the group, not to each layer.
    const AnimationCurve ramp = MotionLayer::defaultCurve();
    // Reading it at t = 2 is past the last key, so the value holds at -1.25. The wrap removes the
    // whole part towards zero and leaves -0.25, where a floor-based wrap would give 0.75.
    const AnimationCurve down = AnimationCurve::linear(0, 0, 1, -1.25f);  // clamps at -1.25
    const Case cases[] = {
        {"rising", 1, ramp, 0.4, {0.4f, 0.4f}},
        {"next second starts again", 1, ramp, 3.1, {0.1f, 0.1f}},
        {"sum past one wraps", 2, ramp, 0.75, {0.5f, 0.5f}},
        {"negative keeps its sign", 1, down, 2.0, {-0.25f, -0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (int i = 0; i < c.layers; ++i) {
            MotionLayer& l = rig.layer(MotionPropertyType::TexEnv, "_MainTex");
            l.mAnimCurveX = l.mAnimCurveY = c.curve;
        }
        rig.applyAt(c.t);
        expectVec2(rig.mat().getTextureOffset("_MainTex"), c.offset);
        expectVec2(rig.mat().getTextureScale("_MainTex"), {1, 1});  // untouched
    }
}

TEST(MaterialMotion, ScaleIsSummedButNeverWrapped) {
    Rig rig;
    rig.layer(MotionPropertyType::TexEnv, "_MainTex", TextureMotionType::scale);
    rig.applyAt(2.5);
    expectVec2(rig.mat().getTextureScale("_MainTex"), {0.5f, 0.5f});

    // The second layer joins the first one's group: 0.5 + 0.5 = 1. A wrapped sum would be 0 here,
    // so this value tells the two rules apart. The offset stays at zero because a scale group
    // writes only the scale.
    rig.layer(MotionPropertyType::TexEnv, "_MainTex", TextureMotionType::scale);
    rig.applyAt(2.5);
    expectVec2(rig.mat().getTextureScale("_MainTex"), {1, 1});
    expectVec2(rig.mat().getTextureOffset("_MainTex"), {0, 0});
}

// Layers share a group only if kind, property name, material and texture motion type all agree.
// Groups are ordered by their first layer, so the six layers below give five groups, with the last
// layer landing in group 0.
TEST(MaterialMotion, GroupsSplitOnAnyDifferenceAndLaterGroupsWriteLast) {
    Rig rig(2);
    auto constant = [](float v) { return AnimationCurve::constant(0, 1, v); };
    MotionLayer& scroll = rig.layer(MotionPropertyType::TexEnv, "_MainTex", TextureMotionType::scroll);
    scroll.mAnimCurveX = scroll.mAnimCurveY = constant(0.2f);
    MotionLayer& flip = rig.layer(MotionPropertyType::TexEnv, "_MainTex", TextureMotionType::flipbook);
    flip.mAnimCurveX = flip.mAnimCurveY = constant(0.7f);
    rig.layer(MotionPropertyType::Float, "_MainTex");                              // other kind
    rig.layer(MotionPropertyType::Float, "_maintex");                              // names compare exactly
    rig.layer(MotionPropertyType::Float, "_MainTex").mMaterialID = 1;              // other material
    rig.layer(MotionPropertyType::TexEnv, "_MainTex", TextureMotionType::scroll);  // joins the first

    rig.applyAt(0.5);
    ASSERT_EQ(rig.motion.mMapping.size(), 5u);
    EXPECT_EQ(rig.motion.mMapping[0].size(), 2u);
    EXPECT_EQ(rig.motion.mMapping[1].front().mTextureMotionType, TextureMotionType::flipbook);
    // Both texture groups write the one slot; the flipbook group comes later.
    expectVec2(rig.mat(0).getTextureOffset("_MainTex"), {0.7f, 0.7f});
    EXPECT_TRUE(rig.mat(1).hasProperty("_MainTex"));
}

// With two materials the valid indices are 0 and 1, so 7 becomes 1 and -3 becomes 0.
TEST(MaterialMotion, MaterialIndicesAreClampedIntoTheRenderersList) {
    Rig rig(2);
    rig.layer(MotionPropertyType::Float, "_High").mMaterialID = 7;
    rig.layer(MotionPropertyType::Float, "_Low").mMaterialID = -3;
    rig.applyAt(0.5);
    EXPECT_EQ(rig.motion.mMaterialCount, 2);
    EXPECT_TRUE(rig.mat(1).hasProperty("_High"));
    EXPECT_TRUE(rig.mat(0).hasProperty("_Low"));

    // A layer added after validation is kept in range when applied, too.
    rig.layer(MotionPropertyType::Float, "_Late").mMaterialID = 9;
    // The groups are rebuilt but ValidateMaterialIndices is deliberately left out, so index 9 has
    // to be brought down to 1 while applying.
    rig.motion.UpdateMapping();
    rig.motion.UpdateMaterials();
    EXPECT_TRUE(rig.mat(1).hasProperty("_Late"));
}

TEST(MaterialMotion, MotionWaitsForMaterialsAndSkipsEmptySlots) {
    Rig rig(0);
    rig.layer(MotionPropertyType::Float, "_Glow");
    rig.layer(MotionPropertyType::Float, "_Other").mMaterialID = 1;
    rig.tw.step(3);
    EXPECT_FALSE(rig.motion.ValidateMaterialIndices());
    EXPECT_EQ(rig.motion.mMaterialCount, 0);

    // Materials appear: the changed count brings a new validation and motion resumes.
    rig.renderer.sharedMaterials = {eng::makeMaterial(), nullptr};
    rig.tw.step();
    EXPECT_EQ(rig.motion.mMaterialCount, 2);
    EXPECT_TRUE(rig.mat(0).hasProperty("_Glow"));
}

TEST(MaterialMotion, RunsEveryFrameFromStartAndWritesWhenRead) {
    Rig rig;
    rig.layer(MotionPropertyType::Float, "_Glow");
    rig.tw.step(15);  // t = 0.25 s
    // Looks at the raw container on purpose: getFloat is a read that brings the waiting value in,
    // so this check has to come before it.
    EXPECT_TRUE(rig.mat().floats.empty()) << "frames nobody looks at write nothing";
    EXPECT_NEAR(rig.mat().getFloat("_Glow"), 0.25f, 1e-3f);
    // Stopped: a later read shows the last frame that ran.
    rig.obj.setActive(false);
    rig.tw.step(20);
    EXPECT_NEAR(rig.mat().getFloat("_Glow"), 0.25f, 1e-3f);
    // Removed: the last frame's value stays on the shared material.
    rig.obj.setActive(true);
    rig.tw.step(5);
    // Keeps a reference of its own, because rig.renderer goes away with its object and must not be
    // touched after the destroy.
    eng::MaterialRef shared = rig.renderer.sharedMaterials[0];
    eng::destroy(&rig.obj);
    rig.tw.step();  // t = 41/60 s, then removed
    // 15 + 20 + 5 + 1 = 41 frames. The 20 stopped frames count as well: the value follows game
    // time and does not resume from where the motion was halted.
    EXPECT_NEAR(shared->getFloat("_Glow"), 41 / 60.f, 1e-3f);
}

TEST(MaterialMotion, SecondComponentOnAnObjectRemovesItselfWithAWarning) {
    Rig rig;
    rig.layer(MotionPropertyType::Float, "_Glow");
    MaterialMotion& second = rig.obj.addComponent<MaterialMotion>();
    second.AddLayer();
    second.mLayers.back().mMotionProperty = MotionPropertyType::Float;
    second.mLayers.back().mShaderProperty = "_Glow";
    // Speed 0 would hold _Glow at the start of the ramp, so if this component also wrote, the
    // final 0.25 would be disturbed.
    second.mLayers.back().mSpeed = 0;

    rig.tw.step(15);
    // The whole log is compared, so the warning must appear exactly once over the 15 frames.
    EXPECT_EQ(rig.tw.log().texts(),
              std::vector<std::string>{"MaterialMotion script already added to gameobject: Water"});
    std::vector<MaterialMotion*> left;
    rig.obj.getComponents(left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], &rig.motion);
    EXPECT_NEAR(rig.mat().getFloat("_Glow"), 0.25f, 1e-3f) << "only the first one animates";
}

TEST(MaterialMotion, LayerEditsKeepTheGroupsInStep) {
    Rig rig;
    rig.layer(MotionPropertyType::Float, "_A");
    rig.layer(MotionPropertyType::Float, "_B");
    rig.layer(MotionPropertyType::Float, "_A");
    rig.motion.UpdateMapping();
    EXPECT_EQ(rig.motion.mMapping.size(), 2u);

    MotionLayer copy = rig.motion.mLayers[1];
    // Layers are matched by identity, not by value. The indices 3 (one past the end) and -1 are
    // ignored too, so all three layers remain.
    rig.motion.RemoveLayer(copy);  // equal, but not one of ours
    rig.motion.RemoveLayer(3);
    rig.motion.RemoveLayer(-1);
    EXPECT_EQ(rig.motion.mLayers.size(), 3u);

    // The argument refers to the very element being erased. RemoveLayer regroups by itself:
    // without _B the two _A layers form one group, and dropping one of them still leaves that
    // group.
    rig.motion.RemoveLayer(rig.motion.mLayers[1]);
    EXPECT_EQ(rig.motion.mMapping.size(), 1u);
    rig.motion.RemoveLayer(0);
    EXPECT_EQ(rig.motion.mMapping.size(), 1u);
    EXPECT_EQ(rig.motion.mLayers.size(), 1u);

    // Reset does not leave the list empty: one fresh layer remains, with a group to match.
    rig.motion.Reset();
    ASSERT_EQ(rig.motion.mLayers.size(), 1u);
    EXPECT_EQ(rig.motion.mLayers[0].mShaderProperty, "");
    EXPECT_EQ(rig.motion.mMapping.size(), 1u);
}

// The argument is taken by reference and changed in place, and the same result is returned, so
// both v and out are checked.
TEST(MaterialMotion, WrapVector2KeepsTheDividendsSign) {
    Vec2 v{-1.25f, 2.5f};
    Vec2 out = MaterialMotion::WrapVector2(v);
    expectVec2(v, {-0.25f, 0.5f});
    expectVec2(out, v);
}

}  // namespace
}  // namespace prowl
