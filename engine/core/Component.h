#pragma once
// The base of every behaviour attached to an object.
//
// The world calls the hooks a component overrides at fixed moments of the frame:
// awake and onEnable when its object first becomes live and active, start before its
// first update, then fixedUpdate / update / lateUpdate / onGUI, the trigger hooks after
// each physics step, and onDisable / onDestroy on the way out. Only the hooks a type
// overrides cost anything per frame.

#include <cstdint>
#include <string_view>

#include "engine/core/Life.h"
#include "engine/core/Pool.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Collider;
class TypeInfo;

enum Hook : uint32_t {
    kHookUpdate = 1u << 0,
    kHookFixedUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    kHookGui = 1u << 3,
    kHookTrigger = 1u << 4,  // any of onTriggerEnter / Stay / Exit (called by physics, no per-frame slot)
};

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // Components are spawned and destroyed all the time: their memory comes from the pool.
    static void* operator new(std::size_t size) { return pool::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::release(p, size); }

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    // Whether its type overrides a trigger hook: the others need not be called for one.
    bool handlesTriggers() const { return (hooks_ & kHookTrigger) != 0; }
    bool started() const { return started_; }
    LifeId life() const { return life_; }
    const TypeInfo* typeInfo() const { return type_; }
    // Pointer handed to the registry's field accessors for this component.
    void* registrySelf();

    template <class T>
    T* getComponent() const;

    // Starts a timed sequence bound to this component; it runs until its first wait.
    void startRoutine(Routine r);
    // Ends every sequence of this component (they do not run again).
    void stopAllRoutines();
    uint32_t routineEpoch() const { return routineEpoch_; }

    // Hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onGUI() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    virtual void onClick() {}
    // Called when the object (or a parent) moved, for components that asked with
    // listenToMoves(true) (physics bodies follow their transform this way).
    virtual void onTransformChanged() {}
    void listenToMoves(bool on);

    // Which of the per-frame hooks type C overrides.
    template <class C>
    static constexpr uint32_t hookMask() {
        uint32_t m = 0;
        if constexpr (!std::is_same_v<decltype(&C::update), void (Component::*)()>) m |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&C::fixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&C::lateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&C::onGUI), void (Component::*)()>) m |= kHookGui;
        using TriggerHook = void (Component::*)(Collider&);
        if constexpr (!std::is_same_v<decltype(&C::onTriggerEnter), TriggerHook> ||
                      !std::is_same_v<decltype(&C::onTriggerStay), TriggerHook> ||
                      !std::is_same_v<decltype(&C::onTriggerExit), TriggerHook>)
            m |= kHookTrigger;
        return m;
    }

private:
    friend class GameObject;
    friend class World;
    friend class Transform;
    void refreshRunnable();

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    LifeId life_{};
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool destroyScheduled_ = false;
    bool listensToMoves_ = false;
    bool runnable_ = false;  // started, enabled, active and not being destroyed
    uint32_t routineEpoch_ = 0;
    uint32_t hooks_ = 0;
    int32_t hookSlots_[4] = {-1, -1, -1, -1};
};

}  // namespace eng

#include <type_traits>

#include "engine/core/GameObject.h"

namespace eng {

// Read by nearly every component every frame: defined here so that they cost no call.
inline Transform& Component::transform() const { return object_->transform(); }
inline const std::string& Component::name() const { return object_->name(); }
inline const std::string& Component::tag() const { return object_->tag(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

inline void Component::listenToMoves(bool on) {
    if (on == listensToMoves_ || !object_) return;
    listensToMoves_ = on;
    object_->moveListeners_ += on ? 1 : -1;
}

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

}  // namespace eng
