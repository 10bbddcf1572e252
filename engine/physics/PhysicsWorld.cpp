// Body bookkeeping, scene queries, the rigid-body step and trigger events.
// The character controller lives in CharacterMove.cpp.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/math/Bits.h"
#include "engine/physics/BodyTag.h"

namespace eng::phys {

namespace {

// Static and kinematic bodies stay out of movers_, so step never integrates them and
// computeTriggers reports nothing for a pair made of two such bodies.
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
    // The placeholder makes real ids start at 1: add takes the table's size as the next id, and
    // looking up 0 gives kNoSlot like any unknown id.
    idToSlot_.push_back(kNoSlot);  // id 0
}

// Ids index the table directly and are not reused, while slots are. A removed id keeps its kNoSlot
// entry, so an old id cannot reach the body that later takes over the slot.
uint32_t PhysicsWorld::slotOf(BodyId id) const { return id < idToSlot_.size() ? idToSlot_[id] : kNoSlot; }

// The pointer leads into bodies_, so it must not be held across add, which may reallocate the
// vector.
PhysicsWorld::Body* PhysicsWorld::find(BodyId id) {
    uint32_t s = slotOf(id);
    return s == kNoSlot ? nullptr : &bodies_[s];
}

const PhysicsWorld::Body* PhysicsWorld::find(BodyId id) const {
    uint32_t s = slotOf(id);
    return s == kNoSlot ? nullptr : &bodies_[s];
}

bool PhysicsWorld::valid(BodyId id) const { return find(id) != nullptr; }

// Files the body under the box of its current world shape, so hot_[slot].shape must be up to date
// first. A body that is no trigger is not taken out of the trigger structures here; setTrigger and
// unplace do that.
void PhysicsWorld::place(uint32_t slot) {
    const Body& b = bodies_[slot];
    const Aabb box = shapeAabb(hot_[slot].shape);
    const uint32_t tag = tagOf(b.desc);
    broad_.update(slot, box, tag, b.id);
    if (b.desc.isTrigger) {
        triggers_.update(slot, box, tag, b.id);
        listTrigger(slot, true, box);
    }
}

void PhysicsWorld::unplace(uint32_t slot) {
    broad_.erase(slot);
    triggers_.erase(slot);
    listTrigger(slot, false, {});
}

// triggerList_ and triggerBoxes_ are parallel and without gaps, and triggerPos_ maps a slot to its
// index there, or -1. Removal moves the last entry into the hole: with list {4, 7, 9}, taking out
// slot 4 gives {9, 7}, triggerPos_[9] = 0 and triggerPos_[4] = -1. Switching off an unlisted slot
// does nothing, so unplace may call this for any body.
void PhysicsWorld::listTrigger(uint32_t slot, bool on, const Aabb& box) {
    if (triggerPos_.size() <= slot) triggerPos_.resize(slot + 1, -1);
    int32_t& pos = triggerPos_[slot];
    if (on) {
        if (pos >= 0) {
            triggerBoxes_.set(size_t(pos), box);
            return;
        }
        pos = int32_t(triggerList_.size());
        triggerList_.push_back(slot);
        triggerBoxes_.push_back(box);
        return;
    }
    if (pos < 0) return;
    uint32_t last = triggerList_.back();
    triggerList_[size_t(pos)] = last;
    triggerBoxes_.set(size_t(pos), triggerBoxes_.get(triggerBoxes_.size() - 1));
    triggerPos_[last] = pos;
    triggerList_.pop_back();
    triggerBoxes_.pop_back();
    // This has to come last. pos refers into triggerPos_, the moves above still need the old
    // index, and when slot is itself the last entry, triggerPos_[last] is this very element.
    pos = -1;
}

void PhysicsWorld::clear(Body& b) {
    // The memo list keeps its room for the next body in the slot: spawning makes no allocation.
    std::vector<ContactMemo> memos = std::move(b.memos);
    // Old entries must go: shapeCount starts over for the next body in the slot, so stale counts
    // could match again by chance.
    memos.clear();
    b = Body{};
    b.memos = std::move(memos);
}

// A memo holds only while both bodies have the shape counts it was written with. Any refresh of
// either one bumps its count and so retires the memo without anybody searching for it; the caller
// then gets null and tests the shapes anew.
const PhysicsWorld::ContactMemo* PhysicsWorld::recalled(const Body& self, const Body& other) {
    for (const ContactMemo& m : self.memos)
        if (m.other == other.id)
            return m.otherShape == other.shapeCount && m.ownShape == self.shapeCount ? &m : nullptr;
    return nullptr;
}

// Keeps at most one memo per other body, so recalled can stop at the first match, stale or not.
void PhysicsWorld::remember(Body& self, const Body& other, bool touch, bool press) {
    ContactMemo memo{other.id, other.shapeCount, self.shapeCount, touch, press};
    for (ContactMemo& m : self.memos)
        if (m.other == other.id) {
            m = memo;
            return;
        }
    if (self.memos.size() < kMemos) {
        if (self.memos.empty()) self.memos.reserve(kMemos);
        self.memos.push_back(memo);
        return;
    }
    // When full, the entries are overwritten in turn. Losing one costs only a repeated shape test.
    self.memos[self.nextMemo] = memo;
    self.nextMemo = (self.nextMemo + 1) % kMemos;
}

// movers_ is kept sorted by slot and free of duplicates, so repeated calls with the same state
// change nothing.
void PhysicsWorld::listMover(uint32_t slot, bool on) {
    if (!movesOnItsOwn(bodies_[slot].desc.kind)) return;
    auto it = std::lower_bound(movers_.begin(), movers_.end(), slot);
    const bool listed = it != movers_.end() && *it == slot;
    if (on && !listed) movers_.insert(it, slot);
    if (!on && listed) movers_.erase(it);
}

// Rebuilds the world shape from the whole description and stores the offsets that refreshMoved
// relies on. A disabled body gets its new shape and count too, but is not placed.
void PhysicsWorld::refresh(uint32_t slot) {
    Body& b = bodies_[slot];
    WorldShape& shape = hot_[slot].shape;
    shape = makeWorldShape(b.desc.shape, b.desc.position, b.desc.rotation, b.desc.scale, &b.offsets);
    ++b.shapeCount;
    if (b.enabled) place(slot);
}

// Valid only if shape, rotation and scale are unchanged since the last refresh, because the stored
// offsets are reused as they are.
void PhysicsWorld::refreshMoved(uint32_t slot) {
    Body& b = bodies_[slot];
    ++b.shapeCount;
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
        // bodies_ and hot_ grow together, so one slot number addresses both.
        slot = uint32_t(bodies_.size());
        bodies_.emplace_back();
        hot_.emplace_back();
    }
    BodyId id = BodyId(idToSlot_.size());
    idToSlot_.push_back(slot);
    Body& b = bodies_[slot];
    clear(b);
    // A body that moves on its own remembers its contacts: room for them now, not at its first touch.
    if (movesOnItsOwn(desc.kind) && b.memos.capacity() < kMemos) b.memos.reserve(kMemos);
    b.desc = desc;
    b.id = id;
    b.alive = true;
    hot_[slot] = Hot{{}, id};
    ++liveCount_;
    refresh(slot);
    listMover(slot, true);
    return id;
}

void PhysicsWorld::remove(BodyId id) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot) return;
    Body& b = bodies_[slot];
    for (BodyId other : b.ignored) ignoreCollision(id, other, false);
    unplace(slot);
    // listMover reads the body's kind, so it must run before clear resets the description.
    listMover(slot, false);
    clear(b);
    hot_[slot] = Hot{};
    idToSlot_[id] = kNoSlot;
    freeSlots_.push_back(slot);
    --liveCount_;
}

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot || bodies_[slot].enabled == enabled) return;
    // The flag is set before refresh, which places only enabled bodies.
    bodies_[slot].enabled = enabled;
    if (enabled) refresh(slot);
    else unplace(slot);
    listMover(slot, enabled);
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
    const bool turned = !sameBits(d.rotation, rotation);
    if (!turned && sameBits(d.position, position)) return;
    d.position = position;
    d.rotation = rotation;
    // A body that only moved keeps its shape's axes and offsets (bobbing props, creatures
    // walking straight): the same world shape as remaking it, for less.
    if (turned) refresh(slot);
    else refreshMoved(slot);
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
    // A disabled body has no box in the broad phase to read. When it is enabled again, refresh
    // places it according to the flag stored above.
    if (!b.enabled) return;
    if (isTrigger) triggers_.update(slot, broad_.aabb(slot), tagOf(b.desc), b.id);
    else triggers_.erase(slot);
    listTrigger(slot, isTrigger, broad_.aabb(slot));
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

// For an unknown id the caller gets a shared dummy that is reset on each such call, so what was
// written to it earlier is not read back.
RigidState& PhysicsWorld::rigid(BodyId id) {
    static RigidState sink;
    Body* b = find(id);
    if (b) return b->rigid;
    sink = RigidState{};
    return sink;
}

// Both lists are edited and kept sorted, since the readers use binary search. The counter makes
// moveCharacter gather its cached surroundings again, as these were filtered by the old lists.
// Trigger events do not consult the lists.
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
    ++ignoreChanges_;
}

bool PhysicsWorld::collisionIgnored(BodyId a, BodyId b) const {
    const Body* ba = find(a);
    return ba && std::binary_search(ba->ignored.begin(), ba->ignored.end(), b);
}

std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            bool hitTriggers, std::span<const BodyId> ignore) const {
    Vec3 dir = direction.normalized();
    // Written as a negated comparison so that a NaN distance is refused along with negative ones.
    if (dir == Vec3{} || !(maxDistance >= 0)) return std::nullopt;
    RayHit hit;
    bool found = false;
    RaySlabs slabs(origin, dir);
    // best starts at maxDistance and shrinks with each accepted hit, so boxes beyond the nearest
    // hit so far are dropped before the exact shape test.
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
    // Only the winner's user value is needed, so bodies_ is left alone during the traversal, which
    // gets by with the tag, the box and hot_.
    hit.user = bodies_[idToSlot_[hit.body]].desc.user;
    return hit;
}

std::optional<RayHit> PhysicsWorld::linecast(Vec3 from, Vec3 to, uint32_t layerMask, bool hitTriggers) const {
    Vec3 d = to - from;
    float len = d.magnitude();
    // A segment this short has no dependable direction and reports no hit, even inside a shape. A
    // NaN length gets past this line but is refused by raycast.
    if (len < 1e-6f) return std::nullopt;
    return raycast(from, d / len, len, layerMask, hitTriggers);
}

// Appends to out without clearing it, in the order the broad phase visits the bodies. A radius of
// zero is accepted, a negative or NaN one finds nothing.
void PhysicsWorld::overlapSphere(Vec3 center, float radius, std::vector<BodyId>& out, uint32_t layerMask,
                                 bool includeTriggers) const {
    if (!(radius >= 0)) return;
    Aabb box{center - Vec3{radius, radius, radius}, center + Vec3{radius, radius, radius}};
    broad_.query(box, [&](const Broadphase::Ref& ref) {
        if (!tagPasses(ref.tag, layerMask, includeTriggers)) return;
        if (sphereTouches(center, radius, hot_[ref.slot].shape, tagShape(ref.tag))) out.push_back(ref.id);
    });
}

// Gives overlapSphere's answer for one body without a search; a body absent from the broad phase,
// such as a disabled one, touches nothing.
bool PhysicsWorld::touchesSphere(BodyId id, Vec3 center, float radius, uint32_t layerMask, bool includeTriggers) const {
    if (!(radius >= 0)) return false;
    uint32_t slot = slotOf(id);
    if (slot == kNoSlot || !broad_.contains(slot)) return false;
    Aabb box{center - Vec3{radius, radius, radius}, center + Vec3{radius, radius, radius}};
    const uint32_t tag = tagOf(bodies_[slot].desc);
    if (!broad_.aabb(slot).overlaps(box) || !tagPasses(tag, layerMask, includeTriggers)) return false;
    return sphereTouches(center, radius, hot_[slot].shape, tagShape(tag));
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0)) return;
    // In slot order: each body's refresh is a broad-phase update, and their order is kept.
    for (uint32_t slot : movers_) {
        Body& b = bodies_[slot];
        if (b.desc.kind != BodyKind::Rigid || b.rigid.isKinematic) continue;
        RigidState& rs = b.rigid;
        WorldShape& shape = hot_[slot].shape;
        // Velocity is updated before the position, so this step's gravity already counts in the
        // travel below.
        if (rs.useGravity) rs.velocity += config_.gravity * dt;
        // Sub-steps keep a fast body from passing through thin ground.
        Aabb box0 = shapeAabb(shape);
        Vec3 ext = box0.max - box0.min;
        // A piece is about half the thinnest side of the box, but at least 0.05. A unit cube at
        // speed 30 with dt 0.02 travels 0.6; 0.6 / 0.5 rounds up to 2 sub-steps of 0.01. Beyond 16
        // sub-steps the pieces grow longer instead.
        float thin = std::max(0.05f, 0.5f * std::min({ext.x, ext.y, ext.z}));
        float travel = rs.velocity.magnitude() * dt;
        int subs = std::clamp(int(std::ceil(travel / thin)), 1, 16);
        float h = dt / float(subs);
        // While the body keeps the shape it was refreshed with (a body at rest), what its
        // contacts say is remembered between steps.
        bool kept = true;
        for (int s = 0; s < subs; ++s) {
            const Vec3 next = b.desc.position + rs.velocity * h;
            // The position stays the same to the bit when the velocity is zero or its share is
            // lost in rounding. Once kept is false it stays so for the rest of the step, since
            // memos describe only the refreshed shape.
            if (!kept || !sameBits(next, b.desc.position)) {
                kept = false;
                b.desc.position = next;
                shape = makeWorldShape(b.desc.shape, b.desc.position, b.desc.rotation, b.desc.scale);
            }
            Aabb box = shapeAabb(shape);
            scratch_.clear();
            broad_.query(box.expanded(0.01f), [&](const Broadphase::Ref& ref) {
                uint32_t other = ref.slot;
                if (other == slot || tagTrigger(ref.tag)) return;
                BodyKind kind = tagKind(ref.tag);
                // Only static and kinematic bodies push a rigid body here; characters and other
                // rigid bodies do not.
                if (kind != BodyKind::Static && kind != BodyKind::Kinematic) return;
                if (!b.ignored.empty() && std::binary_search(b.ignored.begin(), b.ignored.end(), ref.id)) return;
                scratch_.push_back(other);
            });
            // Each push changes what the next test sees, so the order is fixed by id instead of by
            // the broad phase's visiting order.
            std::sort(scratch_.begin(), scratch_.end(),
                      [&](uint32_t x, uint32_t y) { return hot_[x].id < hot_[y].id; });
            // Being pushed out of one body may push into another, so the list is gone through up
            // to four times, ending early after a round without a push.
            for (int iter = 0; iter < 4; ++iter) {
                bool pushed = false;
                for (uint32_t other : scratch_) {
                    // A memo can only rule a body out. One that presses is tested again, because
                    // the memo holds neither normal nor depth.
                    if (kept)
                        if (const ContactMemo* m = recalled(b, bodies_[other]); m && !m->press) continue;
                    Contact c;
                    const bool touch = shapeContact(shape, hot_[other].shape, 0.f, c);
                    // Not stored once the shape has moved: shapeCount is bumped only by the
                    // refresh at the end, so the result would be filed under the old shape.
                    if (kept) remember(b, bodies_[other], touch, touch && c.distance < 0);
                    if (!touch || c.distance >= 0) continue;
                    kept = false;
                    Vec3 push = c.normal * -c.distance;
                    b.desc.position += push;
                    // Shifts the shape along with the position, so the next contact test sees the
                    // push without a rebuild.
                    for (Vec3* p : {&shape.center, &shape.p0, &shape.p1}) *p += push;
                    float vn = Vec3::dot(rs.velocity, c.normal);
                    // Removes only the part going into the surface: velocity (3, -5, 0) against
                    // normal (0, 1, 0) has vn = -5 and becomes (3, 0, 0). Sliding and separating
                    // motion is kept.
                    if (vn < 0) rs.velocity -= c.normal * vn;
                    pushed = true;
                }
                if (!pushed) break;
            }
        }
        if (!kept) refresh(slot);  // a kept shape is the one the body has
    }
}

// Collects the pairs touching now and compares them with those of the previous call, so the phases
// are relative to that call and not to step. Events are appended to out.
void PhysicsWorld::computeTriggers(std::vector<TriggerEvent>& out) {
    nextPairs_.clear();
    for (uint32_t slot : movers_) {
        Body& a = bodies_[slot];
        const WorldShape& aShape = hot_[slot].shape;
        auto visit = [&](const Broadphase::Ref& ref) {
            uint32_t other = ref.slot;
            if (other == slot) return;
            if (!a.desc.isTrigger && !tagTrigger(ref.tag)) return;
            const Body& b = bodies_[other];
            // Pairs of two moving bodies are handled once, from the lower id.
            if (movesOnItsOwn(b.desc.kind) && b.id < a.id) return;
            bool touch;
            // These are the same memos step writes, so a pair at rest needs no shape test here.
            if (const ContactMemo* m = recalled(a, b)) {
                touch = m->touch;
            } else {
                Contact c;
                touch = shapeContact(aShape, hot_[other].shape, 0.f, c);
                remember(a, b, touch, touch && c.distance < 0);
            }
            if (!touch) return;
            // Two triggers touching each other give two pairs, one from each side.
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
            triggerBoxes_.overlapping(box, [&](size_t i) {
                const uint32_t t = triggerList_[i];
                // Builds the reference a broad-phase query would pass, so all three searches share
                // visit.
                visit({triggerBoxes_.get(i), t, tagOf(bodies_[t].desc), bodies_[t].id});
            });
        }
    }
    std::sort(nextPairs_.begin(), nextPairs_.end());
    size_t i = 0, j = 0;
    auto emit = [&out](const TriggerPair& p, TriggerPhase phase) {
        out.push_back({p.trigger, p.other, phase, p.triggerUser, p.otherUser});
    };
    // Merges two sorted lists. With old pairs P, R and new pairs Q, R in the order P < Q < R, it
    // emits Exit for P, Enter for Q and Stay for R.
    while (i < pairs_.size() || j < nextPairs_.size()) {
        if (j == nextPairs_.size() || (i < pairs_.size() && pairs_[i] < nextPairs_[j])) {
            // Exit uses the ids and user values stored last time, so it is still reported after
            // one of the bodies was removed or disabled.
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
