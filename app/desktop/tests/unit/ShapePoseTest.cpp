// What a creature does shows in how its shapes are placed.

#include <gtest/gtest.h>

#include "app/desktop/ShapePose.h"
#include "engine/components/Animation.h"
#include "engine/components/Animator.h"
#include "tests/support/TestWorld.h"

namespace {

using desk::Action;

TEST(ShapePose, ClipAndStateNamesReadAsActions) {
    const std::pair<const char*, Action> cases[] = {
        {"Attack2", Action::Attack},   {"bear_bite", Action::Attack}, {"Skill1", Action::Attack},
        {"Eat", Action::Eat},          {"Death", Action::Die},        {"Sleep", Action::Sleep},
        {"InDen_Rest", Action::Sleep}, {"SwimIdle", Action::Swim},    {"Run", Action::Run},
        {"Walk", Action::Walk},        {"Idle", Action::Idle},        {"GetHit", Action::Flinch},
        {"Roll", Action::Dodge},       {"Jump", Action::Jump},        {"", Action::None},
        {"Wave", Action::Idle},
    };
    for (auto [name, want] : cases) EXPECT_EQ(desk::classifyAction(name), want) << name;
}

eng::ShapePart part(const char* role, eng::Vec3 offset, eng::Vec3 size = {0.4f, 0.4f, 0.4f}) {
    eng::ShapePart p;
    p.role = role;
    p.offset = offset;
    p.size = size;
    return p;
}

desk::PlacedPart place(Action a, float phase, const eng::ShapePart& p, float time = 0.3f) {
    desk::PlayingAction pa;
    pa.action = a;
    pa.phase = phase;
    pa.time = time;
    return desk::placePart(desk::makePose(pa, 0, 1), p, 0);
}

TEST(ShapePose, ActionsMoveTheBodyTheWayTheyShould) {
    const auto body = part("body", {0, 0.5f, 0}, {0.8f, 0.6f, 1.6f});
    const auto head = part("head", {0, 0.7f, 0.9f});
    const auto rest = place(Action::None, 0, head);
    EXPECT_EQ(rest.offset, head.offset);

    // Mid-attack the head has darted forward; at the end of the clip it is back.
    EXPECT_GT(place(Action::Attack, 0.5f, head).offset.z, head.offset.z + 0.3f);
    EXPECT_NEAR(place(Action::Attack, 1.f, head).offset.z, head.offset.z, 1e-3f);
    // Eating bows the head towards the ground.
    EXPECT_LT(place(Action::Eat, 0.8f, head).offset.y, head.offset.y - 0.2f);
    // Sleeping lies the body on its side: its up axis now points sideways.
    eng::Vec3 up = place(Action::Sleep, 1.f, body).rotation * eng::Vec3::up();
    EXPECT_LT(up.y, 0.3f);
    // Lying down keeps the creature on the ground, not half inside it.
    std::vector<eng::ShapePart> animal = {body, head, part("leg", {0.3f, 0.1f, 0.5f}, {0.2f, 0.2f, 0.2f})};
    desk::PlayingAction asleep{Action::Sleep, "Sleep", 3.f, 1.f};
    desk::Pose lying = desk::makePose(asleep, 0, 1);
    desk::settleOnGround(lying, animal);
    const eng::Vec3 bodyHalf = body.size * 0.5f;
    auto placed = desk::placePart(lying, body, 0);
    float bottom = placed.offset.y - (std::fabs((placed.rotation * eng::Vec3{bodyHalf.x, 0, 0}).y) +
                                      std::fabs((placed.rotation * eng::Vec3{0, bodyHalf.y, 0}).y) +
                                      std::fabs((placed.rotation * eng::Vec3{0, 0, bodyHalf.z}).y));
    EXPECT_GE(bottom, -1e-3f);
    // Swimming sits low in the water.
    EXPECT_LT(place(Action::Swim, 0.2f, body).offset.y, body.offset.y - 0.3f);
    // Walking swings the legs, diagonal pairs in opposite directions.
    auto legA = place(Action::Walk, 0, part("leg", {0.3f, 0.1f, 0.5f}), 0.1f).rotation * eng::Vec3::down();
    auto legB = place(Action::Walk, 0, part("leg", {-0.3f, 0.1f, 0.5f}), 0.1f).rotation * eng::Vec3::down();
    EXPECT_GT(std::fabs(legA.z), 0.2f);
    EXPECT_LT(legA.z * legB.z, 0);
}

TEST(ShapePose, ThePlayingClipOrStateIsFoundAroundTheShapes) {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    // A legacy clip player on the root, shapes on a skin child; built inert so the clips
    // are there when the player wakes, as a loaded scene has them.
    auto& bear = w.createInert("Bear");
    auto& skin = w.createInert("BearSkin0");
    skin.transform().setParent(&bear.transform());
    auto& anim = bear.addComponent<eng::Animation>();
    anim.clips = {eng::makeClip("Idle", 1), eng::makeClip("Attack1", 0.8f, eng::AnimationClip::Wrap::Once)};
    anim.clip = anim.clips[0];
    w.commit(bear);
    tw.step();
    EXPECT_EQ(desk::playingAction(skin).action, Action::Idle);
    anim.crossFade("Attack1", 0);
    tw.step(12);
    desk::PlayingAction pa = desk::playingAction(skin);
    EXPECT_EQ(pa.action, Action::Attack);
    EXPECT_EQ(pa.name, "Attack1");
    EXPECT_NEAR(pa.phase, 12 / 60.f / 0.8f, 0.05f);

    // A state machine on a sibling model: its current state counts.
    auto& snake = w.createInert("Snake");
    auto& model = w.createInert("Model");
    auto& shapes = w.createInert("SnakeSkin0");
    model.transform().setParent(&snake.transform());
    shapes.transform().setParent(&snake.transform());
    std::string err;
    auto def = eng::StateMachineDef::fromJson(nlohmann::json::parse(R"({"params": [{"name": "eat", "type": "bool"}],
            "layers": [{"name": "Base", "default": "Idle", "states": [
              {"name": "Idle", "length": 1, "transitions": [{"to": "Eat", "when": [["eat", "true"]]}]},
              {"name": "Eat", "length": 2}]}]})"),
                                              err);
    ASSERT_TRUE(def) << err;
    auto& am = model.addComponent<eng::Animator>();
    am.controller = def;
    w.commit(snake);
    tw.step();
    EXPECT_EQ(desk::playingAction(shapes).action, Action::Idle);
    am.setBool("eat", true);
    tw.step(3);
    EXPECT_EQ(desk::playingAction(shapes).action, Action::Eat);
}

}  // namespace
