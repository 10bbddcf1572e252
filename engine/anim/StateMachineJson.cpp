// Reads a StateMachineDef from the game's JSON data, reporting the first bad entry.

#include <cfloat>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/anim/StateMachine.h"

namespace eng {

namespace {

using nlohmann::json;

// Thrown by fail() and caught in fromJson(), so the parsing helpers can return plain values
// without passing an error along.
struct ParseError {
    std::string message;
};

// Never returns, so callers carry on after a failed check as if it had held. An empty `where`
// marks an error about the whole document and adds no prefix.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ParseError{where.empty() ? what : where + ": " + what};
}

// Builds one step of the path shown in messages: parent `layers[0] "Base"`, list `states`, index 1
// and name `Run` give `layers[0] "Base" / states[1] "Run"`. An empty name leaves out the quoted
// part.
std::string entry(const std::string& parent, const char* list, std::size_t i, const std::string& name) {
    std::string s = parent.empty() ? "" : parent + " / ";
    s += list;
    s += "[" + std::to_string(i) + "]";
    if (!name.empty()) s += " \"" + name + "\"";
    return s;
}

// Runs before the entry has been validated, so anything without a string name gives an empty
// result and the real complaint is left to the parser.
std::string nameOf(const json& j) {
    if (j.is_object()) {
        auto it = j.find("name");
        if (it != j.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

// An explicit null counts as absent, so `"exitTime": null` means no exit time and `"speed": null`
// gives the default. The pointer refers into obj and is valid only while obj lives.
const json* member(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// A JSON number as a float; one beyond the range of a float is an error, not infinity.
float toFloat(const json& v, const std::string& where) {
    double d = v.get<double>();
    // Written as a negated <= so that NaN, which fails every comparison, is rejected too. The test
    // is made on the double, before narrowing: 1e39 fits a double but not a float.
    if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) fail(where, v.dump() + " is out of range for a float");
    return static_cast<float>(d);
}

// The fallback covers only an absent or null key. A value of the wrong type is an error, as in the
// other typed readers below.
float number(const json& obj, const char* key, float fallback, const std::string& where) {
    const json* v = member(obj, key);
    if (!v) return fallback;
    if (!v->is_number()) fail(where, std::string("\"") + key + "\" must be a number");
    return toFloat(*v, where);
}

bool boolean(const json& obj, const char* key, bool fallback, const std::string& where) {
    const json* v = member(obj, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(where, std::string("\"") + key + "\" must be true or false");
    return v->get<bool>();
}

// `required` asks only that the key is present. An empty string passes, so callers that need a
// real name test for that themselves.
std::string text(const json& obj, const char* key, const std::string& where, bool required) {
    const json* v = member(obj, key);
    if (!v) {
        if (required) fail(where, std::string("missing \"") + key + "\"");
        return {};
    }
    if (!v->is_string()) fail(where, std::string("\"") + key + "\" must be a string");
    return v->get<std::string>();
}

const json& array(const json& obj, const char* key, const std::string& where) {
    // Static because the function returns a reference, which must stay valid when the key is
    // absent.
    static const json kEmptyArray = json::array();
    const json* v = member(obj, key);
    if (!v) return kEmptyArray;
    if (!v->is_array()) fail(where, std::string("\"") + key + "\" must be an array");
    return *v;
}

ParamDef parseParam(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "expected an object");
    ParamDef p;
    p.name = text(j, "name", where, true);
    if (p.name.empty()) fail(where, "empty \"name\"");
    std::string type = text(j, "type", where, true);
    if (type == "bool") p.type = ParamDef::Bool;
    else if (type == "float") p.type = ParamDef::Float;
    else if (type == "int") p.type = ParamDef::Int;
    else if (type == "trigger") p.type = ParamDef::Trigger;
    else fail(where, "unknown type \"" + type + "\" (expected bool, float, int or trigger)");
    // Either form is accepted for every type: true on a float parameter is stored as 1, and a
    // number on a bool is kept as it is. Without a default the value stays 0.
    if (const json* d = member(j, "default")) {
        if (d->is_boolean()) p.defaultValue = d->get<bool>() ? 1.f : 0.f;
        else if (d->is_number()) p.defaultValue = toFloat(*d, where);
        else fail(where, "\"default\" must be a number or true/false");
    }
    return p;
}

// Accepts the short and long spellings and reduces them to one Condition. The parameter must
// already be in `params`, whose type decides whether a comparison is allowed.
Condition parseCondition(const json& j, const std::map<std::string, ParamDef::Type>& params, const std::string& where) {
    Condition c;
    const json* parts = &j;
    // Declared out here because `parts` may point at it for the rest of the function.
    json wrapped;
    if (j.is_string()) {
        wrapped = json::array({j});
        parts = &wrapped;
    }
    // The size is checked before element 0 is read, and the later branches rely on there being one
    // to three elements.
    if (!parts->is_array() || parts->empty() || parts->size() > 3 || !(*parts)[0].is_string())
        fail(where, "expected [param], [param, true|false] or [param, op, number]");
    c.param = (*parts)[0].get<std::string>();
    auto p = params.find(c.param);
    if (p == params.end()) fail(where, "unknown parameter \"" + c.param + "\"");

    if (parts->size() == 1) {
        c.op = Condition::IfTrue;
    } else if (parts->size() == 2) {
        const json& v = (*parts)[1];
        // JSON values of different types compare unequal, so the number 1 is not taken for true
        // and ends in the error below.
        if (v == true || v == "true") c.op = Condition::IfTrue;
        else if (v == false || v == "false") c.op = Condition::IfFalse;
        else fail(where, "the second element of a two-element condition must be true or false");
    } else {
        const json& op = (*parts)[1];
        const json& threshold = (*parts)[2];
        if (!op.is_string()) fail(where, "the operator must be one of > < == !=");
        std::string o = op.get<std::string>();
        if (o == ">") c.op = Condition::Greater;
        else if (o == "<") c.op = Condition::Less;
        else if (o == "==") c.op = Condition::Equals;
        else if (o == "!=") c.op = Condition::NotEquals;
        else fail(where, "unknown operator \"" + o + "\" (expected > < == !=)");
        if (!threshold.is_number()) fail(where, "the value compared with must be a number");
        // Only float and int parameters take an operator; a bool or trigger must use the one- or
        // two-element form.
        if (p->second == ParamDef::Bool || p->second == ParamDef::Trigger)
            fail(where, "\"" + c.param + "\" is a bool or trigger and cannot be compared with " + o);
        c.threshold = toFloat(threshold, where);
    }
    return c;
}

// Reads everything about a state except its transitions, which fromJson() adds once all the state
// names of the layer are known.
StateDef parseState(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "expected an object");
    StateDef s;
    s.name = text(j, "name", where, true);
    if (s.name.empty()) fail(where, "empty \"name\"");
    s.speed = number(j, "speed", 1, where);
    s.loop = boolean(j, "loop", true, where);
    std::string clip = text(j, "clip", where, false);
    if (!clip.empty()) {
        // An explicit length wins over the library's, and a clip unknown to the library lasts 1 s.
        // Without a clip name the state keeps a null clip and "length" is not read.
        ClipRef known = clips().get(clip);
        float length = number(j, "length", known ? known->length : 1.f, where);
        if (length < 0) fail(where, "\"length\" must not be negative");
        // The state gets a clip of its own instead of the library's, because the wrap mode follows
        // this state's "loop".
        s.clip = makeClip(clip, length, s.loop ? AnimationClip::Wrap::Loop : AnimationClip::Wrap::ClampForever);
    }
    return s;
}

}  // namespace

// Parameters are read first because conditions are checked against them, then each layer in two
// passes. The definition is returned only when everything has parsed; any error drops the partly
// built one, fills `error` and returns null.
std::shared_ptr<StateMachineDef> StateMachineDef::fromJson(const nlohmann::json& j, std::string& error) {
    error.clear();
    try {
        if (!j.is_object()) fail("", "the state machine must be a JSON object");
        auto def = std::make_shared<StateMachineDef>();
        std::map<std::string, ParamDef::Type> params;

        const json& ps = array(j, "params", "");
        for (std::size_t i = 0; i < ps.size(); ++i) {
            std::string where = entry("", "params", i, nameOf(ps[i]));
            ParamDef p = parseParam(ps[i], where);
            // emplace() leaves the map alone and reports false when the name is already there.
            if (!params.emplace(p.name, p.type).second) fail(where, "duplicate parameter name");
            def->params.push_back(std::move(p));
        }

        const json& ls = array(j, "layers", "");
        // A missing "layers" key comes back from array() as an empty array, so this one test
        // covers both cases.
        if (ls.empty()) fail("", "\"layers\" must be a non-empty array");
        std::set<std::string> layerNames;
        for (std::size_t li = 0; li < ls.size(); ++li) {
            const json& lj = ls[li];
            std::string lwhere = entry("", "layers", li, nameOf(lj));
            if (!lj.is_object()) fail(lwhere, "expected an object");
            LayerDef layer;
            layer.name = text(lj, "name", lwhere, false);
            // The second layer, if unnamed, becomes "Layer 1". Generated names go through the same
            // duplicate check, so they can clash with a layer explicitly given that name.
            if (layer.name.empty()) layer.name = "Layer " + std::to_string(li);
            if (!layerNames.insert(layer.name).second) fail(lwhere, "duplicate layer name");
            layer.weight = number(lj, "weight", 1, lwhere);
            if (layer.weight < 0 || layer.weight > 1) fail(lwhere, "\"weight\" must be between 0 and 1");
            layer.defaultState = text(lj, "default", lwhere, false);

            const json& ss = array(lj, "states", lwhere);
            if (ss.empty()) fail(lwhere, "\"states\" must be a non-empty array");
            std::set<std::string> stateNames;
            for (std::size_t si = 0; si < ss.size(); ++si) {
                std::string swhere = entry(lwhere, "states", si, nameOf(ss[si]));
                // Adds exactly one state per entry, so layer.states[si] and ss[si] stay paired for
                // the pass over transitions. It also proves that ss[si] is an object.
                layer.states.push_back(parseState(ss[si], swhere));
                if (!stateNames.insert(layer.states.back().name).second) fail(swhere, "duplicate state name");
            }
            // An empty default is allowed and leaves the choice to the machine, which starts in
            // the first state.
            if (!layer.defaultState.empty() && !stateNames.count(layer.defaultState))
                fail(lwhere, "default state \"" + layer.defaultState + "\" does not exist");

            // Transitions last, so they may point at states declared later.
            for (std::size_t si = 0; si < ss.size(); ++si) {
                std::string swhere = entry(lwhere, "states", si, nameOf(ss[si]));
                const json& ts = array(ss[si], "transitions", swhere);
                for (std::size_t ti = 0; ti < ts.size(); ++ti) {
                    std::string twhere = entry(swhere, "transitions", ti, "");
                    const json& tj = ts[ti];
                    if (!tj.is_object()) fail(twhere, "expected an object");
                    Transition t;
                    t.to = text(tj, "to", twhere, true);
                    if (!stateNames.count(t.to)) fail(twhere, "target state \"" + t.to + "\" does not exist");
                    // Having the key is what turns the exit time on, so 0 is a real exit time.
                    // Values above 1 are accepted and count whole loops of a looping state.
                    if (member(tj, "exitTime")) {
                        t.hasExitTime = true;
                        t.exitTime = number(tj, "exitTime", 1, twhere);
                        if (t.exitTime < 0) fail(twhere, "\"exitTime\" must not be negative");
                    }
                    const json& cs = array(tj, "when", twhere);
                    for (std::size_t ci = 0; ci < cs.size(); ++ci)
                        t.conditions.push_back(parseCondition(cs[ci], params, entry(twhere, "when", ci, "")));
                    // Order is kept, and it matters: at run time the first transition that holds
                    // wins.
                    layer.states[si].transitions.push_back(std::move(t));
                }
            }
            def->layers.push_back(std::move(layer));
        }
        return def;
    } catch (const ParseError& e) {
        error = e.message;
    } catch (const nlohmann::json::exception& e) {
        // Errors raised by the JSON library itself carry no entry path, so they get a general
        // prefix.
        error = std::string("malformed state machine: ") + e.what();
    }
    return nullptr;
}

}  // namespace eng
