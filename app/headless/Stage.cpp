/*
 * Turns one staging line of an input script into a checked event, carries such an event out on a
 * live world, and writes it back as script text. parseStage resolves types, fields, methods and
 * statics through the registry and keeps only strings and numbers in the event, so applyStage
 * looks the same names up again when the event is due and only then finds the object. Both go
 * through findFieldTarget, findStatic, findMethod and callArgument, which keeps the early check
 * and the later write in agreement. applyStage counts on an event that parseStage accepted: it
 * parses the text as JSON and indexes the numbers without testing them first.
 */
#include "app/headless/Stage.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/HostRecorder.h"

namespace prowl::headless {

namespace {

using Json = nlohmann::json;
using Kind = InputEvent::Kind;

// The next word of `s` from `pos`: up to a blank, or a text in double quotes (with \" and
// backslash escapes inside). False with `error` for an unclosed quote; an empty word at the end of the line.
bool nextWord(const std::string& s, size_t& pos, std::string& word, std::string& error) {
    // pos ends just past the word, so repeated calls walk along the line, and an empty word with a
    // true result means that nothing is left.
    word.clear();
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    // A quote opens a quoted word only as its first character; further in, as in a"b, it is an
    // ordinary character. The closing quote ends the word even when no blank follows it.
    if (pos < s.size() && s[pos] == '"') {
        for (++pos; pos < s.size(); ++pos) {
            // The character after a backslash is taken literally, whatever it is: \" gives a quote
            // and \n gives the letter n, not a line break.
            if (s[pos] == '\\' && pos + 1 < s.size()) word += s[++pos];
            else if (s[pos] == '"') return ++pos, true;
            else word += s[pos];
        }
        error = "a quoted name is not closed";
        return false;
    }
    while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t') word += s[pos++];
    return true;
}

// A word as a script writes it: in quotes when it is empty or holds a blank, a quote, a
// backslash or a '#' (which would start a comment).
std::string quoted(const std::string& w) {
    // The reverse of nextWord: Big "One" becomes "Big \"One\"" and reads back as the same word.
    // The empty word needs its quotes, or it would vanish from the line and the next word would
    // take its place.
    if (!w.empty() && w.find_first_of(" \t\"\\#") == std::string::npos) return w;
    std::string out = "\"";
    for (char c : w) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Takes the whole text or nothing: "1.5m" fails because stof stops after three of its four
// characters. stof also accepts "nan" and "inf", which isfinite turns away, and it throws on text
// without a number or out of range, which counts as a plain false here.
bool readFloat(const std::string& text, float& out) {
    try {
        size_t used = 0;
        out = std::stof(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// "Class.name" -> ("Class", "name"); false when either side is empty.
bool splitMember(const std::string& member, std::string& owner, std::string& name) {
    // The first dot splits, so "A.b.c" gives "A" and "b.c".
    size_t dot = member.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == member.size()) return false;
    owner = member.substr(0, dot);
    name = member.substr(dot + 1);
    return true;
}

// Joins the names for an error message, with "none" standing in for an empty list.
std::string names(const std::vector<std::string>& all) {
    std::string out;
    for (const auto& n : all) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// The pseudo-fields every object has, for `set <path> object.<name>`.
const eng::FieldType* objectFieldType(const std::string& name) {
    if (name == "active") return &eng::fieldTypeOf<bool>();
    if (name == "tag") return &eng::fieldTypeOf<std::string>();
    if (name == "layer") return &eng::fieldTypeOf<int>();
    return nullptr;
}

// What a `set` writes to: the registered field, or "enabled" of any component.
struct FieldTarget {
    const eng::TypeInfo* type = nullptr;    // null for the object's own pseudo-fields
    const eng::FieldInfo* field = nullptr;  // null for "enabled" and object fields
    const eng::FieldType* fieldType = nullptr;
};

// Says where a `set` goes and which type its value must have. On success fieldType is set; the
// null pattern of type and field tells applyStage which of the three ways of writing to use.
bool findFieldTarget(const std::string& member, FieldTarget& out, std::string& error) {
    std::string owner, name;
    if (!splitMember(member, owner, name)) {
        error = "wants Component.field, got '" + member + "'";
        return false;
    }
    // "object" is taken before the registry is asked, so a component type registered under that
    // name could not be reached from here.
    if (owner == "object") {
        out.fieldType = objectFieldType(name);
        if (!out.fieldType) error = "object has no field '" + name + "' (active, tag, layer)";
        return out.fieldType != nullptr;
    }
    const eng::TypeInfo* t = eng::Registry::get().find(owner);
    if (!t || !t->isComponent) {
        error = "unknown component type '" + owner + "'";
        return false;
    }
    out.type = t;
    // Registered fields come first: a component that registers its own "enabled" has that field
    // written, and the general switch below is used only when there is none.
    out.field = t->field(name);
    if (out.field) {
        out.fieldType = out.field->type;
        return true;
    }
    if (name == "enabled") {
        out.fieldType = &eng::fieldTypeOf<bool>();
        return true;
    }
    std::vector<std::string> all;
    for (const auto& f : t->fields) all.push_back(f.name);
    all.push_back("enabled");
    error = owner + " has no field '" + name + "' (fields: " + names(all) + ")";
    return false;
}

// The value text as the JSON a field of `type` reads: JSON when it is JSON and fits, else
// the text itself as a string when that fits. False with the type's complaint.
bool valueFor(const eng::FieldType& type, const std::string& text, Json& out, std::string& error) {
    // With exceptions off, text that is not JSON comes back as a discarded value instead of
    // throwing, which leads on to the plain text attempt.
    Json parsed = Json::parse(text, nullptr, false);
    bool isJson = !parsed.is_discarded();
    // For a text field whose type refuses numbers, the value 12 fails here as a number and is
    // tried again below as the string "12". error may therefore hold a complaint even when the
    // result is true; callers must go by the result.
    try {
        if (isJson) {
            type.check(parsed);
            out = std::move(parsed);
            return true;
        }
    } catch (const eng::DataError& e) {
        error = e.what();
        // A value already written as a JSON string gets no second try, since that would take its
        // quotes as part of the text.
        if (parsed.is_string()) return false;
    }
    try {
        type.check(Json(text));
        out = Json(text);
        return true;
    } catch (const eng::DataError& e) {
        // When the text was JSON, the complaint about the parsed value is kept, as it says more
        // than one about the fallback string: for [1, 2] the useful message concerns the array.
        if (!isJson) error = e.what();
    }
    return false;
}

// Object references in staged values name live objects by script path or name.
struct LiveContext final : eng::LoadContext {
    explicit LiveContext(eng::World& w) : world(w) {}
    eng::GameObject* resolveObject(const std::string& path) override;
    eng::GameObject* resolveTemplate(const std::string& name) override {
        std::string error;
        eng::GameObject* root = eng::content().templateRoot(world, name, error);
        // Thrown as a DataError so that applyStage's handlers turn a missing template into an
        // ordinary event error.
        if (!root) throw eng::DataError(error);
        return root;
    }
    eng::World& world;
};

// A path names an object from the scene root (inactive ones too); a plain name that is no
// root falls back to the first active object of that name anywhere.
eng::GameObject* findObject(eng::World& w, const std::string& path) {
    if (eng::GameObject* o = resolvePath(w, path)) return o;
    // Only a path without a slash gets the search by name; "Room/Door" must resolve from the root
    // or not at all.
    return path.find('/') == std::string::npos ? w.find(path) : nullptr;
}

eng::GameObject* LiveContext::resolveObject(const std::string& path) { return findObject(world, path); }

// The argument of a by-name call as the method takes it; false with the reason.
bool callArgument(eng::ArgKind kind, const InputEvent& e, eng::Arg& out, std::string& error) {
    // Runs twice for each call event: in parseStage to refuse a bad argument early, with the
    // result dropped, and in applyStage to build the argument that is passed on.
    switch (kind) {
        case eng::ArgKind::None:
            if (!e.text.empty()) error = "takes no argument";
            out = std::monostate{};
            return e.text.empty();
        case eng::ArgKind::Vec3: {
            // The numbers were split out of the text by parseStage, so the text itself is not
            // looked at here.
            if (e.numbers.size() != 3) {
                error = "wants a vector x y z";
                return false;
            }
            out = eng::Vec3{e.numbers[0], e.numbers[1], e.numbers[2]};
            return true;
        }
        case eng::ArgKind::String: out = e.text; return true;
        case eng::ArgKind::Int:
        case eng::ArgKind::Bool:
        case eng::ArgKind::Float: {
            const char* what = kind == eng::ArgKind::Int    ? "an integer"
                               : kind == eng::ArgKind::Bool ? "true or false"
                                                            : "a number";
            // The argument carries the script's text. The typed v below only tests whether that
            // text converts, and is then dropped.
            out = e.text;
            std::string why;
            bool fits = false;
            if (kind == eng::ArgKind::Int) {
                int v = 0;
                fits = eng::convertArg(out, v, why);
            } else if (kind == eng::ArgKind::Bool) {
                bool v = false;
                fits = eng::convertArg(out, v, why);
            } else {
                float v = 0;
                fits = eng::convertArg(out, v, why);
            }
            if (!fits) error = "wants " + std::string(what) + ", got '" + e.text + "'";
            return fits;
        }
    }
    return false;
}

// Gives two results: the method, and through `type` the component type that owns it, whose name
// applyStage needs to find the component on the object.
const eng::MethodInfo* findMethod(const std::string& member, const eng::TypeInfo*& type, std::string& error) {
    std::string owner, name;
    if (!splitMember(member, owner, name)) {
        error = "wants Component.method, got '" + member + "'";
        return nullptr;
    }
    type = eng::Registry::get().find(owner);
    if (!type || !type->isComponent) {
        error = "unknown component type '" + owner + "'";
        return nullptr;
    }
    if (const eng::MethodInfo* m = type->method(name)) return m;
    std::vector<std::string> all;
    for (const auto& m : type->methods) all.push_back(m.name);
    error = owner + " has no method '" + name + "' (methods: " + names(all) + ")";
    return nullptr;
}

const eng::StaticInfo* findStatic(const std::string& member, std::string& error) {
    std::string owner, name;
    if (!splitMember(member, owner, name)) {
        error = "wants Class.name, got '" + member + "'";
        return nullptr;
    }
    if (const eng::StaticInfo* s = eng::Statics::find(owner, name)) return s;
    // Lists the statics of the named class only, so a misspelt class shows up as "has: none".
    std::vector<std::string> all;
    for (const auto& s : eng::Statics::fields())
        if (s.owner == owner) all.push_back(s.name);
    error = "no static '" + member + "' (" + owner + " has: " + names(all) + ")";
    return nullptr;
}

// A text after the words: as it stands, or a JSON string when it starts with a quote.
bool argumentText(const std::string& rest, std::string& out, std::string& error) {
    if (rest.empty() || rest[0] != '"') {
        out = rest;
        return true;
    }
    // The whole rest must be one string, so "a" b is refused. A failed parse gives a discarded
    // value, which is not a string either, so the single test below covers both cases.
    Json j = Json::parse(rest, nullptr, false);
    if (!j.is_string()) {
        error = "a quoted argument must be one JSON string, got " + rest;
        return false;
    }
    out = j.get<std::string>();
    return true;
}

}  // namespace

// Callers should ask this before parseStage, which takes a verb it does not recognise for a call.
// A new verb has to be added in both places.
bool isStageVerb(std::string_view verb) {
    return verb == "set" || verb == "call" || verb == "static" || verb == "place" || verb == "host" || verb == "quit";
}

// Expects a fresh event and an empty error: numbers are appended to those already there, and the
// place branch reads a filled error as a failure.
bool parseStage(const std::string& verb, const std::string& rest, InputEvent& e, std::string& error) {
    size_t pos = 0;
    // Takes the next word as a required one. An empty quoted word "" is refused like a missing
    // one.
    auto take = [&](std::string& into, const char* what) {
        if (!nextWord(rest, pos, into, error)) return false;
        if (into.empty()) error = verb + " wants " + what;
        return !into.empty();
    };
    auto remainder = [&] { return trim(rest.substr(std::min(pos, rest.size()))); };
    // `why` is often `error` itself. That works because the whole message is built before it is
    // assigned; appending to error piece by piece would destroy the reason first.
    auto fail = [&](const std::string& why) {
        error = verb + " " + (e.name.empty() ? "" : e.name + " ") + e.member + ": " + why;
        return false;
    };

    if (verb == "quit") {
        e.kind = Kind::Quit;
        if (!trim(rest).empty()) error = "quit takes no arguments";
        return trim(rest).empty();
    }
    if (verb == "host") {
        e.kind = Kind::Host;
        if (!take(e.member, "a callback name")) return false;
        return argumentText(remainder(), e.text, error);
    }
    if (verb == "static") {
        e.kind = Kind::Static;
        if (!take(e.member, "Class.name and a value")) return false;
        std::string value = remainder();
        if (value.empty()) return fail("wants a value");
        const eng::StaticInfo* s = findStatic(e.member, error);
        if (!s) return fail(error);
        Json j;
        if (!valueFor(*s->type, value, j, error)) return fail(error);
        // Stored as JSON whatever way it was written, so hello becomes "hello" with its quotes.
        // applyStage can then parse it without guessing, and stageText can write it out unchanged.
        e.text = j.dump();
        return true;
    }
    if (!take(e.name, "an object path")) return false;
    if (verb == "place") {
        e.kind = Kind::Place;
        std::string number;
        // The loop stops both at the end of the line and at an unclosed quote; the test of error
        // after it tells the two apart.
        while (nextWord(rest, pos, number, error) && !number.empty()) {
            float v = 0;
            if (!readFloat(number, v)) return fail("wants numbers x y z [yaw], got '" + number + "'");
            e.numbers.push_back(v);
        }
        if (!error.empty()) return false;
        if (e.numbers.size() != 3 && e.numbers.size() != 4) return fail("wants x y z and an optional yaw");
        return true;
    }
    if (!take(e.member, verb == "set" ? "a Component.field" : "a Component.method")) return false;
    if (verb == "set") {
        e.kind = Kind::Set;
        std::string value = remainder();
        if (value.empty()) return fail("wants a value");
        FieldTarget target;
        if (!findFieldTarget(e.member, target, error)) return fail(error);
        Json j;
        if (!valueFor(*target.fieldType, value, j, error)) return fail(error);
        e.text = j.dump();
        return true;
    }
    // call
    e.kind = Kind::Call;
    const eng::TypeInfo* type = nullptr;
    const eng::MethodInfo* m = findMethod(e.member, type, error);
    if (!m) return fail(error);
    std::string arg = remainder();
    // Blanking brackets and commas makes [1, 2, 3], 1,2,3 and 1 2 3 the same three numbers. The
    // text as written is kept beside them, but callArgument and stageText go by the numbers.
    if (m->arg == eng::ArgKind::Vec3) {
        size_t at = 0;
        std::string part;
        std::string list = arg;
        for (char& c : list)
            if (c == '[' || c == ']' || c == ',') c = ' ';
        while (nextWord(list, at, part, error) && !part.empty()) {
            float v = 0;
            if (!readFloat(part, v)) return fail("wants a vector x y z, got '" + arg + "'");
            e.numbers.push_back(v);
        }
        e.text = arg;
    } else if (m->arg == eng::ArgKind::String) {
        if (!argumentText(arg, e.text, error)) return fail(error);
    } else {
        e.text = arg;
    }
    // The converted argument is thrown away; this only moves a bad argument's error from the frame
    // it is due in to the reading of the script.
    eng::Arg checked;
    if (!callArgument(m->arg, e, checked, error)) return fail(error);
    return true;
}

bool applyStage(eng::World& w, const InputEvent& e, std::string& error) {
    // Puts the event as the script writes it in front of the reason. As in parseStage, `why` may
    // be `error` itself, so the message must be complete before it is assigned.
    auto fail = [&](const std::string& why) {
        error = stageText(e) + ": " + why;
        return false;
    };
    LiveContext ctx(w);
    if (e.kind == Kind::Host) {
        // Messages can be staged only while the current host is a HostRecorder; with another kind
        // of host the cast gives null and the event fails.
        auto* recorder = dynamic_cast<eng::HostRecorder*>(&eng::host());
        if (!recorder) return fail("this host takes no staged messages");
        recorder->deliver({e.member, e.text});
        return true;
    }
    if (e.kind == Kind::Static) {
        const eng::StaticInfo* s = findStatic(e.member, error);
        if (!s) return fail(error);
        // The text has to be the JSON that parseStage dumped: the handler is there for values that
        // do not fit or references that do not resolve, not for a syntax error.
        try {
            s->write(Json::parse(e.text), ctx);
        } catch (const eng::DataError& d) {
            return fail(d.what());
        }
        return true;
    }
    eng::GameObject* o = findObject(w, e.name);
    if (!o) return fail("no object at '" + e.name + "'");
    if (e.kind == Kind::Place) {
        // parseStage let through three or four numbers only, so these indexes exist. With three,
        // the position alone is set.
        eng::Vec3 p{e.numbers[0], e.numbers[1], e.numbers[2]};
        if (e.numbers.size() == 4) o->transform().setPositionAndRotation(p, eng::Quat::euler(0, e.numbers[3], 0));
        else o->transform().setPosition(p);
        // Bodies follow their transform; placing them at once keeps a query this frame honest.
        for (const auto& c : o->components())
            if (auto* collider = dynamic_cast<eng::Collider*>(c.get()); collider && collider->body())
                collider->syncPose();
        return true;
    }
    if (e.kind == Kind::Set) {
        FieldTarget target;
        if (!findFieldTarget(e.member, target, error)) return fail(error);
        Json value = Json::parse(e.text);
        // Pseudo-fields read through their field type too, so they take what a check let pass.
        auto read = [&](auto scratch) {
            target.fieldType->read(&scratch, value, ctx);
            return scratch;
        };
        try {
            // A null type marks one of the object's own pseudo-fields. The split below cannot
            // fail, since findFieldTarget has already done it, and the last branch can only be
            // layer.
            if (!target.type) {
                std::string owner, name;
                splitMember(e.member, owner, name);
                if (name == "active") o->setActive(read(false));
                else if (name == "tag") o->setTag(read(std::string()));
                else o->setLayer(read(0));
                return true;
            }
            eng::Component* c = o->getComponent(std::string_view(target.type->name));
            if (!c) return fail("no " + target.type->name + " on '" + e.name + "'");
            // A null field here means the general "enabled". A registered field is read straight
            // into its place in the component, so no setter of the component is called from here.
            if (!target.field) c->setEnabled(read(false));
            else target.field->type->read(target.field->access(c->registrySelf()), value, ctx);
        } catch (const eng::DataError& d) {
            return fail(d.what());
        }
        return true;
    }
    // call
    const eng::TypeInfo* type = nullptr;
    const eng::MethodInfo* m = findMethod(e.member, type, error);
    if (!m) return fail(error);
    eng::Component* c = o->getComponent(std::string_view(type->name));
    if (!c) return fail("no " + type->name + " on '" + e.name + "'");
    eng::Arg arg;
    if (!callArgument(m->arg, e, arg, error)) return fail(error);
    std::string why;
    // An argument that passed its check can still be refused by the call itself, which then gives
    // its own reason.
    if (!m->invoke(c->registrySelf(), arg, why)) return fail(why);
    return true;
}

// Must stay readable by parseStage, since recordings are made of these lines. An event of a kind
// that is not staged gives an empty text.
std::string stageText(const InputEvent& e) {
    switch (e.kind) {
        case Kind::Set: return "set " + quoted(e.name) + " " + e.member + " " + e.text;
        case Kind::Static: return "static " + e.member + " " + e.text;
        // The argument is written as a JSON string even when it is empty, and argumentText undoes
        // that: an empty one goes out as "" and comes back empty.
        case Kind::Host: return "host " + quoted(e.member) + " " + Json(e.text).dump();
        case Kind::Quit: return "quit";
        case Kind::Place: {
            std::string out = "place " + quoted(e.name);
            for (float v : e.numbers) out += " " + formatFloat(v);
            return out;
        }
        case Kind::Call: {
            std::string out = "call " + quoted(e.name) + " " + e.member;
            // Numbers go first because a vector call holds both its numbers and its original text;
            // writing the text as well would double the argument.
            if (!e.numbers.empty()) {
                for (float v : e.numbers) out += " " + formatFloat(v);
            } else if (!e.text.empty()) {
                // A string argument goes in quotes when reading it back could change it.
                bool plain = e.text[0] != '"' && trim(e.text) == e.text && e.text.find('#') == std::string::npos;
                // idle stays bare, while run #2 is written as "run #2" so that the # does not
                // start a comment. An empty argument writes nothing and reads back as empty.
                out += " " + (plain ? e.text : Json(e.text).dump());
            }
            return out;
        }
        default: return {};
    }
}

}  // namespace prowl::headless
