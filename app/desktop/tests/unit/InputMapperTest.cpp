// Keyboard, mouse and controller reach the game's input layers as the game reads them.

#include <gtest/gtest.h>

#include "app/desktop/InputMapper.h"

namespace {

SDL_Event key(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    return e;
}

SDL_Event stick(SDL_GameControllerAxis axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<uint8_t>(axis);
    e.caxis.value = value;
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
    m.handle(key(SDL_SCANCODE_W, true));
    m.handle(key(SDL_SCANCODE_LEFT, true));
    nextFrame();
    for (eng::InputSource* s : {&touch, &keys}) {
        EXPECT_FLOAT_EQ(s->axis("Vertical"), 1);
        EXPECT_FLOAT_EQ(s->axis("Horizontal"), -1);
    }
    // The touch layer's axes double as buttons (the double-tap dodge reads their edges).
    EXPECT_TRUE(touch.buttonDown("Vertical"));
    m.handle(key(SDL_SCANCODE_A, true));  // both left keys: still -1, not -2
    m.handle(key(SDL_SCANCODE_D, true));  // and right cancels to 0
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Horizontal"), 0);
    EXPECT_TRUE(touch.buttonUp("Horizontal"));
}

TEST_F(Mapper, AButtonHeldByTwoDevicesGoesUpWithTheLast) {
    m.handle(key(SDL_SCANCODE_J, true));
    m.worldPointer(SDL_BUTTON_LEFT, true);
    nextFrame();
    EXPECT_TRUE(touch.buttonDown("Fire3"));
    EXPECT_TRUE(keys.button("Strike"));
    m.handle(key(SDL_SCANCODE_J, true, /*repeat*/ true));
    m.handle(key(SDL_SCANCODE_J, false));
    nextFrame();
    EXPECT_TRUE(touch.button("Fire3"));
    EXPECT_FALSE(touch.buttonUp("Fire3"));
    m.worldPointer(SDL_BUTTON_LEFT, false);
    nextFrame();
    EXPECT_TRUE(touch.buttonUp("Fire3"));
    EXPECT_FALSE(keys.button("Strike"));
}

TEST_F(Mapper, KeyTableReachesTheNamesTheGameReads) {
    const std::tuple<SDL_Scancode, eng::InputSource*, const char*> cases[] = {
        {SDL_SCANCODE_SPACE, &touch, "Jump"}, {SDL_SCANCODE_LSHIFT, &touch, "LeftShift"},
        {SDL_SCANCODE_R, &touch, "Run"},      {SDL_SCANCODE_K, &touch, "Fire1"},
        {SDL_SCANCODE_L, &touch, "Fire2"},    {SDL_SCANCODE_P, &keys, "p"},
        {SDL_SCANCODE_Q, &keys, "StrifeL"},   {SDL_SCANCODE_SPACE, &keys, "Jump1"},
    };
    for (auto [sc, src, name] : cases) {
        m.handle(key(sc, true));
        nextFrame();
        EXPECT_TRUE(src->keyDown(name)) << name;
        m.handle(key(sc, false));
        nextFrame();
        EXPECT_TRUE(src->keyUp(name)) << name;
    }
}

TEST_F(Mapper, MouseLooksOnlyWhileTheLookButtonIsHeldAndOnlyForThatFrame) {
    m.pointerMotion(50, 20);
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Mouse X"), 0);
    m.worldPointer(SDL_BUTTON_RIGHT, true);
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
    m.handle(stick(SDL_CONTROLLER_AXIS_LEFTX, 3000));    // resting stick noise
    m.handle(stick(SDL_CONTROLLER_AXIS_LEFTY, -32767));  // pushed fully up
    nextFrame();
    EXPECT_FLOAT_EQ(touch.axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(touch.axis("Vertical"), 1);
    SDL_Event a{};
    a.type = SDL_CONTROLLERBUTTONDOWN;
    a.cbutton.button = SDL_CONTROLLER_BUTTON_X;
    m.handle(a);
    m.handle(key(SDL_SCANCODE_SPACE, true));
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

}  // namespace
