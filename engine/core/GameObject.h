#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
//
// Objects are owned by the world. They are either live (in the scene: found by name,
// tag and type, receiving frame calls while active) or inert (templates and objects
// of a scene still being loaded), which nothing finds or updates.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Life.h"
#include "engine/core/Pool.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

namespace eng {

class Component;
class World;

// An object's components, in the order they were added; the list's room comes from the pool.
using ComponentList = std::vector<std::unique_ptr<Component>, pool::Allocator<std::unique_ptr<Component>>>;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();
    // Objects are spawned and destroyed all the time: their memory comes from the pool.
    static void* operator new(std::size_t size) { return pool::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::release(p, size); }

    const std::string& name() const { return name_; }
    void setName(std::string n);
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool isLive() const { return live_; }
    bool isDestroyed() const { return destroyScheduled_; }
    LifeId life() const { return life_; }
    int sceneId() const { return sceneId_; }
    bool keptAcrossLoads() const { return keepAcrossLoads_; }

    template <class T, class... A>
    T& addComponent(A&&... args);
    Component& addComponent(const TypeInfo& type);

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    template <class T>
    void getComponents(std::vector<T*>& out) const;
    Component* getComponent(std::type_index t) const;
    Component* getComponent(std::string_view typeName) const;
    const ComponentList& components() const { return components_; }

    // Calls the method registered under `method` on every component (or only on those of
    // the registered type `componentType`, when given); none is fine. Returns how many
    // components had such a method.
    int sendMessage(std::string_view method, const Arg& arg = {}, std::string_view componentType = {});

    // "Root/Child" style path from the outermost parent.
    std::string path() const;

private:
    friend class World;
    friend class Transform;
    friend class Component;
    explicit GameObject(World& w, std::string name);
    void attach(std::unique_ptr<Component> c, int64_t hooks = -1);
    void refreshActive(bool parentActive);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool live_ = false;
    bool destroyScheduled_ = false;
    bool keepAcrossLoads_ = false;
    int sceneId_ = 0;
    int moveListeners_ = 0;
    LifeId life_{};
    Transform transform_{*this};
    ComponentList components_;
};

}  // namespace eng

#include "engine/core/Component.h"

namespace eng {

template <class T, class... A>
T& GameObject::addComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(std::move(c), Component::hookMask<T>());
    return ref;
}

namespace detail {
// componentAs the first time a component type is seen as T (or for an unregistered type):
// asks dynamic_cast and remembers the answer. Kept out of line so the lookup inlines.
template <class T>
[[gnu::noinline]] T* componentAsFirstTime(Component* c) {
    T* t = dynamic_cast<T*>(c);
    if (const TypeInfo* type = c->typeInfo()) {
        const int32_t offset =
            t ? static_cast<int32_t>(reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c))
              : TypeInfo::kCastNone;
        type->rememberCast(castSlot<std::remove_cv_t<T>>(), offset);
    }
    return t;
}
}  // namespace detail

// `c` as a T, or null: the same answer as dynamic_cast, remembered per registered
// component type so a lookup costs one table read after the first.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else {
        if (const TypeInfo* type = c->typeInfo()) {
            const int32_t offset = type->cachedCast(castSlot<std::remove_cv_t<T>>());
            if (offset == TypeInfo::kCastNone) return nullptr;
            if (offset != TypeInfo::kCastUnknown) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
        }
        return detail::componentAsFirstTime<T>(c);
    }
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroyScheduled_)
            if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && live_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (Transform* ch : transform_.children())
        if (T* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

template <class T>
void GameObject::getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (!c->destroyScheduled_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
}

}  // namespace eng
