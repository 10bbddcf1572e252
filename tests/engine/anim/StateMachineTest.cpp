/*
 * Checks the animation state machine by reading definitions from JSON text and driving machines
 * with parameters, play calls and timed updates. The fixture parses one shared description anew
 * for each test, so parameter values, playback time and history start fresh. A test sets
 * parameters first and then calls update, which is where conditions are tested and time moves on;
 * play switches without waiting for it. The last tests leave the fixture and cover a null
 * definition, default clip lengths and the wording of parse errors.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/StateMachine.h"

namespace eng {
namespace {

using nlohmann::json;

// The tests lean on these numbers. "mode" defaults to 2, so raising Forward above 0.1 is enough to
// reach Walk; Walk runs at speed 2; Attack does not loop and leaves at 0.9 of its clip. Upper
// names no default and its first state has no clip. A bool condition is spelled once as the text
// "true" and once as a plain false, so both forms get parsed.
const char* kMachine = R"({
  "params": [{"name": "run", "type": "bool"}, {"name": "Forward", "type": "float", "default": 0},
             {"name": "attack", "type": "trigger"}, {"name": "mode", "type": "int", "default": 2}],
  "layers": [
    {"name": "Base", "default": "Idle", "states": [
      {"name": "Idle", "clip": "idle", "length": 2.0, "transitions": [
        {"to": "Attack", "when": ["attack"]},
        {"to": "Run", "when": [["run", "true"]]},
        {"to": "Walk", "when": [["Forward", ">", 0.1], ["mode", "==", 2]]}]},
      {"name": "Walk", "clip": "walk", "length": 1.0, "speed": 2, "transitions": [
        {"to": "Idle", "when": [["Forward", "<", 0.1]]}]},
      {"name": "Run", "clip": "run", "length": 0.5, "transitions": [
        {"to": "Idle", "when": [["run", false]]}]},
      {"name": "Attack", "clip": "bite", "length": 1.0, "loop": false, "transitions": [
        {"to": "Idle", "exitTime": 0.9}]},
      {"name": "Die", "clip": "die", "length": 1.5, "loop": false}]},
    {"name": "Upper", "weight": 0, "states": [
      {"name": "Empty"},
      {"name": "Roar", "clip": "roar", "length": 3.0}]}]
})";

class StateMachineTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    // After a failed parse the null definition is still handed on, with the parser's message in
    // the test output.
    static std::shared_ptr<const StateMachineDef> load() {
        std::string err;
        auto def = StateMachineDef::fromJson(json::parse(kMachine), err);
        EXPECT_TRUE(def) << err;
        return def;
    }
    // gtest builds a new fixture object for each test, so this machine is never carried over from
    // one test to the next.
    StateMachine sm{load()};
};

TEST_F(StateMachineTest, StartsInDefaultStatesAndPlaySwitchesAtOnce) {
    ASSERT_EQ(sm.layerCount(), 2);
    EXPECT_EQ(sm.currentState(0), "Idle");
    EXPECT_EQ(sm.currentState(1), "Empty");  // no default: the first state
    EXPECT_FLOAT_EQ(sm.currentClipLength(0), 2.f);
    EXPECT_FLOAT_EQ(sm.currentClipLength(1), 0.f);  // empty state

    sm.play("Roar");  // found on layer 1 only
    EXPECT_EQ(sm.currentState(1), "Roar");
    EXPECT_EQ(sm.currentState(0), "Idle");
    EXPECT_FLOAT_EQ(sm.currentClipLength(1), 3.f);

    // Layer 0 is named here, while the play above left the layer out and let the name be looked
    // up.
    sm.play("Die", 0);
    EXPECT_EQ(sm.currentState(0), "Die");
    EXPECT_FLOAT_EQ(sm.normalizedTime(0), 0.f);
    // Die is 1.5 s long, so 0.75 s brings it to 0.5.
    sm.update(0.75f);
    EXPECT_NEAR(sm.normalizedTime(0), 0.5f, 1e-5f);
    sm.play("Die", 0);  // already current: keeps going
    EXPECT_NEAR(sm.normalizedTime(0), 0.5f, 1e-5f);
    // Only the time argument differs from the call above: leaving it out keeps a current state
    // running, while giving it, even as 0, sets the position.
    sm.play("Die", 0, 0.f);  // explicit time restarts
    EXPECT_FLOAT_EQ(sm.normalizedTime(0), 0.f);

    // Non-looping state without transitions holds its end.
    sm.update(10.f);
    // 10 s is far past the 1.5 s clip; the position stops at 1 instead of wrapping round as a
    // looping state's would.
    EXPECT_EQ(sm.currentState(0), "Die");
    EXPECT_FLOAT_EQ(sm.normalizedTime(0), 1.f);

    // Two entries on this layer: the switch from Idle and the restart at an explicit time. The
    // repeated play that kept going adds none, and Roar belongs to the other layer's history.
    ASSERT_EQ(sm.history(0).size(), 2u);
    EXPECT_EQ(sm.history(0)[0].from, "Idle");
    EXPECT_EQ(sm.history(0)[0].to, "Die");
    EXPECT_FALSE(sm.history(0)[0].byTransition);
}

TEST_F(StateMachineTest, TransitionsFollowBoolAndFloatConditions) {
    // 0.05 is not above the 0.1 threshold, so Idle stays although "mode" already holds its
    // matching default.
    sm.setFloat("Forward", 0.05f);
    sm.update(0.1f);
    EXPECT_EQ(sm.currentState(0), "Idle");

    sm.setFloat("Forward", 0.5f);
    sm.setInteger("mode", 3);  // second condition of the same transition fails
    sm.update(0.1f);
    EXPECT_EQ(sm.currentState(0), "Idle");

    // Forward is still 0.5 from before; with "mode" back at 2 both conditions hold, as all
    // conditions of one transition must.
    sm.setInteger("mode", 2);
    sm.update(0.1f);
    EXPECT_EQ(sm.currentState(0), "Walk");
    // 0.25 s at speed 2 is 0.5 s of a 1 s clip. The update that took the transition adds nothing
    // to Walk: its 0.1 s would have made this 0.7.
    sm.update(0.25f);  // state speed 2 on a 1 s clip
    EXPECT_NEAR(sm.normalizedTime(0), 0.5f, 1e-5f);

    sm.setFloat("Forward", 0);
    sm.update(0.01f);
    EXPECT_EQ(sm.currentState(0), "Idle");

    // Forward is 0 now, so only the transition to Run can fire.
    sm.setBool("run", true);
    sm.update(0.01f);
    EXPECT_EQ(sm.currentState(0), "Run");
    sm.setBool("run", false);
    sm.update(0.01f);
    EXPECT_EQ(sm.currentState(0), "Idle");

    // Idle to Walk, Walk to Idle, Idle to Run, Run to Idle: four entries, oldest first, so index 1
    // is the way back from Walk. Changes made by conditions are marked byTransition, unlike those
    // made by play.
    const auto& h = sm.history(0);
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[1].from, "Walk");
    EXPECT_TRUE(h[1].byTransition);
}

TEST_F(StateMachineTest, TriggerIsConsumedAndExitTimeWaits) {
    sm.setTrigger("attack");
    sm.update(0.01f);
    EXPECT_EQ(sm.currentState(0), "Attack");
    // Taking the transition clears the trigger, so one setTrigger gives one attack. A trigger can
    // be read through getBool.
    EXPECT_FALSE(sm.getBool("attack"));

    // 0.8 of the 1 s clip is short of the exit time 0.9; the next 0.15 s brings it to 0.95.
    sm.update(0.8f);
    EXPECT_EQ(sm.currentState(0), "Attack");
    sm.update(0.15f);  // past 0.9 of the clip
    EXPECT_EQ(sm.currentState(0), "Idle");

    // A trigger withdrawn before the next update leaves no trace.
    sm.setTrigger("attack");
    sm.resetTrigger("attack");
    sm.update(0.01f);
    EXPECT_EQ(sm.currentState(0), "Idle");
}

TEST_F(StateMachineTest, SpeedLayerWeightsAndUnknownNames) {
    sm.speed = 0.5f;
    // Half speed turns 1 s into 0.5 s, a quarter of Idle's 2 s clip.
    sm.update(1.f);
    EXPECT_NEAR(sm.normalizedTime(0), 0.25f, 1e-5f);

    // Base gives no weight and gets 1; Upper asks for 0.
    EXPECT_FLOAT_EQ(sm.layerWeight(0), 1.f);
    EXPECT_FLOAT_EQ(sm.layerWeight(1), 0.f);
    sm.setLayerWeight(1, 0.7f);
    EXPECT_FLOAT_EQ(sm.layerWeight(1), 0.7f);
    // Weights above 1 are cut to 1.
    sm.setLayerWeight(1, 3.f);
    EXPECT_FLOAT_EQ(sm.layerWeight(1), 1.f);
    EXPECT_EQ(sm.layerIndex("Upper"), 1);

    // Setting an undeclared name does not create it: reading it back still gives false or 0.
    sm.setBool("nope", true);
    sm.setTrigger("nope");
    EXPECT_FALSE(sm.getBool("nope"));
    EXPECT_EQ(sm.getFloat("nope"), 0.f);
    EXPECT_EQ(sm.getInteger("mode"), 2);  // declared default
    // None of these three finds a state on the layer asked for, so the current state stays and the
    // history remains empty.
    sm.play("Nowhere");
    sm.play("Roar", 0);  // exists, but not on that layer
    sm.play("Idle", 9);
    sm.setLayerWeight(9, 1);
    EXPECT_EQ(sm.currentState(0), "Idle");
    EXPECT_TRUE(sm.history(0).empty());
    // Layer numbers outside the range, negative ones too, read as an empty name or 0.
    EXPECT_EQ(sm.currentState(9), "");
    EXPECT_EQ(sm.currentClipLength(-1), 0.f);
    EXPECT_EQ(sm.layerWeight(9), 0.f);
}

// A parameter set by its number drives the transitions as one set by name, in every machine
// of the definition; numbers of undeclared names (and any out of range) change nothing.
TEST_F(StateMachineTest, ParametersSetByNumber) {
    // Parsed separately from the same text, so equal numbers below show that they follow from the
    // declarations and not from one definition object.
    StateMachine other{load()};
    const int run = sm.parameterId("run"), forward = sm.parameterId("Forward");
    ASSERT_GE(run, 0);
    ASSERT_GE(forward, 0);
    EXPECT_NE(run, forward);
    EXPECT_EQ(other.parameterId("run"), run);
    EXPECT_EQ(sm.parameterId("nope"), -1);

    // -1 is also what parameterId returns for an unknown name, so a caller may pass that result on
    // unchecked.
    for (int id : {-1, -7, 99}) sm.setFloat(id, 5.f);
    EXPECT_EQ(sm.getFloat("Forward"), 0.f);
    EXPECT_FALSE(sm.getBool("run"));

    sm.setFloat(forward, 0.5f);
    EXPECT_EQ(sm.getFloat("Forward"), 0.5f);
    // Values belong to the single machine: the same update sends this one to Run and the other to
    // Walk.
    other.setBool(run, true);
    sm.update(0.1f);
    other.update(0.1f);
    EXPECT_EQ(sm.currentState(0), "Walk");
    EXPECT_EQ(other.currentState(0), "Run");
}

// Without a definition the machine has no layers; update and play do nothing and state names read
// as empty.
TEST(StateMachineEmpty, NullDefinitionIsHarmless) {
    StateMachine sm(nullptr);
    sm.update(1);
    sm.play("x");
    EXPECT_EQ(sm.layerCount(), 0);
    EXPECT_EQ(sm.currentState(0), "");
}

TEST(StateMachineJson, ClipLengthComesFromTheLibraryWhenOmitted) {
    // Added before parsing, so that the look-up by clip name can find it.
    clips().add(makeClip("sm_test_swim", 2.5f));
    std::string err;
    auto def = StateMachineDef::fromJson(json::parse(R"({"layers":[{"states":[{"name":"Swim","clip":"sm_test_swim"},
                                              {"name":"Other","clip":"unknown_clip"}]}]})"),
                                         err);
    ASSERT_TRUE(def) << err;
    EXPECT_FLOAT_EQ(def->layers[0].states[0].clip->length, 2.5f);
    // A clip the library does not know gets a length of 1 s; a layer without a name is called
    // after its index.
    EXPECT_FLOAT_EQ(def->layers[0].states[1].clip->length, 1.f);
    EXPECT_EQ(def->layers[0].name, "Layer 0");
}

TEST(StateMachineJson, ErrorsNameTheBadEntry) {
    struct Case {
        const char* json;
        std::vector<const char*> expect;  // substrings of the message
    };
    // Each text is well-formed JSON, so json::parse accepts it and the refusal has to come from
    // fromJson. The expected pieces give the path to the entry, counted from 0, with its name in
    // quotes where it has one: the second state without a name is just states[1].
    const Case cases[] = {
        {R"([])", {"object"}},
        {R"({"params":[]})", {"layers"}},
        {R"({"params":[{"name":"run","type":"boolean"}],"layers":[]})", {"params[0] \"run\"", "boolean"}},
        {R"({"params":[{"name":"a","type":"bool"},{"name":"a","type":"int"}],"layers":[{"states":[{"name":"S"}]}]})",
         {"params[1] \"a\"", "duplicate"}},
        {R"({"layers":[{"name":"Base","default":"Idle","states":[{"name":"Run"}]}]})",
         {"layers[0] \"Base\"", "\"Idle\""}},
        {R"({"layers":[{"name":"Base","states":[{"name":"Idle"},{"clip":"x"}]}]})",
         {"layers[0] \"Base\" / states[1]", "name"}},
        {R"({"layers":[{"name":"Base","states":[{"name":"Idle","length":"long","clip":"c"}]}]})",
         {"states[0] \"Idle\"", "length"}},
        {R"({"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Jump"}]}]}]})",
         {"states[0] \"Idle\" / transitions[0]", "\"Jump\""}},
        {R"({"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Idle","when":[["fly","true"]]}]}]}]})",
         {"transitions[0] / when[0]", "unknown parameter \"fly\""}},
        {R"({"params":[{"name":"F","type":"float"}],"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Idle","when":[["F",">=",1]]}]}]}]})",
         {"when[0]", ">="}},
        {R"({"params":[{"name":"F","type":"float"}],"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Idle","when":[["F",">","big"]]}]}]}]})",
         {"when[0]", "number"}},
        {R"({"params":[{"name":"b","type":"bool"}],"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Idle","when":[["b",">",1]]}]}]}]})",
         {"when[0]", "\"b\""}},
        {R"({"params":[{"name":"b","type":"bool"}],"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Idle","when":[["b","maybe"]]}]}]}]})",
         {"when[0]", "true or false"}},
        {R"({"layers":[{"name":"Base","states":[{"name":"Idle","transitions":[{"to":"Idle","exitTime":"late"}]}]}]})",
         {"transitions[0]", "exitTime"}},
    };
    // A refused definition comes back null. Each piece is searched for on its own, so the wording
    // between them may change freely.
    for (const Case& c : cases) {
        std::string err;
        auto def = StateMachineDef::fromJson(json::parse(c.json), err);
        EXPECT_FALSE(def) << c.json;
        for (const char* want : c.expect) EXPECT_NE(err.find(want), std::string::npos) << err << "\n  for " << c.json;
    }
}

}  // namespace
}  // namespace eng
