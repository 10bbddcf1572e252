#pragma once
// The field and method registry.
//
// Each component type (and each plain record used inside components) registers its
// designer fields, in declared order, and its by-name methods exactly once. That one
// list drives scene loading, template cloning, SendMessage and button dispatch, and
// trace dumps, so nothing keeps a hand-written copy of the field list.
//
//   PROWL_COMPONENT(StatusC) {
//       r.field<&StatusC::health>("health");
//       r.method<&StatusC::Death>("Death");
//   }
//
// A field's registration also says who fills it when the data leaves it empty:
// filledAtRunTime(from) for values the game sets while it runs, filledByTheScene() for
// references a template leaves to the scene that instances it:
//
//   r.field<&AttackTriggerC::pet>("pet").filledAtRunTime("the pet summoned by the skill");
//
// A type may add read-only properties of its live state, which traces read like fields:
//   r.property("state", [](const Animator& a) -> Json { return a.machine()->currentState(0); });

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

class Component;
class GameObject;
class TypeInfo;
struct LoadContext;
struct CloneContext;

using Json = nlohmann::json;

// Argument of a by-name call: none, int, bool, float, string or 3-vector.
using Arg = std::variant<std::monostate, int, bool, float, std::string, Vec3>;
std::string argToString(const Arg& a);

// A data error: the loader adds the file and object before reporting it.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How one C++ type of field reads from data, writes to traces and copies into a clone.
class FieldType {
public:
    virtual ~FieldType() = default;
    virtual void read(void* field, const Json& j, LoadContext& ctx) const = 0;
    virtual Json write(const void* field) const = 0;
    virtual void copy(void* dst, const void* src, const CloneContext& ctx) const = 0;
    virtual std::string_view typeName() const = 0;
    // Throws DataError when `j` could not be read into a field of this type; checks what
    // can be known without an object to read into (references resolve only on reading).
    virtual void check(const Json& /*j*/) const {}
};

// Who fills a field that the data leaves empty. Checks of the content (every reference a
// component needs is set) pass over the fields the registration says are filled elsewhere.
enum class FieldFill : uint8_t {
    ByData,     // the data sets it
    AtRunTime,  // the component (or whoever spawns it) sets it while the game runs
    ByScene,    // templates leave it to the scene that instances them
};

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    void* (*access)(void* self) = nullptr;
    FieldFill fill = FieldFill::ByData;
    std::string fillNote;  // where the value comes from, when not from the data
};

// A read-only view of live state that is not a designer field (the state an animation
// machine is in, a rectangle on screen): traces read it by name like a field, loading and
// cloning never see it.
struct PropertyInfo {
    std::string name;
    std::function<Json(void* self)> read;
};

enum class ArgKind { None, Int, Bool, Float, String, Vec3 };

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // Calls the method on `self`; returns false and fills `error` when the argument
    // cannot be converted to what the method takes.
    bool (*invoke)(void* self, const Arg& arg, std::string& error) = nullptr;
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    bool isComponent = false;
    uint32_t hooks = 0;  // which per-frame hooks the component overrides (World::Hook bits)
    Component* (*create)() = nullptr;
    void* (*self)(Component*) = nullptr;  // component -> pointer handed to field accessors
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<PropertyInfo> properties;

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    const PropertyInfo* property(std::string_view n) const;

    // Remembered answers of "what is a component of exactly this type, seen as the
    // class with cast slot `slot`": the byte offset from the Component base to that
    // class, kCastNone when it is not one, kCastUnknown until first asked.
    static constexpr int32_t kCastUnknown = INT32_MIN;
    static constexpr int32_t kCastNone = INT32_MIN + 1;
    int32_t cachedCast(uint32_t slot) const { return slot < casts_.size() ? casts_[slot] : kCastUnknown; }
    void rememberCast(uint32_t slot, int32_t offset) const;

private:
    mutable std::vector<int32_t> casts_;
};

// A small number per class that components are looked up as (getComponent<T>).
uint32_t newCastSlot();
template <class T>
uint32_t castSlot() {
    static const uint32_t slot = newCastSlot();
    return slot;
}

// Looks up registered types by name or C++ type.
class Registry {
public:
    static Registry& get();
    TypeInfo& add(std::string name, std::type_index t);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index t) const;
    template <class T>
    const TypeInfo* of() const {
        return find(std::type_index(typeid(T)));
    }
    std::vector<const TypeInfo*> all() const;

    // Enum names for data files ("MeleeFwd" as well as 0).
    void addEnum(std::type_index t, std::vector<std::string> names);
    const std::vector<std::string>* enumNames(std::type_index t) const;

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::type_index, std::vector<std::string>> enums_;
};

template <class T>
const FieldType& fieldTypeOf();

// Fluent registration of one type's fields and methods.
template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {}

    template <auto Member>
    TypeBuilder& field(std::string name) {
        using M = std::remove_cvref_t<decltype(std::declval<C&>().*Member)>;
        t_.fields.push_back(
            {std::move(name), &fieldTypeOf<M>(), [](void* s) -> void* { return &(static_cast<C*>(s)->*Member); }});
        return *this;
    }

    // The field registered last is set while the game runs; `from` says by what.
    TypeBuilder& filledAtRunTime(std::string from) { return fill(FieldFill::AtRunTime, std::move(from)); }
    // The field registered last is left empty by templates for the scene that instances them.
    TypeBuilder& filledByTheScene(std::string what = {}) { return fill(FieldFill::ByScene, std::move(what)); }

    template <auto Method>
    TypeBuilder& method(std::string name) {
        t_.methods.push_back(makeMethod<Method>(std::move(name), Method));
        return *this;
    }

    // A read-only property: `read` turns the object into the value traces show.
    TypeBuilder& property(std::string name, Json (*read)(const C&)) {
        t_.properties.push_back({std::move(name), [read](void* s) { return read(*static_cast<const C*>(s)); }});
        return *this;
    }

private:
    TypeBuilder& fill(FieldFill how, std::string note) {
        if (t_.fields.empty()) throw std::logic_error(t_.name + ": a usage note needs a field before it");
        t_.fields.back().fill = how;
        t_.fields.back().fillNote = std::move(note);
        return *this;
    }

    template <class A>
    static bool convert(const Arg& a, A& out, std::string& err);

    // B may be a base of C (methods shared through a base class register on each user).
    template <auto Method, class B, class R, class... Args>
    static MethodInfo makeMethod(std::string name, R (B::*)(Args...)) {
        static_assert(std::is_base_of_v<B, C>, "method of an unrelated class");
        static_assert(sizeof...(Args) <= 1, "by-name methods take at most one argument");
        MethodInfo m;
        m.name = std::move(name);
        if constexpr (sizeof...(Args) == 0) {
            m.arg = ArgKind::None;
            m.invoke = [](void* s, const Arg&, std::string&) {
                (static_cast<C*>(s)->*Method)();
                return true;
            };
        } else {
            using A = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args...>>>;
            m.arg = kindOf<A>();
            m.invoke = [](void* s, const Arg& a, std::string& err) {
                A v{};
                if (!convert<A>(a, v, err)) return false;
                (static_cast<C*>(s)->*Method)(v);
                return true;
            };
        }
        return m;
    }

    template <class A>
    static constexpr ArgKind kindOf() {
        if constexpr (std::is_same_v<A, bool>) return ArgKind::Bool;
        else if constexpr (std::is_same_v<A, int>) return ArgKind::Int;
        else if constexpr (std::is_same_v<A, float>) return ArgKind::Float;
        else if constexpr (std::is_same_v<A, std::string>) return ArgKind::String;
        else if constexpr (std::is_same_v<A, Vec3>) return ArgKind::Vec3;
        else static_assert(sizeof(A) == 0, "unsupported by-name argument type");
    }

    TypeInfo& t_;
};

bool convertArg(const Arg& a, int& out, std::string& err);
bool convertArg(const Arg& a, bool& out, std::string& err);
bool convertArg(const Arg& a, float& out, std::string& err);
bool convertArg(const Arg& a, std::string& out, std::string& err);
bool convertArg(const Arg& a, Vec3& out, std::string& err);

template <class C>
template <class A>
bool TypeBuilder<C>::convert(const Arg& a, A& out, std::string& err) {
    return convertArg(a, out, err);
}

// Registers a component type; its fields and methods are added in the body.

template <class C>
TypeInfo& registerComponentType(const char* name) {
    TypeInfo& t = Registry::get().add(name, std::type_index(typeid(C)));
    t.isComponent = true;
    t.create = []() -> Component* { return new C(); };
    t.self = [](Component* c) -> void* { return static_cast<C*>(c); };
    t.hooks = C::template hookMask<C>();
    return t;
}

template <class C>
TypeInfo& registerRecordType(const char* name) {
    TypeInfo& t = Registry::get().add(name, std::type_index(typeid(C)));
    t.isComponent = false;
    return t;
}

// Registers the names of an enum's values, in value order from 0.
template <class E>
void registerEnum(std::vector<std::string> names) {
    Registry::get().addEnum(std::type_index(typeid(E)), std::move(names));
}

// Calls a registered method by name on one object, self being the registered type.
// Returns true when the type has such a method (whether or not the argument fitted).
bool invokeByName(const TypeInfo& t, void* self, std::string_view method, const Arg& arg);

}  // namespace eng

#define PROWL_REG_CAT2(a, b) a##b
#define PROWL_REG_CAT(a, b) PROWL_REG_CAT2(a, b)

// Body receives `r`, a TypeBuilder<T>.
#define PROWL_COMPONENT(T)                                                                                             \
    static void PROWL_REG_CAT(prowlRegister_, T)(::eng::TypeBuilder<T> & r);                                           \
    static const bool PROWL_REG_CAT(prowlRegistered_, T) = [] {                                                        \
        ::eng::TypeBuilder<T> b(::eng::registerComponentType<T>(#T));                                                  \
        PROWL_REG_CAT(prowlRegister_, T)(b);                                                                           \
        return true;                                                                                                   \
    }();                                                                                                               \
    static void PROWL_REG_CAT(prowlRegister_, T)([[maybe_unused]] ::eng::TypeBuilder<T> & r)

#define PROWL_RECORD(T)                                                                                                \
    static void PROWL_REG_CAT(prowlRegister_, T)(::eng::TypeBuilder<T> & r);                                           \
    static const bool PROWL_REG_CAT(prowlRegistered_, T) = [] {                                                        \
        ::eng::TypeBuilder<T> b(::eng::registerRecordType<T>(#T));                                                     \
        PROWL_REG_CAT(prowlRegister_, T)(b);                                                                           \
        return true;                                                                                                   \
    }();                                                                                                               \
    static void PROWL_REG_CAT(prowlRegister_, T)([[maybe_unused]] ::eng::TypeBuilder<T> & r)
