// Keyboard, mouse and controller reach the game's input layers as the game reads them.

#include <gtest/gtest.h>

#include "app/desktop/InputMapper.h"

namespace {

using desk::Key;
using desk::PadAxis;
using desk::PadButton;
using desk::PointerButton;

desk::KeyEvent key(Key k, bool down, bool repeat = false) {
    desk::KeyEvent e;
    e.key = k;
    e.down = down;
    e.repeat = repeat;
    return e;
}

class Mapper : public ::testing::Test {
protected:
    eng::InputSource touch{true};
    eng::InputSource keys{false};
    desk::InputMapper m{touch, keys};
    int64_t frame = 100;
    // The world's frame starts: edges fed before it belong to it.
    void nextFrame(float dt = 1 / 60.f) {
        m.applyFrame(dt);
        eng::InputSource::setFrame(++frame);
    }
    void SetUp() override { eng::InputSource::setFrame(frame); }
    void TearDown() override { eng::InputSource::setFrame(0); }
};

TEST_F(Mapper, MovementKeysDriveBothLayersAndTheAxisButtons) {
    m.key(key(Key::W, true));
    m.key(key(Key::Left, true));
    nextFrame();
    for (eng::InputSource* s : {&touch, &keys}) {
        EXPECT_FLOAT_EQ(s->axis("Vertical"), 1);
        EXPECT_FLOAT_EQ(s->axis("Horizontal"), -1);
    }
    // The touch layer's axes double as buttons (the double-tap dodge reads their edges).
    EXPECT_TRUE(touch.buttonDown("Vertical"));
    m.key(key(Key::A, true));  // both left keys: still -1, not -2
    m.key(key(Key::D, true));  // and right cancels to 0
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Horizontal"), 0);
    EXPECT_TRUE(touch.buttonUp("Horizontal"));
}

TEST_F(Mapper, AButtonHeldByTwoDevicesGoesUpWithTheLast) {
    m.key(key(Key::J, true));
    m.worldPointer(PointerButton::Left, true);
    nextFrame();
    EXPECT_TRUE(touch.buttonDown("Fire3"));
    EXPECT_TRUE(keys.button("Strike"));
    m.key(key(Key::J, true, /*repeat*/ true));
    m.key(key(Key::J, false));
    nextFrame();
    EXPECT_TRUE(touch.button("Fire3"));
    EXPECT_FALSE(touch.buttonUp("Fire3"));
    m.worldPointer(PointerButton::Left, false);
    nextFrame();
    EXPECT_TRUE(touch.buttonUp("Fire3"));
    EXPECT_FALSE(keys.button("Strike"));
}

TEST_F(Mapper, KeyTableReachesTheNamesTheGameReads) {
    const std::tuple<Key, eng::InputSource*, const char*> cases[] = {
        {Key::Space, &touch, "Jump"}, {Key::LeftShift, &touch, "LeftShift"},
        {Key::R, &touch, "Run"},      {Key::K, &touch, "Fire1"},
        {Key::L, &touch, "Fire2"},    {Key::P, &keys, "p"},
        {Key::Q, &keys, "StrifeL"},   {Key::Space, &keys, "Jump1"},
    };
    for (auto [k, src, name] : cases) {
        m.key(key(k, true));
        nextFrame();
        EXPECT_TRUE(src->keyDown(name)) << name;
        m.key(key(k, false));
        nextFrame();
        EXPECT_TRUE(src->keyUp(name)) << name;
    }
}

TEST_F(Mapper, MouseLooksOnlyWhileTheLookButtonIsHeldAndOnlyForThatFrame) {
    m.pointerMotion(50, 20);
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Mouse X"), 0);
    m.worldPointer(PointerButton::Right, true);
    m.pointerMotion(30, 0);
    m.pointerMotion(20, -10);
    m.wheel(2);
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Mouse X"), 50 * desk::InputMapper::kMouseUnitsPerPixel);
    EXPECT_FLOAT_EQ(touch.axis("Mouse Y"), 10 * desk::InputMapper::kMouseUnitsPerPixel);  // up is positive
    EXPECT_FLOAT_EQ(touch.axis("Mouse ScrollWheel"), 2 * desk::InputMapper::kWheelPerNotch);
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(touch.axis("Mouse ScrollWheel"), 0);
}

TEST_F(Mapper, ControllerSticksHaveADeadZoneAndReleaseAllLetsGo) {
    m.controllerAxis(PadAxis::LeftX, 0.09f);  // resting stick noise
    m.controllerAxis(PadAxis::LeftY, -1);     // pushed fully up
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(touch.axis("Vertical"), 1);
    m.controllerButton(0, PadButton::X, true);
    m.key(key(Key::Space, true));
    nextFrame();
    ASSERT_TRUE(touch.button("Fire3"));
    m.releaseAll();
    eng::InputSource::setFrame(++frame);
    EXPECT_TRUE(touch.buttonUp("Fire3"));
    EXPECT_FALSE(touch.button("Jump"));
    EXPECT_FLOAT_EQ(touch.axis("Vertical"), 0);
}

TEST_F(Mapper, ARestingKeyboardLeavesAnAxisSetByAnOnScreenControlAlone) {
    nextFrame();
    touch.setAxis("Vertical", 1);  // the scene's on-screen arrow, pressed
    nextFrame();
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Vertical"), 1);
}

// Both window layers name keys by the same codes: every key reads back as itself, and
// names the front end does not know are no key at all.
TEST(KeyCodes, EveryKeyHasItsCodeAndUnknownNamesAreNoKey) {
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        const Key k = static_cast<Key>(i);
        EXPECT_EQ(desk::keyFromCode(desk::keyCode(k)), k) << desk::keyCode(k);
    }
    EXPECT_EQ(desk::keyFromCode("KeyW"), Key::W);
    EXPECT_EQ(desk::keyFromCode("ArrowLeft"), Key::Left);
    EXPECT_EQ(desk::keyFromCode("ShiftLeft"), Key::LeftShift);
    for (const char* unknown : {"", "MediaPlayPause", "keyw", "Key", "F13"})
        EXPECT_EQ(desk::keyFromCode(unknown), Key::Unknown) << unknown;
}

}  // namespace
