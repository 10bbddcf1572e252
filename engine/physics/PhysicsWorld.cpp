// Body bookkeeping, scene queries, the rigid-body step and trigger events.
// The character controller lives in CharacterMove.cpp.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/physics/BodyTag.h"

namespace eng::phys {

namespace {

bool movesOnItsOwn(BodyKind k) { return k == BodyKind::Character || k == BodyKind::Rigid; }
}  // namespace

using detail::tagKind;
using detail::tagOf;
using detail::tagPasses;
using detail::tagShape;
using detail::tagTrigger;

PhysicsWorld::PhysicsWorld(const WorldConfig& config)
    : config_(config),
      broad_(config.cellSize, config.largeBodyCells),
      triggers_(config.cellSize, config.largeBodyCells) {
    idToSlot_.push_back(kNoSlot);  // id 0
}

uint32_t PhysicsWorld::slotOf(BodyId id) const { return id < idToSlot_.size() ? idToSlot_[id] : kNoSlot; }

PhysicsWorld::Body* PhysicsWorld::find(BodyId id) {
    uint32_t s = slotOf(id);
    return s == kNoSlot ? nullptr : &bodies_[s];
}

const PhysicsWorld::Body* PhysicsWorld::find(BodyId id) const {
    uint32_t s = slotOf(id);
    return s == kNoSlot ? nullptr : &bodies_[s];
}

bool PhysicsWorld::valid(BodyId id) const { return find(id) != nullptr; }

void PhysicsWorld::place(uint32_t slot) {
    const Body& b = bodies_[slot];
    const Aabb box = shapeAabb(hot_[slot].shape);
    const uint32_t tag = tagOf(b.desc);
    broad_.update(slot, box, tag, b.id);
    if (b.desc.isTrigger) {
        triggers_.update(slot, box, tag, b.id);
        listTrigger(slot, true);
    }
}

void PhysicsWorld::unplace(uint32_t slot) {
    broad_.erase(slot);
    triggers_.erase(slot);
    listTrigger(slot, false);
}

void PhysicsWorld::listTrigger(uint32_t slot, bool on) {
    if (triggerPos_.size() <= slot) triggerPos_.resize(slot + 1, -1);
    int32_t& pos = triggerPos_[slot];
    if (on == (pos >= 0)) return;
    if (on) {
        pos = int32_t(triggerList_.size());
        triggerList_.push_back(slot);
        return;
    }
    uint32_t last = triggerList_.back();
    triggerList_[size_t(pos)] = last;
    triggerPos_[last] = pos;
    triggerList_.pop_back();
    pos = -1;
}

void PhysicsWorld::refresh(uint32_t slot) {
    Body& b = bodies_[slot];
    WorldShape& shape = hot_[slot].shape;
    shape = makeWorldShape(b.desc.shape, b.desc.position, b.desc.rotation, b.desc.scale, &b.offsets);
    if (b.enabled) place(slot);
}

void PhysicsWorld::refreshMoved(uint32_t slot) {
    Body& b = bodies_[slot];
    WorldShape& shape = hot_[slot].shape;
    moveWorldShape(shape, b.desc.position, b.offsets);
    if (b.enabled) place(slot);
}

BodyId PhysicsWorld::add(const BodyDesc& desc) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(bodies_.size());
        bodies_.emplace_back();
        hot_.emplace_back();
    }
    BodyId id = BodyId(idToSlot_.size());
    idToSlot_.push_back(slot);
    Body& b = bodies_[slot];
    b = Body{};
    b.desc = desc;
    b.id = id;
    b.alive = true;
    hot_[slot] = Hot{{}, id};
    ++liveCount_;
    refresh(slot);
    return id;
}

void PhysicsWorld::remove(BodyId id) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot) return;
    Body& b = bodies_[slot];
    for (BodyId other : b.ignored) ignoreCollision(id, other, false);
    unplace(slot);
    b = Body{};
    hot_[slot] = Hot{};
    idToSlot_[id] = kNoSlot;
    freeSlots_.push_back(slot);
    --liveCount_;
}

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot || bodies_[slot].enabled == enabled) return;
    bodies_[slot].enabled = enabled;
    if (enabled) refresh(slot);
    else unplace(slot);
}

bool PhysicsWorld::enabled(BodyId id) const {
    const Body* b = find(id);
    return b && b->enabled;
}

void PhysicsWorld::setPose(BodyId id, Vec3 position, Quat rotation) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot) return;
    // The same pose to the bit changes nothing: character moves set the pose their
    // transform already gave the body, and a refresh is the dear part.
    BodyDesc& d = bodies_[slot].desc;
    if (std::memcmp(&d.position, &position, sizeof position) == 0 &&
        std::memcmp(&d.rotation, &rotation, sizeof rotation) == 0)
        return;
    bodies_[slot].desc.position = position;
    bodies_[slot].desc.rotation = rotation;
    refresh(slot);
}

void PhysicsWorld::setShape(BodyId id, const Shape& shape) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot) return;
    bodies_[slot].desc.shape = shape;
    refresh(slot);
}

void PhysicsWorld::setTrigger(BodyId id, bool isTrigger) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot) return;
    Body& b = bodies_[slot];
    b.desc.isTrigger = isTrigger;
    broad_.setTag(slot, tagOf(b.desc));  // no-op while disabled
    if (!b.enabled) return;
    if (isTrigger) triggers_.update(slot, broad_.aabb(slot), tagOf(b.desc), b.id);
    else triggers_.erase(slot);
    listTrigger(slot, isTrigger);
}

void PhysicsWorld::setScale(BodyId id, Vec3 scale) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot) return;
    bodies_[slot].desc.scale = scale;
    refresh(slot);
}

const BodyDesc& PhysicsWorld::desc(BodyId id) const {
    static const BodyDesc kNone{};
    const Body* b = find(id);
    return b ? b->desc : kNone;
}

Vec3 PhysicsWorld::position(BodyId id) const {
    const Body* b = find(id);
    return b ? b->desc.position : Vec3{};
}

RigidState& PhysicsWorld::rigid(BodyId id) {
    static RigidState sink;
    Body* b = find(id);
    if (b) return b->rigid;
    sink = RigidState{};
    return sink;
}

void PhysicsWorld::ignoreCollision(BodyId a, BodyId b, bool ignore) {
    Body* ba = find(a);
    Body* bb = find(b);
    if (!ba || !bb || a == b) return;
    auto edit = [ignore](std::vector<BodyId>& list, BodyId other) {
        auto it = std::lower_bound(list.begin(), list.end(), other);
        bool present = it != list.end() && *it == other;
        if (ignore && !present) list.insert(it, other);
        if (!ignore && present) list.erase(it);
    };
    edit(ba->ignored, b);
    edit(bb->ignored, a);
}

bool PhysicsWorld::collisionIgnored(BodyId a, BodyId b) const {
    const Body* ba = find(a);
    return ba && std::binary_search(ba->ignored.begin(), ba->ignored.end(), b);
}

std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            bool hitTriggers, std::span<const BodyId> ignore) const {
    Vec3 dir = direction.normalized();
    if (dir == Vec3{} || !(maxDistance >= 0)) return std::nullopt;
    RayHit hit;
    bool found = false;
    RaySlabs slabs(origin, dir);
    broad_.raycast(origin, dir, maxDistance, [&](const Broadphase::Ref& ref, float& best) {
        if (!tagPasses(ref.tag, layerMask, hitTriggers) || !slabs.hits(ref.box, best)) return;
        if (!ignore.empty() && std::find(ignore.begin(), ignore.end(), ref.id) != ignore.end()) return;
        float t;
        Vec3 n;
        if (!rayShape(hot_[ref.slot].shape, origin, dir, best, t, n)) return;
        // Equal distances go to the lower id so the answer does not depend on visit order.
        if (found && t == best && ref.id > hit.body) return;
        best = t;
        found = true;
        hit = {ref.id, origin + dir * t, n, t, 0};
    });
    if (!found) return std::nullopt;
    hit.user = bodies_[idToSlot_[hit.body]].desc.user;
    return hit;
}

std::optional<RayHit> PhysicsWorld::linecast(Vec3 from, Vec3 to, uint32_t layerMask, bool hitTriggers) const {
    Vec3 d = to - from;
    float len = d.magnitude();
    if (len < 1e-6f) return std::nullopt;
    return raycast(from, d / len, len, layerMask, hitTriggers);
}

void PhysicsWorld::overlapSphere(Vec3 center, float radius, std::vector<BodyId>& out, uint32_t layerMask,
                                 bool includeTriggers) const {
    if (!(radius >= 0)) return;
    Aabb box{center - Vec3{radius, radius, radius}, center + Vec3{radius, radius, radius}};
    broad_.query(box, [&](const Broadphase::Ref& ref) {
        if (!tagPasses(ref.tag, layerMask, includeTriggers)) return;
        if (sphereTouches(center, radius, hot_[ref.slot].shape, tagShape(ref.tag))) out.push_back(ref.id);
    });
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0)) return;
    for (uint32_t slot = 0; slot < bodies_.size(); ++slot) {
        Body& b = bodies_[slot];
        if (!b.alive || !b.enabled || b.desc.kind != BodyKind::Rigid || b.rigid.isKinematic) continue;
        RigidState& rs = b.rigid;
        WorldShape& shape = hot_[slot].shape;
        if (rs.useGravity) rs.velocity += config_.gravity * dt;
        // Sub-steps keep a fast body from passing through thin ground.
        Aabb box0 = shapeAabb(shape);
        Vec3 ext = box0.max - box0.min;
        float thin = std::max(0.05f, 0.5f * std::min({ext.x, ext.y, ext.z}));
        float travel = rs.velocity.magnitude() * dt;
        int subs = std::clamp(int(std::ceil(travel / thin)), 1, 16);
        float h = dt / float(subs);
        for (int s = 0; s < subs; ++s) {
            b.desc.position += rs.velocity * h;
            shape = makeWorldShape(b.desc.shape, b.desc.position, b.desc.rotation, b.desc.scale);
            Aabb box = shapeAabb(shape);
            scratch_.clear();
            broad_.query(box.expanded(0.01f), [&](const Broadphase::Ref& ref) {
                uint32_t other = ref.slot;
                if (other == slot || tagTrigger(ref.tag)) return;
                BodyKind kind = tagKind(ref.tag);
                if (kind != BodyKind::Static && kind != BodyKind::Kinematic) return;
                if (!b.ignored.empty() && std::binary_search(b.ignored.begin(), b.ignored.end(), ref.id)) return;
                scratch_.push_back(other);
            });
            std::sort(scratch_.begin(), scratch_.end(),
                      [&](uint32_t x, uint32_t y) { return hot_[x].id < hot_[y].id; });
            for (int iter = 0; iter < 4; ++iter) {
                bool pushed = false;
                for (uint32_t other : scratch_) {
                    Contact c;
                    if (!shapeContact(shape, hot_[other].shape, 0.f, c) || c.distance >= 0) continue;
                    Vec3 push = c.normal * -c.distance;
                    b.desc.position += push;
                    for (Vec3* p : {&shape.center, &shape.p0, &shape.p1}) *p += push;
                    float vn = Vec3::dot(rs.velocity, c.normal);
                    if (vn < 0) rs.velocity -= c.normal * vn;
                    pushed = true;
                }
                if (!pushed) break;
            }
        }
        refresh(slot);
    }
}

void PhysicsWorld::computeTriggers(std::vector<TriggerEvent>& out) {
    nextPairs_.clear();
    for (uint32_t slot = 0; slot < bodies_.size(); ++slot) {
        const Body& a = bodies_[slot];
        if (!a.alive || !a.enabled || !movesOnItsOwn(a.desc.kind)) continue;
        const WorldShape& aShape = hot_[slot].shape;
        auto visit = [&](const Broadphase::Ref& ref) {
            uint32_t other = ref.slot;
            if (other == slot) return;
            if (!a.desc.isTrigger && !tagTrigger(ref.tag)) return;
            const Body& b = bodies_[other];
            // Pairs of two moving bodies are handled once, from the lower id.
            if (movesOnItsOwn(b.desc.kind) && b.id < a.id) return;
            Contact c;
            if (!shapeContact(aShape, hot_[other].shape, 0.f, c)) return;
            if (a.desc.isTrigger) nextPairs_.push_back({a.id, b.id, a.desc.user, b.desc.user});
            if (b.desc.isTrigger) nextPairs_.push_back({b.id, a.id, b.desc.user, a.desc.user});
        };
        // A pair needs a trigger on one side: a body that is none only meets triggers. The
        // pairs are sorted below, so the order they are found in does not matter.
        const Aabb& box = broad_.aabb(slot);
        if (a.desc.isTrigger) {
            broad_.query(box, visit);
        } else if (triggerList_.size() > kFewTriggers) {
            triggers_.query(box, visit);
        } else {
            for (uint32_t t : triggerList_) {
                const Aabb& tb = broad_.aabb(t);
                if (tb.overlaps(box)) visit({tb, t, tagOf(bodies_[t].desc), bodies_[t].id});
            }
        }
    }
    std::sort(nextPairs_.begin(), nextPairs_.end());
    size_t i = 0, j = 0;
    auto emit = [&out](const TriggerPair& p, TriggerPhase phase) {
        out.push_back({p.trigger, p.other, phase, p.triggerUser, p.otherUser});
    };
    while (i < pairs_.size() || j < nextPairs_.size()) {
        if (j == nextPairs_.size() || (i < pairs_.size() && pairs_[i] < nextPairs_[j])) {
            emit(pairs_[i++], TriggerPhase::Exit);
        } else if (i == pairs_.size() || nextPairs_[j] < pairs_[i]) {
            emit(nextPairs_[j++], TriggerPhase::Enter);
        } else {
            emit(nextPairs_[j++], TriggerPhase::Stay);
            ++i;
        }
    }
    pairs_.swap(nextPairs_);
}

}  // namespace eng::phys
