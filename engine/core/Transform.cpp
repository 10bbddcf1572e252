/*
 * Stores each placement as local values and works out world values only when asked. A derive
 * method asks the parent for its world value, which may derive in turn, then caches the result and
 * clears one bit of stale_. World setters convert to the parent's space and go through
 * placeLocal(), which drops writes that change no bit. Every real change ends in moved(), which
 * marks the whole subtree stale before telling listeners.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/math/Bits.h"

namespace eng {

// Needs a parent: position() returns the local value for a root and never gets here. The same
// holds for the other two derive methods.
Vec3 Transform::derivePosition() const {
    worldPos_ = parent_->transformPoint(localPos_);
    stale_ &= static_cast<uint8_t>(~kWorldPos);
    return worldPos_;
}

Quat Transform::deriveRotation() const {
    worldRot_ = parent_->rotation() * localRot_;
    stale_ &= static_cast<uint8_t>(~kWorldRot);
    return worldRot_;
}

Vec3 Transform::deriveScale() const {
    worldScale_ = Vec3::scale(parent_->lossyScale(), localScale_);
    stale_ &= static_cast<uint8_t>(~kWorldScale);
    return worldScale_;
}

// Undoes transformPoint() in reverse order: translation, rotation, then scale. With position
// (10,0,0), no rotation and scale 2, world (14,0,0) gives 4 / 2 = 2 on x. A scale under 1e-8
// divides by 1 instead, so a flattened axis gives no infinity.
Vec3 Transform::inverseTransformPoint(Vec3 p) const {
    Vec3 local = rotation().inverse() * (p - position());
    Vec3 s = lossyScale();
    auto safe = [](float v) { return std::fabs(v) < 1e-8f ? 1.f : v; };
    return {local.x / safe(s.x), local.y / safe(s.y), local.z / safe(s.z)};
}

void Transform::placeLocal(Vec3 p, Quat q) {
    // A value the transform already holds, to the bit, moves nothing: its world values and
    // every listener's copy of them (a physics body) stay as they are.
    if (sameBits(localPos_, p) && sameBits(localRot_, q)) return;
    localPos_ = p;
    localRot_ = q;
    moved();
}

void Transform::setLocalPosition(Vec3 p) { placeLocal(p, localRot_); }

void Transform::setLocalRotation(Quat q) { placeLocal(localPos_, q.normalized()); }

void Transform::setLocalScale(Vec3 s) {
    if (sameBits(localScale_, s)) return;
    localScale_ = s;
    ++scaleEpoch_;
    moved();
}

void Transform::setPosition(Vec3 p) { placeLocal(parent_ ? parent_->inverseTransformPoint(p) : p, localRot_); }

void Transform::setRotation(Quat q) {
    placeLocal(localPos_, parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized());
}

// Converts both values first and stores them in one step, so listeners are told once, not twice.
void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    placeLocal(parent_ ? parent_->inverseTransformPoint(p) : p,
               parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized());
}

void Transform::translate(Vec3 delta, Space space) {
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

// The right-hand factor acts first, so a turn on the right is read in the object's own axes and
// one on the left in world axes.
void Transform::rotate(Quat turn, Space space) {
    setRotation(space == Space::Self ? rotation() * turn : turn * rotation());
}

void Transform::lookAt(Vec3 point, Vec3 worldUp) {
    Vec3 d = point - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
    if (d.sqrMagnitude() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, worldUp));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    // isChildOf() walks up from the candidate, so this refuses a parent taken from this
    // transform's own subtree, which would close a loop.
    if (parent == parent_ || parent == this || (parent && parent->isChildOf(*this))) return;
    // Read before parent_ changes, because the accessors derive through the current parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        localPos_ = parent_ ? parent_->inverseTransformPoint(wp) : wp;
        localRot_ = parent_ ? (parent_->rotation().inverse() * wr).normalized() : wr;
        if (parent_) {
            Vec3 ps = parent_->lossyScale();
            auto safe = [](float v) { return std::fabs(v) < 1e-8f ? 1.f : v; };
            localScale_ = {ws.x / safe(ps.x), ws.y / safe(ps.y), ws.z / safe(ps.z)};
        } else {
            localScale_ = ws;
        }
    }
    owner_->refreshActive(parent_ ? parent_->owner_->activeInHierarchy() : true);
    ++scaleEpoch_;
    moved();
}

void Transform::moved() {
    // The whole subtree forgets its world values before any listener reads one.
    forgetWorldValues();
    notifyMoved();
}

void Transform::notifyMoved() {
    if (owner_->moveListeners_ > 0)
        for (auto& c : owner_->components_)
            if (c->listensToMoves_) c->onTransformChanged();
    for (Transform* c : children_) c->notifyMoved();
}

void Transform::invalidate() {
    ++scaleEpoch_;
    forgetWorldValues();
}

void Transform::forgetWorldValues() {
    stale_ = kWorldAll;
    ++version_;
    for (Transform* c : children_) c->forgetWorldValues();
}

// If one child named head lacks the rest of the path, the search goes on with its next namesake.
Transform* Transform::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->owner_->name() == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* t = c->find(path.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

}  // namespace eng
