#pragma once
// Physics as components: colliders (box, sphere, capsule, ground height field),
// the capsule character controller, rigid bodies, and the scene queries.
//
// A collider's body follows its object's transform. Trigger colliders report
// onTriggerEnter / Stay / Exit (with the other collider) to every component of both
// objects after each physics step, for pairs where at least one side is a character
// controller or a rigid body.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Quat.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

class World;

// Adds the physics step (bodies, then trigger events) to a world; colliders enabled while
// no physics is installed get no bodies. installEngineSystems (engine/EngineSystems.h)
// calls it.
void installPhysics(World& w);

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{};

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onTransformChanged() override;

    phys::BodyId body() const { return body_; }
    // Re-reads shape and placement into the physics body (after changing fields at run time).
    void refresh();
    void syncPose();
    // Removes and re-adds the body (its kind changed).
    void rebuild();
    // Makes the physics body now (normally done on first physics use after enabling).
    void createBody();

protected:
    virtual phys::Shape shape() const = 0;
    virtual phys::BodyKind kind() const;
    phys::BodyId body_ = 0;

private:
    uint32_t scaleEpoch_ = 0;  // Transform::scaleEpoch() when the body's scale was last compared
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};

protected:
    phys::Shape shape() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

protected:
    phys::Shape shape() const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z

protected:
    phys::Shape shape() const override;
};

// Ground: heights on a grid of cols x rows points, cellSize apart, starting at the
// object's position (rows run along +z, columns along +x).
class HeightFieldCollider : public Collider {
public:
    int cols = 2;
    int rows = 2;
    float cellSize = 1;
    std::vector<float> heights;

    float heightAt(Vec3 worldPoint) const;

protected:
    phys::Shape shape() const override;

private:
    mutable std::shared_ptr<phys::HeightField> field_;
};

enum CollisionFlag : uint8_t { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

// The capsule mover of creatures. Move slides along walls, climbs steps below
// stepOffset and refuses slopes steeper than slopeLimit.
class CharacterController : public Collider {
public:
    float height = 2;
    float radius = 0.5f;
    float slopeLimit = 45;
    float stepOffset = 0.3f;
    float skinWidth = 0.08f;

    // Room for the most a move reports, made with the controller: moves copy their normals
    // without allocating.
    CharacterController() {
        center = {0, 1, 0};
        normals_.reserve(phys::NormalList::kCapacity);
        hitNormals_.reserve(phys::NormalList::kCapacity);
    }

    // Moves by `motion` (world units, not per second); returns the collision flags.
    uint8_t move(Vec3 motion);
    // Moves at `speed` per second for this frame with gravity applied; true when grounded.
    bool simpleMove(Vec3 speed);
    bool isGrounded() const { return (flags_ & kCollidedBelow) != 0; }
    uint8_t collisionFlags() const { return flags_; }
    Vec3 velocity() const { return velocity_; }
    Vec3 groundNormal() const { return groundNormal_; }
    // Every contact normal of the last move.
    const std::vector<Vec3>& contactNormals() const { return normals_; }
    // The normals of what the last move itself ran into, without the surfaces that were only
    // within skinWidth of the capsule where it stopped.
    const std::vector<Vec3>& hitNormals() const { return hitNormals_; }

protected:
    phys::Shape shape() const override;
    phys::BodyKind kind() const override { return phys::BodyKind::Character; }

private:
    uint8_t flags_ = 0;
    Vec3 velocity_{};
    Vec3 groundNormal_{0, 1, 0};
    float fallSpeed_ = 0;
    std::vector<Vec3> normals_;
    std::vector<Vec3> hitNormals_;
};

// Simulated motion of an object with a collider: gravity, velocity, kinematic switch.
class Rigidbody : public Component {
public:
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    float mass = 1;
    Vec3 velocity{};

    void onEnable() override;
    void onDisable() override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
    GameObject* gameObject() const;
};

namespace physics {
inline constexpr float kGravity = 9.81f;
// Nearest hit along the ray (triggers ignored).
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e30f, uint32_t layerMask = ~0u);
// The same ray passing through every collider of `ignore` and of its children (a shooter
// aiming past its own body).
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, const GameObject& ignore, float maxDistance = 1e30f,
                                  uint32_t layerMask = ~0u);
// Nearest hit on the segment from `from` to `to`.
std::optional<RaycastHit> linecast(Vec3 from, Vec3 to, uint32_t layerMask = ~0u);
// Every enabled collider touching the sphere (triggers included), appended to `out`.
void overlapSphere(Vec3 center, float radius, std::vector<Collider*>& out, uint32_t layerMask = ~0u);
// Whether overlapSphere would list this collider.
bool touchesSphere(const Collider& collider, Vec3 center, float radius, uint32_t layerMask = ~0u);
void ignoreCollision(Collider* a, Collider* b, bool ignore = true);
// Gives the colliders made since the last query their bodies, as every query does first: a
// caller that skips a query it does not need keeps the world as the query would have left it.
void flushPending();
// The nearest point at the height of `point` that lies at least `clearance` outside the
// collider seen from above (an upright box by its own sides, anything else by its bounding
// box): `point` itself when it already does. Where to put back a creature that must not
// stand in a volume.
Vec3 pointOutside(const Collider& collider, Vec3 point, float clearance);
phys::PhysicsWorld& world();
}  // namespace physics

}  // namespace eng
