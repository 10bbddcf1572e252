/*
 * Loads, checks, writes and copies C++ records through tables of named fields, and calls methods
 * by name. The record functions walk a TypeInfo's fields and hand each value to its field type,
 * while the scalar, enum and object reference helpers turn single JSON values into C++ ones and
 * back. Bad data throws DataError, which gains the key of each enclosing record on its way up.
 * By-name calls convert a loose argument with convertArg instead, which reports failure through
 * its return value and a text. Type and enum lookups go through one process-wide Registry.
 */
#include "engine/core/Reflect.h"

#include <cfloat>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

namespace eng {

std::string argToString(const Arg& a) {
    struct V {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        // std::to_string prints six decimals, so 1.5 becomes "1.500000"; a method taking a string
        // receives that text.
        std::string operator()(float v) const { return std::to_string(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(Vec3 v) const {
            return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
        }
    };
    return std::visit(V{}, a);
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const PropertyInfo* TypeInfo::property(std::string_view n) const {
    for (const auto& p : properties)
        if (p.name == n) return &p;
    return nullptr;
}

void TypeInfo::rememberCast(uint32_t slot, int32_t offset) const {
    // Slots skipped while growing are marked unknown, not as failed casts, so they are still
    // worked out on first use. Remembering slot 5 in an empty table makes six entries, with 0 to 4
    // unknown.
    if (slot >= casts_.size()) casts_.resize(slot + 1, kCastUnknown);
    casts_[slot] = offset;
}

uint32_t newCastSlot() {
    static uint32_t next = 0;
    return next++;
}

Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::add(std::string name, std::type_index t) {
    // Adding a C++ type again returns the existing entry and ignores the new name, so fields and
    // methods already registered stay.
    if (auto it = byType_.find(t); it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = t;
    // Both maps keep this raw pointer. It stays valid while types_ grows, because the list moves
    // the owning pointers and not the TypeInfo objects.
    TypeInfo* p = info.get();
    types_.push_back(std::move(info));
    byName_[name] = p;
    byType_[t] = p;
    return *p;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> v;
    for (auto& t : types_) v.push_back(t.get());
    return v;
}

void Registry::addEnum(std::type_index t, std::vector<std::string> names) { enums_[t] = std::move(names); }

const std::vector<std::string>* Registry::enumNames(std::type_index t) const {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : &it->second;
}

// --- by-name calls ----------------------------------------------------------------

bool convertArg(const Arg& a, int& out, std::string& err) {
    if (auto p = std::get_if<int>(&a)) return out = *p, true;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto p = std::get_if<float>(&a)) return out = static_cast<int>(*p), true;
    if (auto p = std::get_if<bool>(&a)) return out = *p ? 1 : 0, true;
    if (auto p = std::get_if<std::string>(&a)) {
        try {
            size_t used = 0;
            int v = std::stoi(*p, &used);
            // stoi stops at the first character it can't use, so the whole text must have been
            // consumed: "12abc" parses as 12 with used at 2 of 5 and is refused. Text with no
            // number or one too large throws, and ends in the same error.
            if (used == p->size()) return out = v, true;
        } catch (...) {}
        err = "'" + *p + "' is not an integer";
        return false;
    }
    // A call without an argument counts as zero, so a method that takes an integer can still be
    // called with none.
    if (std::holds_alternative<std::monostate>(a)) return out = 0, true;
    err = "expected an integer argument";
    return false;
}

bool convertArg(const Arg& a, bool& out, std::string& err) {
    if (auto p = std::get_if<bool>(&a)) return out = *p, true;
    if (auto p = std::get_if<int>(&a)) return out = *p != 0, true;
    if (auto p = std::get_if<std::string>(&a)) {
        if (*p == "true" || *p == "1") return out = true, true;
        if (*p == "false" || *p == "0") return out = false, true;
        err = "'" + *p + "' is not a boolean";
        return false;
    }
    if (std::holds_alternative<std::monostate>(a)) return out = false, true;
    err = "expected a boolean argument";
    return false;
}

bool convertArg(const Arg& a, float& out, std::string& err) {
    if (auto p = std::get_if<float>(&a)) return out = *p, true;
    if (auto p = std::get_if<int>(&a)) return out = static_cast<float>(*p), true;
    if (auto p = std::get_if<std::string>(&a)) {
        try {
            size_t used = 0;
            float v = std::stof(*p, &used);
            if (used == p->size()) return out = v, true;
        } catch (...) {}
        err = "'" + *p + "' is not a number";
        return false;
    }
    if (std::holds_alternative<std::monostate>(a)) return out = 0, true;
    err = "expected a number argument";
    return false;
}

bool convertArg(const Arg& a, std::string& out, std::string&) {
    out = argToString(a);
    return true;
}

// Only a vector or no argument at all converts; text such as "(1, 2, 3)" is not parsed back.
bool convertArg(const Arg& a, Vec3& out, std::string& err) {
    if (auto p = std::get_if<Vec3>(&a)) return out = *p, true;
    if (std::holds_alternative<std::monostate>(a)) return out = {}, true;
    err = "expected a vector argument";
    return false;
}

bool invokeByName(const TypeInfo& t, void* self, std::string_view method, const Arg& arg) {
    const MethodInfo* m = t.method(method);
    if (!m) return false;
    std::string err;
    // A refused argument is logged but still returns true, because the result says whether the
    // method exists. sendMessage therefore counts that component too.
    if (!m->invoke(self, arg, err)) Log::error(t.name + "." + m->name + ": " + err);
    return true;
}

// --- field types ------------------------------------------------------------------

namespace detail {

std::string brief(const Json& j, size_t limit) {
    // Written by hand rather than with dump(), which recurses once per level and copies
    // the whole value: a value nested 200,000 deep or megabytes long still gives a short text.
    std::string out;
    struct Frame {
        const Json* value;
        size_t next;  // index of the next element to write
    };
    // Takes the place of the call stack: one frame per open array or object, each pointing into
    // the caller's JSON, which must stay unchanged meanwhile.
    std::vector<Frame> stack;
    auto put = [&](const std::string& s) { out += s; };
    auto open = [&](const Json& v) {
        if (v.is_array()) {
            put("[");
            stack.push_back({&v, 0});
        } else if (v.is_object()) {
            put("{");
            stack.push_back({&v, 0});
        } else {
            // The replace handler swaps invalid UTF-8 for a substitute character; the default one
            // would throw while an error text is being built.
            std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
            if (s.size() > limit) s = s.substr(0, limit);
            put(s);
        }
    };
    open(j);
    while (!stack.empty() && out.size() <= limit) {
        Frame& f = stack.back();
        const Json& v = *f.value;
        if (f.next == v.size()) {
            put(v.is_array() ? "]" : "}");
            stack.pop_back();
            continue;
        }
        if (f.next > 0) put(", ");
        // The frame must be advanced before open() runs, since open() may push onto the stack and
        // move its storage, leaving f dangling. v refers to the JSON value itself and stays valid.
        size_t i = f.next++;
        if (v.is_array()) {
            open(v[i]);
        } else {
            auto it = v.begin();
            // Object iterators can't jump, so each member is reached by walking from the start.
            // The limit on the output keeps these walks few, as every member writes at least its
            // quoted key.
            std::advance(it, static_cast<std::ptrdiff_t>(i));
            put(Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ");
            open(it.value());
        }
    }
    if (out.size() > limit) out = out.substr(0, limit) + "...";
    return out;
}

void typeError(std::string_view expected, const Json& got) {
    throw DataError("expected " + std::string(expected) + ", got " + brief(got));
}

namespace {

[[noreturn]] void rangeError(std::string_view type, const Json& got) {
    throw DataError(brief(got) + " is out of range for " + std::string(type));
}

float readFloat(const Json& j, std::string_view expected) {
    if (!j.is_number()) typeError(expected, j);
    double x = j.get<double>();
    // Compared as a double before narrowing, so 1e39 is refused instead of turning into infinity.
    // The negated form also catches NaN, for which every comparison is false.
    if (!(std::fabs(x) <= static_cast<double>(FLT_MAX))) rangeError("a float", j);
    return static_cast<float>(x);
}

}  // namespace

void readScalar(bool& v, const Json& j) {
    if (j.is_boolean()) v = j.get<bool>();
    else if (j.is_number_integer() && (j == 0 || j == 1)) v = j == 1;
    else typeError("true or false", j);
}

void readScalar(int& v, const Json& j) {
    // Must be tested first, because is_number_integer is also true for unsigned values. Read as
    // int64_t, 18446744073709551615 would turn into -1 and pass the range check below.
    if (j.is_number_unsigned()) {
        uint64_t x = j.get<uint64_t>();
        if (x > static_cast<uint64_t>(INT32_MAX)) rangeError("a 32-bit integer", j);
        v = static_cast<int>(x);
    } else if (j.is_number_integer()) {
        int64_t x = j.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) rangeError("a 32-bit integer", j);
        v = static_cast<int>(x);
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) {
        double x = j.get<double>();
        // Whole-valued floats are accepted, so 3.0 reads as 3, while 2.5 falls through to the type
        // error. Infinity equals its own floor and is stopped only here, before a cast that would
        // be undefined.
        if (!(x >= INT32_MIN && x <= INT32_MAX)) rangeError("a 32-bit integer", j);
        v = static_cast<int>(x);
    } else {
        typeError("an integer", j);
    }
}

void readScalar(float& v, const Json& j) { v = readFloat(j, "a number"); }

void readScalar(double& v, const Json& j) {
    if (!j.is_number()) typeError("a number", j);
    v = j.get<double>();
}

void readScalar(std::string& v, const Json& j) {
    // Null reads as an empty string here, while the number and boolean readers refuse it.
    if (j.is_null()) v.clear();
    else if (j.is_string()) v = j.get<std::string>();
    else typeError("a string", j);
}

static void readFloats(const Json& j, float* out, size_t minN, size_t maxN, std::string_view what) {
    // The length is checked before anything is stored, so out needs room for maxN floats and no
    // more. Elements beyond a shorter array keep the defaults the caller put there.
    if (!j.is_array() || j.size() < minN || j.size() > maxN) typeError(what, j);
    for (size_t i = 0; i < j.size(); ++i) {
        // Checked here, although readFloat would also refuse it, so that the error quotes the
        // whole array and not just the one element.
        if (!j[i].is_number()) typeError(what, j);
        out[i] = readFloat(j[i], what);
    }
}

void readScalar(Vec2& v, const Json& j) {
    float f[2] = {0, 0};
    readFloats(j, f, 2, 2, "[x, y]");
    v = {f[0], f[1]};
}

void readScalar(Vec3& v, const Json& j) {
    float f[3] = {0, 0, 0};
    readFloats(j, f, 3, 3, "[x, y, z]");
    v = {f[0], f[1], f[2]};
}

void readScalar(Color& v, const Json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            auto hex = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
            try {
                // "#ff8000" gives 1, 128/255 (about 0.502) and 0, with alpha 1 because only
                // nine-character text carries its own. The colour is built before it is assigned,
                // so a throw from stoi leaves v as it was.
                v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
                return;
            } catch (...) {}
        }
        typeError("a colour \"#rrggbb\" or [r, g, b, a]", j);
    }
    float f[4] = {0, 0, 0, 1};
    readFloats(j, f, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
    v = {f[0], f[1], f[2], f[3]};
}

void readScalar(Quat& v, const Json& j) {
    float f[4] = {0, 0, 0, 1};
    readFloats(j, f, 3, 4, "Euler angles [pitch, yaw, roll] or a quaternion [x, y, z, w]");
    // The element count alone decides the meaning: three are Euler angles, four are a quaternion
    // taken as given, without normalising.
    v = j.size() == 4 ? Quat{f[0], f[1], f[2], f[3]} : Quat::euler(f[0], f[1], f[2]);
}

Json writeScalar(bool v) { return v; }
Json writeScalar(int v) { return v; }
Json writeScalar(float v) { return v; }
Json writeScalar(double v) { return v; }
Json writeScalar(const std::string& v) { return v; }
Json writeScalar(Vec2 v) { return Json::array({v.x, v.y}); }
Json writeScalar(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
Json writeScalar(Color v) { return Json::array({v.r, v.g, v.b, v.a}); }
Json writeScalar(Quat v) {
    // Written as three angles, so reading the value back takes the Euler branch of readScalar.
    Vec3 e = v.eulerAngles();
    return Json::array({e.x, e.y, e.z});
}

int readEnum(std::type_index t, const Json& j) {
    const auto* names = Registry::get().enumNames(t);
    if (j.is_number()) {
        int v = 0;
        readScalar(v, j);
        // A name's position in the list is its enum value, so with three names only 0 to 2 are
        // valid. An enum without registered names accepts any 32-bit integer, but no text.
        if (names && (v < 0 || v >= static_cast<int>(names->size())))
            throw DataError("enum value " + std::to_string(v) + " is out of range");
        return v;
    }
    if (j.is_string() && names) {
        for (size_t i = 0; i < names->size(); ++i)
            if ((*names)[i] == j.get<std::string>()) return static_cast<int>(i);
        std::string all;
        for (auto& n : *names) all += (all.empty() ? "" : ", ") + n;
        throw DataError("unknown value " + brief(j) + " (one of: " + all + ")");
    }
    typeError("an enum name or number", j);
}

Json writeEnum(std::type_index t, int v) {
    const auto* names = Registry::get().enumNames(t);
    // A value without a registered name is written as a plain number.
    if (names && v >= 0 && v < static_cast<int>(names->size())) return (*names)[static_cast<size_t>(v)];
    return v;
}

GameObject* readObjectRef(const Json& j, LoadContext& ctx) {
    if (j.is_null()) return nullptr;
    if (j.is_string()) {
        const std::string& path = j.get_ref<const std::string&>();
        if (path.empty()) return nullptr;
        // Paths are looked up through the load context, and an unknown one is an error. The
        // template branch below passes on whatever resolveTemplate returns, without a check of its
        // own.
        GameObject* o = ctx.resolveObject(path);
        if (!o) throw DataError("no object '" + path + "' in this file");
        return o;
    }
    if (j.is_object() && j.contains("template") && j["template"].is_string())
        return ctx.resolveTemplate(j["template"].get<std::string>());
    typeError("an object path, {\"template\": name} or null", j);
}

// Accepts the same shapes as readObjectRef but resolves nothing, since it has no load context. A
// path to an object that doesn't exist passes here and fails only when read.
void checkObjectRef(const Json& j) {
    if (j.is_null() || j.is_string()) return;
    if (j.is_object() && j.contains("template") && j["template"].is_string()) return;
    typeError("an object path, {\"template\": name} or null", j);
}

// An object on its way out (destroyed this frame, or a scene that is being unloaded) is
// written as nothing: by the time the data is read back it is gone.
Json writeObjectRef(const GameObject* o) { return o && !o->isDestroyed() ? Json(o->path()) : Json(); }

const TypeInfo& recordInfo(std::type_index t, const char* cppName) {
    const TypeInfo* info = Registry::get().find(t);
    if (!info) {
        Log::error(std::string("field of unregistered record type ") + cppName);
        // Shared by all unregistered types, so the caller still gets a valid reference. It has no
        // fields: writing gives an empty object, and reading any member throws.
        static TypeInfo empty;
        return empty;
    }
    return *info;
}

// Each member of a record's JSON object with its field, an error naming the member's key.
template <class Each>
void forEachMember(const TypeInfo& t, const Json& j, Each each) {
    // Null visits no members, so a record read from it keeps its present values, as do fields that
    // the JSON object leaves out.
    if (j.is_null()) return;
    if (!j.is_object()) typeError("an object of " + t.name, j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = t.field(it.key());
        if (!f) throw DataError("'" + t.name + "' has no field '" + it.key() + "'");
        try {
            each(*f, it.value());
        } catch (const DataError& e) {
            // Each nesting level puts its key in front, so a bad x inside pos reads "pos: x:
            // expected a number, got ...". Only DataError is caught; other exceptions pass through
            // without the key.
            throw DataError(it.key() + ": " + e.what());
        }
    }
}

void readRecord(const TypeInfo& t, void* self, const Json& j, LoadContext& ctx) {
    // Fields are stored one at a time, so when a member throws, those read before it keep their
    // new values. self must point to an object of the type t describes, because access works out
    // the field's address from it.
    forEachMember(t, j, [&](const FieldInfo& f, const Json& v) { f.type->read(f.access(self), v, ctx); });
}

Json writeRecord(const TypeInfo& t, const void* self) {
    Json o = Json::object();
    // access takes a non-const pointer even where the field is only being written out, hence the
    // cast.
    for (const auto& f : t.fields) o[f.name] = f.type->write(f.access(const_cast<void*>(self)));
    return o;
}

void checkRecord(const TypeInfo& t, const Json& j) {
    forEachMember(t, j, [](const FieldInfo& f, const Json& v) { f.type->check(v); });
}

void copyRecord(const TypeInfo& t, void* dst, const void* src, const CloneContext& ctx) {
    // The same access runs on both sides, so dst and src must both be records of type t. The clone
    // context goes to each field's copy, nested ones included.
    for (const auto& f : t.fields) f.type->copy(f.access(dst), f.access(const_cast<void*>(src)), ctx);
}

}  // namespace detail
}  // namespace eng
