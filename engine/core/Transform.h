#pragma once
// Placement of an object: local position, rotation and scale under an optional
// parent. World values are derived through the parent chain when first asked for
// and kept until this transform or one of its parents moves. Moving a transform
// tells the object (and its children) so physics bodies follow at once; setting a
// value it already holds, to the bit, tells nobody.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Bits.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

class GameObject;

enum class Space { Self, World };

// Quat::euler of the angles last asked for, kept for the next call with the same angles to
// the bit: a prop that turns at a steady rate turns by the same angles every frame.
class EulerCache {
public:
    Quat operator()(Vec3 euler) {
        if (!has_ || !sameBits(euler, euler_)) {
            has_ = true;
            euler_ = euler;
            turn_ = Quat::euler(euler);
        }
        return turn_;
    }

private:
    Vec3 euler_{};
    Quat turn_{};
    bool has_ = false;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return localRot_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

    Vec3 position() const { return !parent_ ? localPos_ : (stale_ & kWorldPos) ? derivePosition() : worldPos_; }
    Quat rotation() const { return !parent_ ? localRot_ : (stale_ & kWorldRot) ? deriveRotation() : worldRot_; }
    Vec3 lossyScale() const { return !parent_ ? localScale_ : (stale_ & kWorldScale) ? deriveScale() : worldScale_; }
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Moves by `delta`, read in this transform's own axes (Self) or in world axes.
    void translate(Vec3 delta, Space space = Space::Self);
    // Turns by Euler angles about its own axes (Self) or the world axes.
    void rotate(Vec3 euler, Space space = Space::Self) { rotate(Quat::euler(euler), space); }
    // Turns by a rotation, read in its own axes (Self) or the world axes.
    void rotate(Quat turn, Space space = Space::Self);
    // Turns so the forward axis points at `point`, keeping `up` as up as possible.
    void lookAt(Vec3 point, Vec3 worldUp = Vec3::up());

    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
    Vec3 transformPoint(Vec3 p) const { return position() + rotation() * Vec3::scale(lossyScale(), p); }
    Vec3 inverseTransformPoint(Vec3 p) const;

    // Changes whenever the world placement may have changed (this transform or a parent
    // moved, turned, scaled or was re-parented): a caller that keeps something worked out
    // from it knows when to work it out again.
    uint32_t version() const { return version_; }
    // Changes whenever any transform's world scale may have changed (a local scale set, a
    // re-parenting, local fields written directly): a caller that copies lossyScale() into
    // something else checks it again only then. Shared by every transform, so it may change
    // for a scale that is not the caller's.
    static uint32_t scaleEpoch() { return scaleEpoch_; }

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world placement is kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a descendant by a "A/B" path.
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& other) const;
    Transform& root();

private:
    friend class GameObject;
    friend class World;
    // Takes new local values; a change to any bit tells the subtree (moved).
    void placeLocal(Vec3 p, Quat q);
    void moved();
    void notifyMoved();
    Vec3 derivePosition() const;
    Quat deriveRotation() const;
    Vec3 deriveScale() const;
    // Forgets the world values kept for this transform and its descendants; for code
    // that sets the local fields or the parent directly (so it counts as a scale change).
    void invalidate();
    // The same for a move or a turn, which leaves every scale as it is.
    void forgetWorldValues();

    enum : uint8_t { kWorldPos = 1, kWorldRot = 2, kWorldScale = 4, kWorldAll = 7 };

    GameObject* owner_;
    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // World values as last derived; a set bit in stale_ means "derive again".
    mutable Vec3 worldPos_{};
    mutable Quat worldRot_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable uint8_t stale_ = kWorldAll;
    uint32_t version_ = 0;
    static inline uint32_t scaleEpoch_ = 0;
};

}  // namespace eng
