/*
 * Maps a C++ field type at compile time to one FieldType object that reads it from Json, checks
 * Json with no object to fill, writes it out and copies it into a clone. fieldTypeOf makes the
 * choice; arrays call it again for their elements and records hand over to functions driven by
 * TypeInfo. LoadContext travels down through reads and CloneContext through copies. Copied
 * references come out right only when the CloneContext has been filled and then sealed. A
 * DataError thrown for an array element is passed on with its index in front.
 */
#pragma once
// The field types the registry understands, and how each reads from data, writes
// to traces and copies into a clone. Component and record types get theirs from the
// registry; references to objects inside a template are remapped to the copy.

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"

namespace eng {

// What a field needs from the file being loaded.
struct LoadContext {
    virtual ~LoadContext() = default;
    // An object of the same file by path ("Player/Model") or unique name; null if none.
    virtual GameObject* resolveObject(const std::string& path) = 0;
    // The root of a template by name, loading it on first use; throws DataError if absent.
    virtual GameObject* resolveTemplate(const std::string& name) = 0;
};

// Old -> new mapping while a template tree is copied: the pairs in the order they were
// made, and sorted by the old one for the lookups (seal() sorts, once the tree is made).
// The world keeps one and reuses its room, so a copy allocates no bookkeeping.
struct CloneContext {
    template <class T>
    using Pairs = std::vector<std::pair<const T*, T*>>;
    // Filled by whoever makes the copies, in creation order. map() does not look here, so a pair
    // added after seal() stays unknown to it until the next seal().
    Pairs<GameObject> objects;
    Pairs<Component> components;

    // Clearing a vector keeps its capacity, which is what lets the next copy reuse the room. The
    // sorted lists must go too, or map() would still answer with pairs of the previous copy.
    void clear() {
        objects.clear();
        components.clear();
        sortedObjects_.clear();
        sortedComponents_.clear();
    }
    // Sorts copies, so the public lists keep their creation order. Must run after the last pair is
    // added and before the first map(): with the sorted lists empty, map() returns its argument
    // and the clone's references would keep pointing into the template.
    void seal() {
        sortedObjects_.assign(objects.begin(), objects.end());
        sortedComponents_.assign(components.begin(), components.end());
        std::sort(sortedObjects_.begin(), sortedObjects_.end(), byOld<GameObject>);
        std::sort(sortedComponents_.begin(), sortedComponents_.end(), byOld<Component>);
    }
    // With pairs A to A2 and B to B2, map(B) gives B2, while map(X) for an object outside the
    // copied tree gives X itself, so outward references stay shared with the template.
    GameObject* map(GameObject* o) const { return find(sortedObjects_, o); }
    Component* map(Component* c) const { return find(sortedComponents_, c); }

private:
    template <class T>
    static bool byOld(const std::pair<const T*, T*>& a, const std::pair<const T*, T*>& b) {
        // The objects are separate allocations, and the built-in < on unrelated pointers has no
        // guaranteed order; std::less has one. Sorting and searching must both use this same
        // order.
        return std::less<const T*>()(a.first, b.first);
    }
    template <class T>
    static T* find(const Pairs<T>& sorted, T* from) {
        // Binary search for the first pair not ordered before `from`. The null second half of the
        // key is never compared, since byOld looks only at the first.
        auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair<const T*, T*>(from, nullptr), byOld<T>);
        // lower_bound stops at the next larger key when `from` is absent, so the equality test is
        // needed to tell a match from a neighbour.
        return it != sorted.end() && it->first == from ? it->second : from;
    }
    Pairs<GameObject> sortedObjects_;
    Pairs<Component> sortedComponents_;
};

// Where fields of type std::shared_ptr<R> find resources (clips, sounds, sprites,
// materials...) by the names data gives. The layer that keeps the resource tables
// (engine/data) fills one per resource type at start-up; a field whose type has none
// refuses data with an error.
template <class R>
struct ResourceKind {
    // One set of these three pointers exists per resource type R, all null until filled.
    // ResourceField tests `find` and `nameOf` before calling them.
    static inline const char* name = nullptr;                                // "animation clip"
    static inline std::shared_ptr<R> (*find)(const std::string&) = nullptr;  // null when unknown
    static inline std::string (*nameOf)(const R&) = nullptr;
};

namespace detail {

// A short text of a value for error messages, however long or deeply nested it is.
std::string brief(const Json& j, size_t limit = 80);
// Being noreturn, it lets callers go straight on after the call as if the value had the right
// type.
[[noreturn]] void typeError(std::string_view expected, const Json& got);
// ScalarField<T> picks among these by overload. A new scalar type needs a readScalar, a
// writeScalar and an entry in the list in fieldTypeOf.
void readScalar(bool& v, const Json& j);
void readScalar(int& v, const Json& j);
void readScalar(float& v, const Json& j);
void readScalar(double& v, const Json& j);
void readScalar(std::string& v, const Json& j);
void readScalar(Vec2& v, const Json& j);
void readScalar(Vec3& v, const Json& j);
void readScalar(Color& v, const Json& j);
void readScalar(Quat& v, const Json& j);
Json writeScalar(bool v);
Json writeScalar(int v);
Json writeScalar(float v);
Json writeScalar(double v);
Json writeScalar(const std::string& v);
Json writeScalar(Vec2 v);
Json writeScalar(Vec3 v);
Json writeScalar(Color v);
Json writeScalar(Quat v);
// Enums cross this boundary as int plus a type_index, so one plain function can serve every enum
// type and EnumField does the casts.
int readEnum(std::type_index t, const Json& j);
Json writeEnum(std::type_index t, int v);
GameObject* readObjectRef(const Json& j, LoadContext& ctx);
void checkObjectRef(const Json& j);
Json writeObjectRef(const GameObject* o);
// Records are handled as untyped memory described by a TypeInfo: `self`, `dst` and `src` must
// really point at the type that `t` describes.
void readRecord(const TypeInfo& t, void* self, const Json& j, LoadContext& ctx);
Json writeRecord(const TypeInfo& t, const void* self);
void copyRecord(const TypeInfo& t, void* dst, const void* src, const CloneContext& ctx);
void checkRecord(const TypeInfo& t, const Json& j);
const TypeInfo& recordInfo(std::type_index t, const char* cppName);

template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class U>
struct IsShared<std::shared_ptr<U>> : std::true_type {};

template <class T>
class ScalarField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext&) const override { readScalar(*static_cast<T*>(f), j); }
    Json write(const void* f) const override { return writeScalar(*static_cast<const T*>(f)); }
    void copy(void* d, const void* s, const CloneContext&) const override {
        *static_cast<T*>(d) = *static_cast<const T*>(s);
    }
    std::string_view typeName() const override { return "scalar"; }
    // Runs the same conversion as read into a throwaway value, so both accept exactly the same
    // data.
    void check(const Json& j) const override {
        T scratch{};
        readScalar(scratch, j);
    }
};

template <class E>
class EnumField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext&) const override {
        *static_cast<E*>(f) = static_cast<E>(readEnum(std::type_index(typeid(E)), j));
    }
    Json write(const void* f) const override {
        return writeEnum(std::type_index(typeid(E)), static_cast<int>(*static_cast<const E*>(f)));
    }
    void copy(void* d, const void* s, const CloneContext&) const override {
        *static_cast<E*>(d) = *static_cast<const E*>(s);
    }
    std::string_view typeName() const override { return "enum"; }
    void check(const Json& j) const override { readEnum(std::type_index(typeid(E)), j); }
};

// The most elements an array field reads from data: a short line of text may otherwise
// ask for a vector far larger than the file.
inline constexpr size_t kMaxArrayElements = 65536;

// U cannot be bool: elements are handed on by address, and std::vector<bool> has no addressable
// elements.
template <class U>
class VectorField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext& ctx) const override {
        auto& v = *static_cast<std::vector<U>*>(f);
        if (j.is_null()) {
            v.clear();
            return;
        }
        if (!j.is_array()) typeError("an array", j);
        // Tested before the resize, so an oversized array is refused while the field still holds
        // its old contents.
        if (j.size() > kMaxArrayElements)
            throw DataError("an array of " + std::to_string(j.size()) + " elements; at most " +
                            std::to_string(kMaxArrayElements) + " are read");
        // Clearing before resizing makes every element start from its default; a resize alone
        // would keep old elements, and whatever an element's read leaves untouched would show
        // through. If element 3 then throws, the vector has its new size with only elements 0 to 2
        // fully read.
        v.clear();
        v.resize(j.size());
        const FieldType& et = fieldTypeOf<U>();
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                et.read(&v[i], j[i], ctx);
            } catch (const DataError& e) {
                // Each array level puts its own index in front, so a fault in element 0 of element
                // 2 reads "[2]: [0]: ...".
                throw DataError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
    Json write(const void* f) const override {
        const auto& v = *static_cast<const std::vector<U>*>(f);
        Json a = Json::array();
        const FieldType& et = fieldTypeOf<U>();
        for (const auto& e : v) a.push_back(et.write(&e));
        return a;
    }
    void copy(void* d, const void* s, const CloneContext& ctx) const override {
        auto& dv = *static_cast<std::vector<U>*>(d);
        const auto& sv = *static_cast<const std::vector<U>*>(s);
        dv.clear();
        dv.resize(sv.size());
        const FieldType& et = fieldTypeOf<U>();
        // Goes element by element rather than assigning the vector, because references inside the
        // elements must pass through `ctx`.
        for (size_t i = 0; i < sv.size(); ++i) et.copy(&dv[i], &sv[i], ctx);
    }
    std::string_view typeName() const override { return "array"; }
    void check(const Json& j) const override {
        if (j.is_null()) return;
        if (!j.is_array()) typeError("an array", j);
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                fieldTypeOf<U>().check(j[i]);
            } catch (const DataError& e) {
                throw DataError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
};

template <class U>
class RefField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext& ctx) const override {
        auto& r = *static_cast<Ref<U>*>(f);
        GameObject* o = readObjectRef(j, ctx);
        if constexpr (std::is_same_v<U, GameObject>) {
            r.reset(o);
        } else {
            if (!o) {
                r.reset();
                return;
            }
            U* typed = nullptr;
            // Takes the first component, in the object's order, that is a U or derives from it: a
            // Ref<Collider> field accepts an object with a BoxCollider.
            for (const auto& c : o->components())
                if ((typed = dynamic_cast<U*>(c.get()))) break;
            if (!typed) throw DataError("object " + brief(j) + " has no component of the field's type");
            r.reset(typed);
        }
    }
    Json write(const void* f) const override {
        const auto& r = *static_cast<const Ref<U>*>(f);
        if constexpr (std::is_same_v<U, GameObject>) {
            return writeObjectRef(r.get());
        } else {
            // A component reference is written as the object that carries it, and an empty one as
            // null.
            return r.get() ? writeObjectRef(&r.get()->gameObject()) : Json();
        }
    }
    void copy(void* d, const void* s, const CloneContext& ctx) const override {
        auto& dr = *static_cast<Ref<U>*>(d);
        const auto& sr = *static_cast<const Ref<U>*>(s);
        U* p = sr.get();
        if constexpr (std::is_same_v<U, GameObject>) {
            dr.reset(p ? ctx.map(p) : nullptr);
        } else {
            // Component pairs are keyed by Component*, hence the cast up before the lookup. The
            // cast back down relies on a copy having the same type as its original.
            dr.reset(p ? static_cast<U*>(ctx.map(static_cast<Component*>(p))) : nullptr);
        }
    }
    std::string_view typeName() const override { return "reference"; }
    // No LoadContext is available here, so the reference is not resolved to an object as in read.
    void check(const Json& j) const override { checkObjectRef(j); }
};

template <class R>
class ResourceField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext&) const override { *static_cast<std::shared_ptr<R>*>(f) = lookUp(j); }
    Json write(const void* f) const override {
        const auto& p = *static_cast<const std::shared_ptr<R>*>(f);
        return p && Kind::nameOf ? Json(Kind::nameOf(*p)) : Json();
    }
    void copy(void* d, const void* s, const CloneContext&) const override {
        *static_cast<std::shared_ptr<R>*>(d) = *static_cast<const std::shared_ptr<R>*>(s);
    }
    std::string_view typeName() const override { return Kind::name ? Kind::name : "resource"; }
    // Does the full lookup, so an unknown name fails here just as it would in read.
    void check(const Json& j) const override { lookUp(j); }

private:
    using Kind = ResourceKind<R>;
    // The resource a data value names; empty for null or "".
    static std::shared_ptr<R> lookUp(const Json& j) {
        // Comes before the test for a table, so a field left null or "" is accepted even when its
        // resource type has none.
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return nullptr;
        if (!j.is_string()) typeError("a resource name", j);
        if (!Kind::find) throw DataError("no resource table serves this field's type");
        auto found = Kind::find(j.get<std::string>());
        if (!found) throw DataError(std::string("no ") + Kind::name + " named '" + j.get<std::string>() + "'");
        return found;
    }
};

template <class T>
class RecordField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext& ctx) const override { readRecord(info(), f, j, ctx); }
    Json write(const void* f) const override { return writeRecord(info(), f); }
    void copy(void* d, const void* s, const CloneContext& ctx) const override { copyRecord(info(), d, s, ctx); }
    std::string_view typeName() const override { return info().name; }
    void check(const Json& j) const override { checkRecord(info(), j); }

private:
    static const TypeInfo& info() {
        // Looked up on the first use of T and kept. If recordInfo throws, the static stays
        // uninitialised and the next call tries again.
        static const TypeInfo& t = recordInfo(std::type_index(typeid(T)), typeid(T).name());
        return t;
    }
};

}  // namespace detail

// Each T gets one stateless instance, made on first use and shared by all fields of that type.
// Types with an explicit specialization, such as ShapeParts, bypass this choice; the
// specialization must be declared before its first use.
template <class T>
const FieldType& fieldTypeOf() {
    // Matches exact types only: an unsigned integer is not int, so it would drop through to the
    // record branch.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
                  std::is_same_v<T, Vec3> || std::is_same_v<T, Color> || std::is_same_v<T, Quat>) {
        static const detail::ScalarField<T> f;
        return f;
    } else if constexpr (std::is_enum_v<T>) {
        static const detail::EnumField<T> f;
        return f;
    } else if constexpr (detail::IsVector<T>::value) {
        // For std::vector<std::vector<float>> this gives a VectorField whose elements use another
        // VectorField, whose elements use ScalarField<float>.
        static const detail::VectorField<typename T::value_type> f;
        return f;
    } else if constexpr (detail::IsRef<T>::value) {
        // Recovers U from Ref<U> through the pointer type that raw() returns.
        static const detail::RefField<std::remove_pointer_t<decltype(std::declval<T>().raw())>> f;
        return f;
    } else if constexpr (detail::IsShared<T>::value) {
        static const detail::ResourceField<typename T::element_type> f;
        return f;
    } else {
        static const detail::RecordField<T> f;
        return f;
    }
}

}  // namespace eng
