/*
 * Runs one object's copy of a shared animation definition. The constructor loads the parameter
 * defaults and turns the names in transitions and conditions into indexes in flat tables, so
 * update() needs no name lookups. For each layer, update() advances the clock, tests the current
 * state's transitions in order and passes the first match to switchTo(), which play() also uses,
 * so both kinds of switch land in the layer's history. All layers read the same parameters and run
 * in index order, so a trigger consumed by one layer already reads 0 for the layers after it.
 */
#include "engine/anim/StateMachine.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace eng {

namespace {
// currentState() and history() return references, so a bad layer needs empty objects that outlive
// the call.
const std::string kEmpty;
const StateMachine::History kNoHistory;

int findState(const LayerDef& layer, const std::string& name) {
    for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

// A null definition is replaced by an empty one, so def_ can always be dereferenced and the
// machine simply has no layers.
StateMachine::StateMachine(std::shared_ptr<const StateMachineDef> def)
    : def_(def ? std::move(def) : std::make_shared<const StateMachineDef>()) {
    std::size_t states = 0, transitions = 0, conditions = 0;
    for (const LayerDef& ld : def_->layers)
        for (const StateDef& sd : ld.states) {
            ++states;
            transitions += sd.transitions.size();
            for (const Transition& t : sd.transitions) conditions += t.conditions.size();
        }
    params_.reserve(def_->params.size());
    firstTransition_.reserve(def_->layers.size());
    stateTransitions_.reserve(states);
    transitions_.reserve(transitions);
    condParams_.reserve(conditions);
    for (const ParamDef& p : def_->params) {
        // Searches only the parameters added so far. A repeated name overwrites the type and value
        // of the earlier entry and keeps its index, so ids stay dense.
        int i = paramIndex(p.name);
        if (i >= 0) params_[i].param = {p.type, p.defaultValue};
        else params_.push_back({p.name, {p.type, p.defaultValue}});
    }
    layers_.resize(def_->layers.size());
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const LayerDef& ld = def_->layers[i];
        layers_[i].weight = mathf::clamp01(ld.weight);
        int s = findState(ld, ld.defaultState);
        // An unknown default falls back to state 0. A layer without states gets -1, which
        // current() reports as null.
        layers_[i].state = s >= 0 ? s : (ld.states.empty() ? -1 : 0);
        // With layers of 2 and 3 states the entries are 0 and 2, so state 1 of the second layer is
        // found at stateTransitions_[2 + 1].
        firstTransition_.push_back(static_cast<int>(stateTransitions_.size()));
        for (const StateDef& sd : ld.states) {
            stateTransitions_.push_back(static_cast<int>(transitions_.size()));
            for (const Transition& t : sd.transitions) {
                transitions_.push_back({findState(ld, t.to), static_cast<int>(condParams_.size())});
                // params_ must be complete by now, because an index looked up here is never looked
                // up again.
                for (const Condition& c : t.conditions) condParams_.push_back(paramIndex(c.param));
            }
        }
    }
}

int StateMachine::paramIndex(std::string_view name) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return static_cast<int>(i);
    return -1;
}

float StateMachine::get(std::string_view name) const {
    int i = paramIndex(name);
    return i < 0 ? 0.f : params_[i].param.value;
}

int StateMachine::getInteger(std::string_view name) const { return static_cast<int>(std::lround(get(name))); }

const StateDef* StateMachine::current(int layer) const {
    if (layer < 0 || layer >= layerCount() || layers_[layer].state < 0) return nullptr;
    return &def_->layers[layer].states[layers_[layer].state];
}

float StateMachine::stateLength(const StateDef& s) const { return s.clip ? s.clip->length : 1.f; }

// Callers pass a valid layer and state, since neither is checked here. The old state's name must
// be copied before run.state is overwritten.
void StateMachine::switchTo(int layer, int state, float time, bool byTransition) {
    LayerRun& run = layers_[layer];
    const LayerDef& ld = def_->layers[layer];
    StateChange& change = run.history.next();
    if (run.state >= 0) change.from = ld.states[run.state].name;
    else change.from.clear();
    change.to = ld.states[state].name;
    change.byTransition = byTransition;
    run.state = state;
    run.time = time;
}

void StateMachine::play(const std::string& state, int layer, float normalizedTime) {
    if (layer >= layerCount()) return;
    // Any negative layer means a search through all of them, ending at the first one that has the
    // state.
    int first = layer < 0 ? 0 : layer, last = layer < 0 ? layerCount() - 1 : layer;
    for (int l = first; l <= last; ++l) {
        int s = findState(def_->layers[l], state);
        if (s < 0) continue;
        const StateDef& sd = def_->layers[l].states[s];
        if (normalizedTime < 0) {
            if (layers_[l].state != s) switchTo(l, s, 0, false);
        } else {
            switchTo(l, s, normalizedTime * stateLength(sd), false);
        }
        return;
    }
}

float StateMachine::layerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.f;
}

void StateMachine::setLayerWeight(int layer, float w) {
    if (layer >= 0 && layer < layerCount()) layers_[layer].weight = mathf::clamp01(w);
}

int StateMachine::layerIndex(const std::string& layerName) const {
    for (int i = 0; i < layerCount(); ++i)
        if (def_->layers[i].name == layerName) return i;
    return -1;
}

const std::string& StateMachine::currentState(int layer) const {
    const StateDef* s = current(layer);
    return s ? s->name : kEmpty;
}

float StateMachine::currentClipLength(int layer) const {
    const StateDef* s = current(layer);
    return s && s->clip ? s->clip->length : 0.f;
}

float StateMachine::normalizedTime(int layer) const {
    const StateDef* s = current(layer);
    if (!s) return 0;
    float len = stateLength(*s);
    // A zero-length state counts as finished, which avoids dividing by zero; exitTimePassed() does
    // the same.
    return len > 0 ? layers_[layer].time / len : 1.f;
}

const StateMachine::History& StateMachine::history(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[layer].history : kNoHistory;
}

bool StateMachine::conditionHolds(const Condition& c, int param) const {
    if (param < 0) return false;  // undeclared parameters never satisfy anything
    float v = params_[param].param.value;
    bool integral = params_[param].param.type == ParamDef::Int;
    switch (c.op) {
        case Condition::IfTrue: return v != 0;
        case Condition::IfFalse: return v == 0;
        case Condition::Greater: return v > c.threshold;
        case Condition::Less: return v < c.threshold;
        case Condition::Equals: return integral ? std::lround(v) == std::lround(c.threshold) : v == c.threshold;
        case Condition::NotEquals: return integral ? std::lround(v) != std::lround(c.threshold) : v != c.threshold;
    }
    return false;
}

bool StateMachine::exitTimePassed(const Transition& t, const StateDef& s, float time) const {
    if (!t.hasExitTime) return true;
    float len = stateLength(s);
    float n = len > 0 ? time / len : 1.f;
    // The clock of a looping state keeps growing, so only the fraction is compared here: 2.3 loops
    // against an exit time of 0.9 gives 0.3 and fails. With an exit time of 1 or more the loops
    // count, so 2.3 passes an exit time of 2.
    if (s.loop && t.exitTime < 1) n = n - std::floor(n);
    return n >= t.exitTime;
}

void StateMachine::update(float dt) {
    for (int l = 0; l < layerCount(); ++l) {
        LayerRun& run = layers_[l];
        const StateDef* s = current(l);
        if (!s) continue;
        float len = stateLength(*s);
        run.time += dt * speed * s->speed;
        // A state that doesn't loop holds at its end, so its normalized time stops at 1 and an
        // exit time above 1 is never reached.
        if (!s->loop) run.time = mathf::clamp(run.time, 0.f, len);

        // Element k here matches s->transitions[k]. Pointer arithmetic is used because the offset
        // may equal the table's size when the last states have no transitions.
        const ResolvedTransition* resolved = transitions_.data() + stateTransitions_[firstTransition_[l] + run.state];
        for (std::size_t k = 0; k < s->transitions.size(); ++k) {
            const Transition& t = s->transitions[k];
            const int* conds = condParams_.data() + resolved[k].firstCondition;
            bool ok = exitTimePassed(t, *s, run.time);
            for (std::size_t i = 0; ok && i < t.conditions.size(); ++i) ok = conditionHolds(t.conditions[i], conds[i]);
            if (!ok) continue;
            int target = resolved[k].target;
            // Skipped before any trigger is cleared, so a transition with an unknown target
            // consumes nothing and a later one may still fire.
            if (target < 0) continue;
            for (std::size_t i = 0; i < t.conditions.size(); ++i)
                if (conds[i] >= 0 && params_[conds[i]].param.type == ParamDef::Trigger)
                    params_[conds[i]].param.value = 0;
            switchTo(l, target, 0, true);
            // Leaving the loop keeps it to one switch per layer, and s still points at the state
            // that was left.
            break;
        }
    }
}

}  // namespace eng
