#pragma once
// The physics world: bodies, scene queries, the capsule character controller, a simple
// rigid-body step and trigger bookkeeping. It knows nothing about game objects; the
// scene layer maps its components onto body ids.
//
// Conventions:
// - Ids start at 1 and are never reused; calls with an unknown id do nothing (getters
//   return defaults).
// - Disabled bodies leave the broad phase, so they take part in no query, move or trigger.
// - ignoreCollision affects movement and contacts only; trigger events between the
//   two bodies still fire.
// - Character moves use the capsule from CharacterParams (axis y, body rotation and
//   scale ignored); other bodies see a character through its own BodyDesc shape.
// - When both bodies of a pair are triggers, each gets its own event.
// - Rotations never change in step(): there is no angular motion (freezeRotation and
//   mass are kept for callers).
// - Queries reuse internal scratch state: one world must not be used from two threads.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/physics/BoxRow.h"
#include "engine/physics/Broadphase.h"
#include "engine/physics/Shapes.h"

namespace eng::phys {

using BodyId = uint32_t;  // 0 is never a valid id

enum class BodyKind { Static, Kinematic, Character, Rigid };  // Kinematic: moved by code; Rigid: simulated

struct BodyDesc {
    Shape shape;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    bool isTrigger = false;
    BodyKind kind = BodyKind::Static;
    uint32_t layer = 0;  // 0..31
    uint64_t user = 0;
};

struct RayHit {
    BodyId body = 0;
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
    uint64_t user = 0;
};

enum CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

struct CharacterParams {
    float height = 2, radius = 0.5f;
    Vec3 center{0, 1, 0};
    float slopeLimit = 45;  // degrees
    float stepOffset = 0.3f, skinWidth = 0.08f, minMoveDistance = 0;
};

// Fixed-capacity list so a move never allocates; extra normals beyond capacity are dropped.
// Only the first `count` items are ever read, so the rest is left unset (a move returns two).
struct NormalList {
    static constexpr int kCapacity = 16;
    union {
        Vec3 items[kCapacity];
    };
    int count = 0;

    NormalList() {}
    NormalList(const NormalList& o) : count(o.count) { std::copy(o.items, o.items + o.count, items); }
    NormalList& operator=(const NormalList& o) {
        count = o.count;
        std::copy(o.items, o.items + o.count, items);
        return *this;
    }

    void push_back(Vec3 n) {
        if (count < kCapacity) items[count++] = n;
    }
    size_t size() const { return size_t(count); }
    bool empty() const { return count == 0; }
    const Vec3& operator[](size_t i) const { return items[i]; }
    const Vec3* begin() const { return items; }
    const Vec3* end() const { return items + count; }
};

struct MoveResult {
    uint8_t flags = None;
    Vec3 position{};
    Vec3 groundNormal{0, 1, 0};
    bool grounded = false;
    NormalList normals;     // every contact normal of this move
    NormalList hitNormals;  // of those, the surfaces the move itself ran into (not merely within skin at its end)
    BodyId groundBody = 0;
};

struct RigidState {
    Vec3 velocity{};
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    float mass = 1;
};

enum class TriggerPhase { Enter, Stay, Exit };

struct TriggerEvent {
    BodyId trigger = 0;
    BodyId other = 0;
    TriggerPhase phase = TriggerPhase::Enter;
    uint64_t triggerUser = 0, otherUser = 0;
};

struct WorldConfig {
    float cellSize = 4.f;     // broad-phase cell edge, metres
    int largeBodyCells = 64;  // bodies touching more cells than this go to the large list
    Vec3 gravity{0, -9.81f, 0};
};

namespace detail {
// A body a character move may touch, gathered once per move.
struct MoveCandidate {
    const WorldShape* shape;
    Aabb box;
    BodyId id;
    bool field;
};
}  // namespace detail

class PhysicsWorld {
public:
    explicit PhysicsWorld(const WorldConfig& config = {});

    BodyId add(const BodyDesc& desc);
    void remove(BodyId id);  // its trigger pairs report Exit at the next computeTriggers()
    void setEnabled(BodyId id, bool enabled);
    bool enabled(BodyId id) const;
    void setPose(BodyId id, Vec3 position, Quat rotation);  // teleport (any kind)
    void setShape(BodyId id, const Shape& shape);
    void setTrigger(BodyId id, bool isTrigger);
    void setScale(BodyId id, Vec3 scale);
    const BodyDesc& desc(BodyId id) const;
    Vec3 position(BodyId id) const;
    bool valid(BodyId id) const;
    RigidState& rigid(BodyId id);
    void ignoreCollision(BodyId a, BodyId b, bool ignore = true);
    bool collisionIgnored(BodyId a, BodyId b) const;

    // Queries. Triggers are skipped unless asked for. Layer mask bit i = layer i. A ray passes
    // through the bodies listed in `ignore` (a caster's own bodies).
    std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = INFINITY, uint32_t layerMask = ~0u,
                                  bool hitTriggers = false, std::span<const BodyId> ignore = {}) const;
    std::optional<RayHit> linecast(Vec3 from, Vec3 to, uint32_t layerMask = ~0u, bool hitTriggers = false) const;
    // Appends every body whose shape touches the sphere; no allocation once `out` has capacity.
    void overlapSphere(Vec3 center, float radius, std::vector<BodyId>& out, uint32_t layerMask = ~0u,
                       bool includeTriggers = true) const;
    // Whether overlapSphere with the same arguments would list this body, for a caller that
    // only asks about a few bodies it knows.
    bool touchesSphere(BodyId id, Vec3 center, float radius, uint32_t layerMask = ~0u,
                       bool includeTriggers = true) const;

    // Collide-and-slide move of a capsule against every enabled non-trigger body except
    // itself and ignored partners; updates the body's position.
    MoveResult moveCharacter(BodyId character, Vec3 motion, const CharacterParams& params);
    // Integrates non-kinematic Rigid bodies and pushes them out of Static and Kinematic bodies.
    void step(float dt);
    // Enter/Stay/Exit since the previous call, sorted by trigger id then other id.
    void computeTriggers(std::vector<TriggerEvent>& out);
    size_t bodyCount() const { return liveCount_; }

private:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    // What shapeContact(own shape, other's shape, 0) said for a body's shapes as they were
    // (each body counts the changes of its world shape): a body at rest against the ground
    // or a trigger lying in one asks the same question step after step.
    struct ContactMemo {
        BodyId other;
        uint32_t otherShape, ownShape;  // shape counts of both bodies
        bool touch;                     // the shapes touch
        bool press;                     // ... and press into each other (distance below 0)
    };
    static constexpr size_t kMemos = 8;
    struct Body {
        BodyDesc desc;
        RigidState rigid;
        std::vector<BodyId> ignored;  // sorted
        ShapeOffsets offsets;         // of the world shape, from the last refresh
        BodyId id = 0;
        uint32_t shapeCount = 0;  // counts up whenever the world shape is remade or moved
        bool enabled = true;
        bool alive = false;
        std::vector<ContactMemo> memos;  // at most kMemos, the oldest replaced first
        uint32_t nextMemo = 0;
    };
    // What the narrow phase reads for a query candidate, kept apart from the much larger
    // Body and line aligned, so a box or sphere candidate costs one cache line. Layer,
    // trigger flag, kind and shape type travel in the broad-phase tag (see BodyTag.h),
    // the id in the broad-phase entry.
    struct alignas(64) Hot {
        WorldShape shape;  // first: its opening 64 bytes are the hot line
        BodyId id = 0;
    };
    struct TriggerPair {
        BodyId trigger, other;
        uint64_t triggerUser, otherUser;
        bool operator<(const TriggerPair& o) const {
            return trigger != o.trigger ? trigger < o.trigger : other < o.other;
        }
    };

    Body* find(BodyId id);
    const Body* find(BodyId id) const;
    uint32_t slotOf(BodyId id) const;
    void refresh(uint32_t slot);       // world shape and broad-phase entry after a change
    void refreshMoved(uint32_t slot);  // the same when only the position changed
    void place(uint32_t slot);         // the broad-phase entries of an enabled body from its world shape
    void unplace(uint32_t slot);
    void gatherMoveCandidates(const Body& self, uint32_t selfSlot, const Aabb& box);
    static void clear(Body& b);
    // The remembered answer for the two bodies' current shapes, or null.
    static const ContactMemo* recalled(const Body& self, const Body& other);
    static void remember(Body& self, const Body& other, bool touch, bool press);

    WorldConfig config_;
    Broadphase broad_;
    // The enabled triggers again, on their own: a moving body that is no trigger looks for
    // trigger pairs here, among a handful of entries instead of every body near it.
    Broadphase triggers_;
    // The same triggers as a flat list with their boxes (and each one's place in it, by
    // slot): while they are few, testing every box beats a broad-phase query.
    std::vector<uint32_t> triggerList_;
    detail::BoxRow triggerBoxes_;
    std::vector<int32_t> triggerPos_;
    static constexpr size_t kFewTriggers = 32;
    void listTrigger(uint32_t slot, bool on, const Aabb& box);
    // The enabled bodies that move on their own (characters, rigid bodies), by slot: the
    // step and the trigger search visit these only.
    std::vector<uint32_t> movers_;
    void listMover(uint32_t slot, bool on);
    std::vector<Body> bodies_;  // by slot
    std::vector<Hot> hot_;      // by slot
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> idToSlot_;  // by id
    size_t liveCount_ = 0;
    std::vector<TriggerPair> pairs_, nextPairs_;
    std::vector<detail::MoveCandidate> moveCandidates_;
    // What a character's last candidate query found, by slot: every body a move may touch
    // within a box somewhat larger than that move's reach, sorted by id. The next moves
    // take their candidates from it while their reach stays inside the box and no other
    // body changed there (see Broadphase::changedSince).
    struct Nearby {
        Aabb box;
        uint32_t slot;
        BodyId id;
        bool field;
    };
    struct Surroundings {
        Aabb box{};
        Broadphase::Watch watch;  // taken with the query
        BodyId owner = 0;
        uint32_t ignores = 0;  // ignoreChanges_ at the query
        std::vector<Nearby> items;
    };
    static constexpr float kSurroundingsMargin = 0.5f;  // metres around a move's reach
    std::vector<Surroundings> surroundings_;
    size_t nearbyRoom_ = 32;      // room of a character's first list of surroundings: twice the fullest so far
    uint32_t ignoreChanges_ = 0;  // counts the edits of ignore lists
    // The cosine of the last slope limit a move was given: every creature has the same few.
    float slopeLimit_ = 0, cosSlope_ = 0;
    bool hasCosSlope_ = false;
    float cosSlope(float slopeLimit);
    std::vector<uint32_t> scratch_;
};

}  // namespace eng::phys
