#include <gtest/gtest.h>

#include "engine/components/Animation.h"
#include "tests/support/TestWorld.h"

namespace eng {
namespace {

// A model child wakes after its parent's components; the clips its data lists must already
// answer a state look-up then, and its own awake must not add them twice.
TEST(AnimationComponentTest, DataClipsAnswerBeforeTheComponentWakes) {
    test::TestWorld tw;
    GameObject& model = tw.object("Model");
    model.setActive(false);
    auto& anim = model.addComponent<Animation>();
    anim.clips = {makeClip("Idle"), makeClip("Bite", 0.5f, AnimationClip::Wrap::Once)};
    anim.clip = anim.clips[0];

    ClipState* bite = anim.state("Bite");
    ASSERT_NE(bite, nullptr);
    bite->layer = 5;
    EXPECT_FALSE(anim.isPlaying());

    model.setActive(true);  // awake: the default clip plays, the raised layer stays
    EXPECT_TRUE(anim.isPlaying("Idle"));
    EXPECT_EQ(anim.state("Bite")->layer, 5);
}

}  // namespace
}  // namespace eng
