#pragma once
// A data-driven animation state machine. The definition (layers of states, each state
// with a clip and outgoing transitions guarded by parameter conditions) is shared and
// immutable; a StateMachine holds one object's runtime: parameter values, the current
// state and time of each layer, and a short history of state changes.
//
// update(dt) advances every layer by dt × speed × state speed and then takes at most one
// transition per layer: the first, in declaration order, whose conditions all hold and
// whose exit time (if any) has passed. Triggers are consumed by the transition that
// uses them. Switches are instant; there is no blending between states.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Pool.h"
#include "engine/core/Ring.h"

namespace eng {

struct Condition {
    std::string param;
    enum Op { IfTrue, IfFalse, Greater, Less, Equals, NotEquals } op = IfTrue;
    float threshold = 0;
};

struct Transition {
    std::string to;
    std::vector<Condition> conditions;  // all must hold
    bool hasExitTime = false;
    // Normalized time of the source state. For looping states an exit time below 1 is
    // compared with the position inside the current loop.
    float exitTime = 1;
};

struct StateDef {
    std::string name;
    ClipRef clip;  // may be null: an empty state that lasts 1 s
    float speed = 1;
    bool loop = true;
    std::vector<Transition> transitions;
};

struct LayerDef {
    std::string name;
    float weight = 1;
    std::string defaultState;  // empty or unknown: the first state
    std::vector<StateDef> states;
};

struct ParamDef {
    std::string name;
    enum Type { Bool, Float, Int, Trigger } type = Float;
    float defaultValue = 0;
};

struct StateMachineDef {
    std::vector<LayerDef> layers;
    std::vector<ParamDef> params;

    // Parses the data format below; on failure returns null and sets `error` to a message
    // naming the offending entry (e.g. `layers[0] "Base" / states[1] "Run": ...`).
    //   {"params": [{"name": "run", "type": "bool", "default": false}, ...],
    //    "layers": [{"name": "Base", "weight": 1, "default": "Idle", "states": [
    //        {"name": "Idle", "clip": "idle", "length": 1.0, "loop": true, "speed": 1,
    //         "transitions": [{"to": "Run", "when": [["run", "true"]], "exitTime": 0.9}]}]}]}
    // Types: bool, float, int, trigger. A condition is [param] or [param, "true"|"false"]
    // (also JSON true/false) or [param, op, number] with op one of > < == !=; a bare
    // string "param" means [param]. Without "length" a clip's length comes from clips()
    // when known there, else 1.
    static std::shared_ptr<StateMachineDef> fromJson(const nlohmann::json& j, std::string& error);
};

struct StateChange {
    std::string from;  // empty for the first switch away from nothing
    std::string to;
    bool byTransition = false;  // false: play()
};

class StateMachine {
public:
    static constexpr std::size_t kHistoryCapacity = 32;

    explicit StateMachine(std::shared_ptr<const StateMachineDef> def);

    // Values are kept as floats; the declared type decides defaults and what triggers do.
    // Names that were not declared are ignored, and read back as 0/false.
    void setBool(std::string_view name, bool v) { set(name, v ? 1.f : 0.f); }
    bool getBool(std::string_view name) const { return get(name) != 0; }
    void setFloat(std::string_view name, float v) { set(name, v); }
    float getFloat(std::string_view name) const { return get(name); }
    void setInteger(std::string_view name, int v) { set(name, static_cast<float>(v)); }
    int getInteger(std::string_view name) const;
    void setTrigger(std::string_view name) { set(name, 1); }
    void resetTrigger(std::string_view name) { set(name, 0); }
    bool hasParameter(std::string_view name) const { return paramIndex(name) >= 0; }

    // A parameter's number, for a caller that sets it every frame: looked up by name once,
    // then set without the name. -1 for a name that was not declared; setting -1 does
    // nothing. Every machine of the same definition numbers its parameters alike.
    int parameterId(std::string_view name) const { return paramIndex(name); }
    void setBool(int id, bool v) { set(id, v ? 1.f : 0.f); }
    void setFloat(int id, float v) { set(id, v); }

    // Switches to the state at once. layer -1: the first layer that has the state.
    // normalizedTime < 0 keeps the time when the state is already current (and starts
    // at 0 otherwise); >= 0 jumps to that point. Unknown states are ignored.
    void play(const std::string& state, int layer = -1, float normalizedTime = -1);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float w);             // clamped to [0, 1]
    int layerIndex(const std::string& layerName) const;  // -1 when unknown

    // Empty for a bad layer or a layer without states.
    const std::string& currentState(int layer = 0) const;
    bool isInState(const std::string& state, int layer = 0) const { return currentState(layer) == state; }
    // Length of the clip playing on the layer; 0 when none.
    float currentClipLength(int layer = 0) const;
    // Time / length; counts loops for looping states; 0 for a bad layer.
    float normalizedTime(int layer = 0) const;

    void update(float dt);

    using History = Ring<StateChange, kHistoryCapacity>;
    // Oldest first, at most kHistoryCapacity; empty for a bad layer.
    const History& history(int layer = 0) const;

    const StateMachineDef& definition() const { return *def_; }

    float speed = 1;  // playback speed of the whole machine

private:
    struct Param {
        ParamDef::Type type;
        float value;
    };
    struct LayerRun {
        int state = -1;
        float time = 0;  // seconds into the current state
        float weight = 1;
        History history;
    };

    struct NamedParam {
        std::string_view name;  // the definition's own, which the machine keeps alive
        Param param;
    };
    // A transition of the definition with its names looked up once: the target state's
    // index (-1: unknown) and where its conditions' parameter indexes start in condParams_.
    struct ResolvedTransition {
        int target;
        int firstCondition;
    };

    void set(std::string_view name, float v) { set(paramIndex(name), v); }
    void set(int id, float v) {
        if (id >= 0 && id < static_cast<int>(params_.size())) params_[static_cast<std::size_t>(id)].param.value = v;
    }
    float get(std::string_view name) const;
    int paramIndex(std::string_view name) const;  // -1 when not declared
    const StateDef* current(int layer) const;
    float stateLength(const StateDef& s) const;
    bool conditionHolds(const Condition& c, int param) const;
    bool exitTimePassed(const Transition& t, const StateDef& s, float time) const;
    void switchTo(int layer, int state, float time, bool byTransition);

    // The tables come from the pool, sized once when the machine is made: a spawned
    // creature's machine takes memory an earlier one gave back.
    template <class T>
    using List = std::vector<T, pool::Allocator<T>>;

    std::shared_ptr<const StateMachineDef> def_;
    List<NamedParam> params_;  // one per declared name, the last declaration winning
    List<LayerRun> layers_;
    List<int> firstTransition_;   // per layer: index of its first state's entry in stateTransitions_
    List<int> stateTransitions_;  // per state of every layer: its first entry in transitions_
    List<ResolvedTransition> transitions_;
    List<int> condParams_;  // parameter index of each condition (-1: undeclared)
};

}  // namespace eng
