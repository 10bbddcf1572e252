// Capsule character controller: collide-and-slide by penetration resolution.
//
// A move runs in passes, each cut into pieces no longer than half the radius so a
// piece cannot jump through thin geometry. After every piece the capsule is pushed out
// of what it overlaps, which removes the part of the motion going into a surface and
// leaves the sliding part:
// - horizontal pass: walkable ground (normal within slopeLimit of up) pushes straight
//   up, so gentle slopes and tiny ledges are walked up without slowing down; anything
//   steeper pushes horizontally, so it acts as a wall;
// - stepping: when the horizontal pass was blocked by a side contact whose top is at
//   most stepOffset above the capsule bottom, the move is retried lifted by stepOffset
//   and lowered again; the retry wins if it got further and ends on walkable ground;
// - vertical pass: surfaces facing up or down push vertically, so standing on a slope
//   does not creep downhill.
// Flags come from real penetrations during the passes plus everything within
// skinWidth of the final capsule; the penetrations alone are reported as hit normals.

#include <algorithm>
#include <cmath>

#include "engine/math/Bits.h"
#include "engine/math/Elementary.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BodyTag.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::phys {

namespace {

enum class Pass { Horizontal, Vertical };

struct Hit {
    Vec3 normal, point;
    BodyId body;
    uint8_t flag;
};

struct Log {
    static constexpr int kCap = NormalList::kCapacity;
    // Only the first n are ever read, so the rest stays unset: a move makes several logs.
    union {
        Hit hits[kCap];
    };
    int n = 0;

    Log() {}
    Log(const Log& o) : n(o.n) { std::copy(o.hits, o.hits + o.n, hits); }
    Log& operator=(const Log& o) {
        n = o.n;
        std::copy(o.hits, o.hits + o.n, hits);
        return *this;
    }

    void addHit(const Hit& h) {
        for (int i = 0; i < n; ++i)
            if (hits[i].body == h.body && Vec3::dot(hits[i].normal, h.normal) > 0.999f) return;
        if (n < kCap) hits[n++] = h;
    }
    void add(const Contact& c, BodyId body, float bottomY, float topY) {
        uint8_t flag = Sides;
        if (c.normal.y > 1e-3f && c.point.y <= bottomY + 1e-3f) flag = Below;
        else if (c.normal.y < -1e-3f && c.point.y >= topY - 1e-3f) flag = Above;
        addHit({c.normal, c.point, body, flag});
    }
};

struct Mover {
    const std::vector<detail::MoveCandidate>& cands;
    Vec3 offset;  // capsule centre relative to the body position
    float half;   // half segment length
    float r;
    float cosSlope;
    float skin;
    float stepOffset;
    bool stepBlocked = false;

    Vec3 segA(Vec3 pos) const { return pos + offset - Vec3{0, half, 0}; }
    Vec3 segB(Vec3 pos) const { return pos + offset + Vec3{0, half, 0}; }
    Aabb box(Vec3 pos, float margin) const {
        float m = r + margin;
        return {segA(pos) - Vec3{m, m, m}, segB(pos) + Vec3{m, m, m}};
    }
    bool walkable(Vec3 n) const { return n.y >= cosSlope && n.y > 0.05f; }

    Vec3 push(Vec3 n, float d, Pass pass) const {
        if (pass == Pass::Horizontal) {
            if (walkable(n)) return Vec3{0, std::min(d / n.y, 4.f * d), 0};
            Vec3 h{n.x, 0, n.z};
            float h2 = Vec3::dot(h, h);
            if (h2 > 0.01f) return h * (d / h2);
            return n * d;
        }
        if (n.y > 0.1f) return Vec3{0, d / n.y, 0};
        if (n.y < -0.1f) return Vec3{0, d / n.y, 0};
        return n * d;
    }

    // Returns true when the last round pushed nothing; `touches` then holds everything
    // within skin of the final capsule, which saves a separate probe.
    bool resolve(Vec3& pos, Pass pass, Log* log, Log* touches = nullptr) {
        for (int iter = 0; iter < 4; ++iter) {
            bool pushed = false;
            float reach = touches ? skin : 0.f;
            if (touches) touches->n = 0;
            Aabb mine = box(pos, reach);
            for (const detail::MoveCandidate& c : cands) {
                if (!c.box.overlaps(mine)) continue;
                Contact ct;
                Vec3 a = segA(pos), b = segB(pos);
                if (!capsuleContact(a, b, r, *c.shape, reach, ct)) continue;
                if (touches && !pushed) touches->add(ct, c.id, a.y, b.y);
                if (ct.distance > -1e-5f) continue;
                if (log && ct.distance < -1e-4f) log->add(ct, c.id, a.y, b.y);
                if (pass == Pass::Horizontal && !walkable(ct.normal) && ct.normal.y > -0.05f) {
                    float bottom = a.y - r;
                    float top = c.field ? ct.point.y : c.box.max.y;
                    if (top <= bottom + stepOffset + 1e-3f) stepBlocked = true;
                }
                pos += push(ct.normal, -ct.distance, pass);
                mine = box(pos, reach);
                pushed = true;
            }
            if (!pushed) return true;
        }
        return false;
    }

    bool slide(Vec3& pos, Vec3 delta, Pass pass, Log* log, Log* touches = nullptr) {
        float len = delta.magnitude();
        // ceil(steps) within [1, 256], NaN giving 1, without the rounding sequence baseline
        // x86-64 makes for std::ceil.
        const float steps = len / (0.5f * r);
        int pieces = 1;
        if (steps > 255.f) pieces = 256;
        else if (steps > 1.f) pieces = int(steps) + int(float(int(steps)) < steps);
        Vec3 piece = delta / float(pieces);
        bool settled = false;
        for (int i = 0; i < pieces; ++i) {
            pos += piece;
            settled = resolve(pos, pass, log, i + 1 == pieces ? touches : nullptr);
        }
        return settled;
    }

    // Records everything within skin of the capsule at pos without moving it.
    void probe(Vec3 pos, Log& log) const {
        Aabb mine = box(pos, skin);
        Vec3 a = segA(pos), b = segB(pos);
        for (const detail::MoveCandidate& c : cands) {
            if (!c.box.overlaps(mine)) continue;
            Contact ct;
            if (capsuleContact(a, b, r, *c.shape, skin, ct)) log.add(ct, c.id, a.y, b.y);
        }
    }
};

}  // namespace

void PhysicsWorld::gatherMoveCandidates(const Body& self, uint32_t selfSlot, const Aabb& reach) {
    if (surroundings_.size() <= selfSlot) {
        surroundings_.reserve(std::max<size_t>(bodies_.capacity(), selfSlot + 1));
        surroundings_.resize(selfSlot + 1);
    }
    Surroundings& near = surroundings_[selfSlot];
    if (near.owner != self.id || near.ignores != ignoreChanges_ || !near.box.contains(reach) ||
        broad_.changedSince(near.watch, selfSlot)) {
        near.owner = self.id;
        near.ignores = ignoreChanges_;
        near.box = reach.expanded(kSurroundingsMargin);
        near.watch = broad_.watch(near.box);
        near.items.clear();
        // A character's first list gets room for twice the fullest so far, so it does not
        // grow step by step as the crowd around it gathers.
        if (near.items.capacity() == 0) near.items.reserve(nearbyRoom_);
        broad_.query(near.box, [&](const Broadphase::Ref& ref) {
            if (ref.slot == selfSlot || detail::tagTrigger(ref.tag)) return;
            if (!self.ignored.empty() && std::binary_search(self.ignored.begin(), self.ignored.end(), ref.id)) return;
            near.items.push_back({ref.box, ref.slot, ref.id, detail::tagShape(ref.tag) == ShapeType::HeightField});
        });
        // Resolution order matters for the result, so fix it independently of the grid history.
        std::sort(near.items.begin(), near.items.end(), [](const Nearby& x, const Nearby& y) { return x.id < y.id; });
        if (near.items.size() > nearbyRoom_) nearbyRoom_ = 2 * near.items.size();
        if (moveCandidates_.capacity() < near.items.size()) moveCandidates_.reserve(nearbyRoom_);
    }
    // Exactly what a query of the reach would find: the boxes overlapping it, in id order.
    moveCandidates_.clear();
    for (const Nearby& n : near.items)
        if (n.box.overlaps(reach)) moveCandidates_.push_back({&hot_[n.slot].shape, n.box, n.id, n.field});
}

float PhysicsWorld::cosSlope(float slopeLimit) {
    if (!hasCosSlope_ || !sameBits(slopeLimit, slopeLimit_)) {
        hasCosSlope_ = true;
        slopeLimit_ = slopeLimit;
        cosSlope_ = eng::mathf::cos(mathf::clamp(slopeLimit, 0.f, 90.f) * mathf::kDeg2Rad);
    }
    return cosSlope_;
}

MoveResult PhysicsWorld::moveCharacter(BodyId character, Vec3 motion, const CharacterParams& params) {
    MoveResult res;
    uint32_t slot = slotOf(character);
    if (slot == kNoSlot) return res;
    Body& self = bodies_[slot];
    Vec3 start = self.desc.position;
    res.position = start;
    if (!self.enabled) return res;
    if (params.minMoveDistance > 0 && motion.magnitude() < params.minMoveDistance) return res;

    float r = std::max(params.radius, 1e-3f);
    float half = std::max(0.f, params.height * 0.5f - r);
    float skin = std::max(params.skinWidth, 0.f);
    float stepOffset = std::max(params.stepOffset, 0.f);
    Mover m{moveCandidates_, params.center, half, r, cosSlope(params.slopeLimit), skin, stepOffset};

    Aabb reach = m.box(start, skin + 0.05f)
                     .merged(m.box(start + motion, skin + 0.05f))
                     .merged(m.box(start + Vec3{motion.x, 0, motion.z} + Vec3{0, stepOffset, 0}, skin + 0.05f));
    gatherMoveCandidates(self, slot, reach);

    Vec3 pos = start;
    Log log;
    Vec3 horiz{motion.x, 0, motion.z};
    if (horiz.sqrMagnitude() > 1e-12f) {
        m.slide(pos, horiz, Pass::Horizontal, &log);
        if (m.stepBlocked && stepOffset > 0) {
            Vec3 q = start;
            m.slide(q, Vec3{0, stepOffset, 0}, Pass::Vertical, nullptr);  // a ceiling limits the lift
            float lift = q.y - start.y;
            if (lift > 1e-4f) {
                Log stepLog;
                m.slide(q, horiz, Pass::Horizontal, &stepLog);
                m.slide(q, Vec3{0, -lift, 0}, Pass::Vertical, &stepLog);
                Log landing;
                m.probe(q, landing);
                bool onGround = false;
                for (int i = 0; i < landing.n; ++i)
                    onGround |= landing.hits[i].flag == Below && m.walkable(landing.hits[i].normal);
                Vec3 dir = horiz.normalized();
                float flat = Vec3::dot(pos - start, dir), stepped = Vec3::dot(q - start, dir);
                if (onGround && stepped > flat + 1e-4f) {
                    pos = q;
                    log = stepLog;
                }
            }
        }
    }
    Log touches;
    const bool settled = m.slide(pos, Vec3{0, motion.y, 0}, Pass::Vertical, &log, &touches);
    for (int i = 0; i < log.n; ++i) res.hitNormals.push_back(log.hits[i].normal);
    if (settled) {
        for (int i = 0; i < touches.n; ++i) log.addHit(touches.hits[i]);
    } else {
        m.probe(pos, log);
    }

    float bestUp = -2.f;
    for (int i = 0; i < log.n; ++i) {
        const Hit& h = log.hits[i];
        res.flags |= h.flag;
        res.normals.push_back(h.normal);
        if (h.flag == Below && h.normal.y > bestUp) {
            bestUp = h.normal.y;
            res.groundNormal = h.normal;
            res.groundBody = h.body;
        }
    }
    res.grounded = (res.flags & Below) != 0;
    res.position = pos;
    // A move that ends where it began leaves the world shape and broad phase as they are.
    if (!sameBits(pos, start)) {
        self.desc.position = pos;
        refreshMoved(slot);
    }
    return res;
}

}  // namespace eng::phys
