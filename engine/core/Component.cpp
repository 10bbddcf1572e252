#include "engine/core/Component.h"

#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace eng {

Component::Component() : life_(LifeTable::global().acquire()) {}

Component::~Component() { LifeTable::global().release(life_); }

void* Component::registrySelf() { return type_ && type_->self ? type_->self(this) : this; }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (object_ && object_->isLive()) object_->world_->onEnabledChanged(*this);
}

void Component::refreshRunnable() {
    runnable_ = started_ && enabled_ && !destroyScheduled_ && object_->activeInHierarchy() && object_->isLive();
}

void Component::startRoutine(Routine r) {
    if (!object_ || !object_->activeInHierarchy()) {
        // A sequence cannot start on an inactive object; it is simply dropped.
        return;
    }
    object_->world_->routines().start(*this, std::move(r));
}

void Component::stopAllRoutines() {
    ++routineEpoch_;
    // The scheduler of the world the sequences run in must learn of it before it resumes any.
    World* w = object_ ? object_->world_ : World::current();
    if (w) w->routines().markDirty();
}

}  // namespace eng
