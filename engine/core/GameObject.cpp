/*
 * Keeps an object's name, tag, active state and components, and tells the world about changes only
 * while the object is live. The effective active state is the object's own flag combined with its
 * parent's, and a change in it is pushed down the transform tree. The life slot is held from
 * constructor to destructor, so a weak reference stops resolving once the object is deleted.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace eng {

GameObject::GameObject(World& w, std::string name) : world_(&w), name_(std::move(name)) {
    life_ = LifeTable::global().acquire();
}

GameObject::~GameObject() { LifeTable::global().release(life_); }

void GameObject::setName(std::string n) {
    if (n == name_) return;
    // The world is called after the change, so it sees the new name on the object and needs the
    // old one passed separately.
    std::string old = std::move(name_);
    name_ = std::move(n);
    if (live_) world_->onNameChanged(*this, old);
}

void GameObject::setTag(std::string t) {
    if (t == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(t);
    if (live_) world_->onTagChanged(*this, old);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_.parent();
    bool parentActive = p ? p->gameObject().activeInHierarchy() : true;
    if (!live_) {
        activeInHierarchy_ = activeSelf_ && parentActive;
        World::structureChanged();
        return;
    }
    refreshActive(parentActive);
}

void GameObject::refreshActive(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    if (!live_) {
        if (activeInHierarchy_ != now) World::structureChanged();
        activeInHierarchy_ = now;
        for (Transform* c : transform_.children()) c->gameObject().refreshActive(now);
        return;
    }
    // Children depend on this object only through its combined state, so an unchanged result ends
    // the walk. Switching on an object under an inactive parent gives true && false, and nothing
    // is called.
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    world_->onActiveChanged(*this);
    for (Transform* c : transform_.children()) c->gameObject().refreshActive(now);
}

Component& GameObject::addComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c(type.create());
    Component& ref = *c;
    attach(std::move(c));
    return ref;
}

void GameObject::attach(std::unique_ptr<Component> c, int64_t hooks) {
    c->object_ = this;
    Component& self = *c;
    // typeid on the reference yields the dynamic type, so a component passed as its base still
    // finds its own entry.
    if (!c->type_) c->type_ = Registry::get().find(std::type_index(typeid(self)));
    c->hooks_ = hooks >= 0 ? static_cast<uint32_t>(hooks) : (c->type_ ? c->type_->hooks : 0);
    components_.push_back(std::move(c));
    World::structureChanged();
    if (live_) world_->onComponentAdded(*this, self);
}

Component* GameObject::getComponent(std::type_index t) const {
    for (const auto& c : components_) {
        const Component& comp = *c;
        if (!comp.destroyScheduled_ && std::type_index(typeid(comp)) == t) return c.get();
    }
    return nullptr;
}

Component* GameObject::getComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (!c->destroyScheduled_ && c->type_ && c->type_->name == typeName) return c.get();
    return nullptr;
}

int GameObject::sendMessage(std::string_view method, const Arg& arg, std::string_view componentType) {
    int n = 0;
    // Copied to the stack because the member can't be read once a handler has deleted this object;
    // the check after the call must come before components_ is touched again.
    LifeId me = life_;
    // A handler may add components or destroy this object; walk by index and stop if gone.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyScheduled_ || !c->type_) continue;
        if (!componentType.empty() && c->type_->name != componentType) continue;
        if (invokeByName(*c->type_, c->registrySelf(), method, arg)) ++n;
        if (!LifeTable::global().alive(me)) break;
    }
    return n;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

}  // namespace eng
