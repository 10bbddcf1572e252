// Colliders, the character controller and rigid bodies on top of the physics world,
// and the physics step of the frame (bodies, then trigger events).
#include "engine/components/Physics.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace eng {

namespace {

// A collider is found from its body through the body's user word: the collider's
// life slot and generation, so a stale body never resolves to a reused component.
uint64_t packUser(LifeId id) { return (uint64_t(id.gen) << 32) | id.slot; }

class PhysicsSystem;
PhysicsSystem* gPhysics = nullptr;

// The systems of every world alive, newest last: the newest is the one in use, and when it
// goes (a replay's world beside the live one) the one before it is in use again, whatever
// order the worlds are destroyed in.
std::vector<PhysicsSystem*>& physicsSystems() {
    static std::vector<PhysicsSystem*> all;
    return all;
}

class PhysicsSystem final : public WorldSystem {
public:
    PhysicsSystem() {
        physicsSystems().push_back(this);
        gPhysics = this;
    }
    ~PhysicsSystem() override {
        auto& all = physicsSystems();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
        gPhysics = all.empty() ? nullptr : all.back();
    }

    phys::PhysicsWorld pw;
    std::vector<Collider*> bySlot;  // life slot -> collider
    std::vector<Rigidbody*> rigidbodies;
    std::vector<Collider*> stepColliders;  // scratch of physicsStep: the collider of each rigid body
    struct Pair {
        Ref<Collider> trigger, other;
    };
    std::vector<Pair> pairs;  // trigger pairs currently inside each other
    std::vector<phys::TriggerEvent> events;
    // Colliders enabled since the last physics use: their bodies are made on first use, so
    // code that sets a collider's size right after adding it gets the shape it asked for.
    std::vector<Ref<Collider>> pending;
    std::vector<Ref<Collider>> flushing;  // pending, while its bodies are made
    std::vector<Pair> leaving;            // scratch of leaveAll
    void flush();

    Collider* collider(uint64_t user) const {
        LifeId id{uint32_t(user & 0xffffffffu), uint32_t(user >> 32)};
        if (!LifeTable::global().alive(id) || id.slot >= bySlot.size()) return nullptr;
        return bySlot[id.slot];
    }

    void physicsStep(World&, float dt) override;
    void dispatch(Collider& a, Collider& b, phys::TriggerPhase phase);
    void leaveAll(Collider& c);
    void onSceneUnloaded(World&) override { pairs.clear(); }
};

void PhysicsSystem::dispatch(Collider& a, Collider& b, phys::TriggerPhase phase) {
    Ref<Collider> ra(&a), rb(&b);
    auto call = [&](Collider& self, Collider& other) {
        GameObject& o = self.gameObject();
        LifeId life = o.life();
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (!c->handlesTriggers() || !c->isActiveAndEnabled()) continue;
            switch (phase) {
                case phys::TriggerPhase::Enter: c->onTriggerEnter(other); break;
                case phys::TriggerPhase::Stay: c->onTriggerStay(other); break;
                case phys::TriggerPhase::Exit: c->onTriggerExit(other); break;
            }
            if (!LifeTable::global().alive(life) || !ra || !rb) return;
        }
    };
    call(a, b);
    if (ra && rb) call(b, a);
}

void PhysicsSystem::leaveAll(Collider& c) {
    // A collider that goes away leaves its volumes with an exit, while both sides still exist.
    // An exit handler may take another collider away, so this one's pairs are taken out first.
    size_t from = leaving.size();
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->trigger.get() == &c || it->other.get() == &c) {
            leaving.push_back(*it);
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = from; i < leaving.size(); ++i) {
        Pair p = leaving[i];
        if (p.trigger && p.other) dispatch(*p.trigger, *p.other, phys::TriggerPhase::Exit);
    }
    leaving.resize(from);
}

void PhysicsSystem::flush() {
    if (pending.empty() || !flushing.empty()) return;  // not again from a body being made
    flushing.swap(pending);
    for (auto& c : flushing)
        if (Collider* col = c.get(); col && col->isActiveAndEnabled()) col->createBody();
    flushing.clear();
}

void PhysicsSystem::physicsStep(World&, float dt) {
    flush();
    // Each body's collider is looked up once: nothing between here and the write-back below
    // adds or removes a component (the only listeners to moves are colliders re-placing their
    // bodies).
    stepColliders.clear();
    for (Rigidbody* rb : rigidbodies) {
        auto* col = rb->gameObject().getComponent<Collider>();
        stepColliders.push_back(col);
        if (!col || !col->body() || !pw.valid(col->body())) continue;
        phys::RigidState& s = pw.rigid(col->body());
        s.useGravity = rb->useGravity;
        s.isKinematic = rb->isKinematic;
        s.freezeRotation = rb->freezeRotation;
        s.mass = rb->mass;
        s.velocity = rb->velocity;
    }
    pw.step(dt);
    for (size_t i = 0; i < rigidbodies.size(); ++i) {
        Rigidbody* rb = rigidbodies[i];
        Collider* col = stepColliders[i];
        if (!col || !col->body() || !pw.valid(col->body()) || rb->isKinematic) continue;
        rb->velocity = pw.rigid(col->body()).velocity;
        rb->transform().setPosition(pw.position(col->body()));
    }
    events.clear();
    pw.computeTriggers(events);
    for (const auto& e : events) {
        Collider* t = collider(e.triggerUser);
        Collider* o = collider(e.otherUser);
        if (!t || !o) continue;
        if (e.phase == phys::TriggerPhase::Enter) {
            pairs.push_back({Ref<Collider>(t), Ref<Collider>(o)});
        } else if (e.phase == phys::TriggerPhase::Exit) {
            auto it = std::find_if(pairs.begin(), pairs.end(),
                                   [&](const Pair& p) { return p.trigger.get() == t && p.other.get() == o; });
            if (it == pairs.end()) continue;  // already left when the collider went away
            pairs.erase(it);
        } else if (std::none_of(pairs.begin(), pairs.end(),
                                [&](const Pair& p) { return p.trigger.get() == t && p.other.get() == o; })) {
            continue;
        }
        dispatch(*t, *o, e.phase);
    }
}

PhysicsSystem& sys() { return *gPhysics; }

}  // namespace

void installPhysics(World& w) { w.addSystem(std::make_unique<PhysicsSystem>()); }

// --- colliders ----------------------------------------------------------------------

phys::BodyKind Collider::kind() const {
    // A rigid body, kinematic or not, makes its collider take part in trigger pairs.
    return gameObject().getComponent<Rigidbody>() ? phys::BodyKind::Rigid : phys::BodyKind::Static;
}

void Collider::onEnable() {
    if (!gPhysics || body_) return;
    sys().pending.push_back(Ref<Collider>(this));
}

void Collider::createBody() {
    if (!gPhysics || body_) return;
    phys::BodyDesc d;
    d.shape = shape();
    d.shape.center = d.shape.center + center;
    d.position = transform().position();
    d.rotation = transform().rotation();
    d.scale = transform().lossyScale();
    scaleEpoch_ = Transform::scaleEpoch();
    d.isTrigger = isTrigger;
    d.kind = kind();
    d.layer = static_cast<uint32_t>(std::clamp(gameObject().layer(), 0, 31));
    d.user = packUser(life());
    body_ = sys().pw.add(d);
    if (sys().bySlot.size() <= life().slot) sys().bySlot.resize(life().slot + 1, nullptr);
    sys().bySlot[life().slot] = this;
    listenToMoves(true);
}

void Collider::onDisable() {
    if (!gPhysics) return;
    auto& p = sys().pending;
    p.erase(std::remove_if(p.begin(), p.end(), [&](const Ref<Collider>& r) { return r.get() == this; }), p.end());
    if (!body_) return;
    listenToMoves(false);
    sys().leaveAll(*this);
    if (body_) sys().pw.remove(body_);
    body_ = 0;
    if (life().slot < sys().bySlot.size() && sys().bySlot[life().slot] == this) sys().bySlot[life().slot] = nullptr;
}

void Collider::onDestroy() { onDisable(); }

void Collider::refresh() {
    if (!gPhysics) return;
    sys().flush();
    if (!body_) return;
    phys::Shape s = shape();
    s.center = s.center + center;
    sys().pw.setShape(body_, s);
    sys().pw.setTrigger(body_, isTrigger);
    scaleEpoch_ = ~Transform::scaleEpoch();  // compares the scale whatever the epoch says
    syncPose();
}

void Collider::syncPose() {
    if (!gPhysics || !body_) return;
    const Transform& t = transform();
    sys().pw.setPose(body_, t.position(), t.rotation());
    // World scales change rarely (a scale set, a re-parenting): most syncs skip the check.
    if (scaleEpoch_ == Transform::scaleEpoch()) return;
    scaleEpoch_ = Transform::scaleEpoch();
    Vec3 s = t.lossyScale();
    if (!(s == sys().pw.desc(body_).scale)) sys().pw.setScale(body_, s);
}

void Collider::onTransformChanged() { syncPose(); }

phys::Shape BoxCollider::shape() const {
    phys::Shape s;
    s.type = phys::ShapeType::Box;
    s.size = size;
    return s;
}

phys::Shape SphereCollider::shape() const {
    phys::Shape s;
    s.type = phys::ShapeType::Sphere;
    s.radius = radius;
    return s;
}

phys::Shape CapsuleCollider::shape() const {
    phys::Shape s;
    s.type = phys::ShapeType::Capsule;
    s.radius = radius;
    s.height = std::max(height, 2 * radius);
    s.axis = std::clamp(direction, 0, 2);
    return s;
}

phys::Shape HeightFieldCollider::shape() const {
    auto f = std::make_shared<phys::HeightField>();
    f->cols = cols;
    f->rows = rows;
    f->cellSize = cellSize;
    f->heights = heights;
    if (!f->valid()) {
        Log::error("height field on '" + gameObject().name() + "' needs cols x rows heights (at least 2 x 2)");
        f->cols = f->rows = 2;
        f->heights.assign(4, 0.f);
    }
    field_ = f;
    phys::Shape s;
    s.type = phys::ShapeType::HeightField;
    s.field = f;
    return s;
}

float HeightFieldCollider::heightAt(Vec3 p) const {
    if (!field_) shape();
    Vec3 local = p - transform().position();
    return transform().position().y + field_->heightAt(local.x, local.z);
}

phys::Shape CharacterController::shape() const {
    phys::Shape s;
    s.type = phys::ShapeType::Capsule;
    s.radius = radius;
    s.height = std::max(height, 2 * radius);
    s.axis = 1;
    return s;
}

uint8_t CharacterController::move(Vec3 motion) {
    if (gPhysics) sys().flush();
    if (!gPhysics || !body_) {
        transform().setPosition(transform().position() + motion);
        hitNormals_.clear();
        return flags_ = kCollidedNone;
    }
    Vec3 before = transform().position();
    phys::CharacterParams p;
    p.height = height;
    p.radius = radius;
    p.center = center;
    p.slopeLimit = slopeLimit;
    p.stepOffset = stepOffset;
    p.skinWidth = skinWidth;
    sys().pw.setPose(body_, before, transform().rotation());
    phys::MoveResult r = sys().pw.moveCharacter(body_, motion, p);
    listenToMoves(false);  // the body is already where the move put it
    transform().setPosition(r.position);
    listenToMoves(true);
    flags_ = r.flags;
    groundNormal_ = r.groundNormal;
    // Both lists hold room for a full NormalList (see the constructor): copying in place
    // never allocates, and a move's two or three normals cost less than a general assign.
    auto copy = [](std::vector<Vec3>& to, const phys::NormalList& from) {
        to.clear();
        for (const Vec3& n : from) to.push_back(n);
    };
    copy(normals_, r.normals);
    copy(hitNormals_, r.hitNormals);
    float dt = time().deltaTime;
    velocity_ = dt > 0 ? (r.position - before) / dt : Vec3{};
    return flags_;
}

bool CharacterController::simpleMove(Vec3 speed) {
    float dt = time().deltaTime;
    if (isGrounded()) fallSpeed_ = 0;
    fallSpeed_ += physics::kGravity * dt;
    move(Vec3{speed.x, 0, speed.z} * dt + Vec3{0, -fallSpeed_ * dt, 0});
    return isGrounded();
}

void Collider::rebuild() {
    if (!body_) return;
    onDisable();
    onEnable();
}

void Rigidbody::onEnable() {
    if (!gPhysics) return;
    // A collider that woke before this body was made static; make it a rigid one.
    sys().flush();
    if (auto* col = gameObject().getComponent<Collider>();
        col && col->body() && sys().pw.desc(col->body()).kind == phys::BodyKind::Static)
        col->rebuild();
    if (std::find(sys().rigidbodies.begin(), sys().rigidbodies.end(), this) == sys().rigidbodies.end())
        sys().rigidbodies.push_back(this);
}

void Rigidbody::onDisable() {
    if (!gPhysics) return;
    auto& v = sys().rigidbodies;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

namespace physics {

phys::PhysicsWorld& world() {
    assert(gPhysics && "the world has no physics system (installPhysics)");
    sys().flush();
    return sys().pw;
}

static std::optional<RaycastHit> toHit(const std::optional<phys::RayHit>& h) {
    if (!h) return std::nullopt;
    Collider* c = sys().collider(h->user);
    if (!c) return std::nullopt;
    return RaycastHit{c, h->point, h->normal, h->distance};
}

std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask) {
    if (!gPhysics) return std::nullopt;
    sys().flush();
    return toHit(sys().pw.raycast(origin, direction, maxDistance, layerMask, false));
}

std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, const GameObject& ignore, float maxDistance,
                                  uint32_t layerMask) {
    if (!gPhysics) return std::nullopt;
    sys().flush();
    static thread_local std::vector<phys::BodyId> own;
    static thread_local std::vector<Collider*> colliders;
    own.clear();
    auto gather = [](const GameObject& o, auto& self) -> void {
        colliders.clear();
        o.getComponents(colliders);
        for (Collider* c : colliders)
            if (c->body()) own.push_back(c->body());
        for (const Transform* child : o.transform().children()) self(child->gameObject(), self);
    };
    gather(ignore, gather);
    return toHit(sys().pw.raycast(origin, direction, maxDistance, layerMask, false, own));
}

std::optional<RaycastHit> linecast(Vec3 from, Vec3 to, uint32_t layerMask) {
    if (!gPhysics) return std::nullopt;
    sys().flush();
    return toHit(sys().pw.linecast(from, to, layerMask, false));
}

void overlapSphere(Vec3 center, float radius, std::vector<Collider*>& out, uint32_t layerMask) {
    if (!gPhysics) return;
    sys().flush();
    static thread_local std::vector<phys::BodyId> ids;
    ids.clear();
    sys().pw.overlapSphere(center, radius, ids, layerMask, true);
    for (phys::BodyId id : ids)
        if (Collider* c = sys().collider(sys().pw.desc(id).user)) out.push_back(c);
}

bool touchesSphere(const Collider& collider, Vec3 center, float radius, uint32_t layerMask) {
    if (!gPhysics) return false;
    sys().flush();
    return collider.body() && sys().pw.touchesSphere(collider.body(), center, radius, layerMask, true);
}

Vec3 pointOutside(const Collider& collider, Vec3 point, float clearance) {
    if (!gPhysics) return point;
    sys().flush();
    if (!collider.body()) return point;
    const phys::BodyDesc& d = sys().pw.desc(collider.body());
    const phys::WorldShape w = phys::makeWorldShape(d.shape, d.position, d.rotation, d.scale);
    // Two horizontal directions and the half extent of the footprint along each.
    Vec3 centre = w.center, dir[2] = {{1, 0, 0}, {0, 0, 1}};
    float half[2];
    if (w.type == phys::ShapeType::Box && std::fabs(w.axes[1].y) > 0.999f) {
        dir[0] = Vec3(w.axes[0].x, 0, w.axes[0].z).normalized();
        dir[1] = Vec3(w.axes[2].x, 0, w.axes[2].z).normalized();
        half[0] = w.half.x;
        half[1] = w.half.z;
    } else {
        const phys::Aabb box = phys::shapeAabb(w);
        centre = (box.min + box.max) * 0.5f;
        half[0] = (box.max.x - box.min.x) * 0.5f;
        half[1] = (box.max.z - box.min.z) * 0.5f;
    }
    const Vec3 rel = point - centre;
    int side = 0;
    float along[2], gap[2];
    for (int k = 0; k < 2; ++k) {
        along[k] = Vec3::dot(rel, dir[k]);
        gap[k] = half[k] + clearance - std::fabs(along[k]);
        if (gap[k] <= 0) return point;  // already clear along this direction
        if (gap[k] < gap[side]) side = k;
    }
    return point + dir[side] * (along[side] < 0 ? -gap[side] : gap[side]);
}

void flushPending() {
    if (gPhysics) sys().flush();
}

void ignoreCollision(Collider* a, Collider* b, bool ignore) {
    if (gPhysics) sys().flush();
    if (!gPhysics || !a || !b || !a->body() || !b->body()) return;
    sys().pw.ignoreCollision(a->body(), b->body(), ignore);
}

}  // namespace physics

// --- registration -------------------------------------------------------------------

PROWL_COMPONENT(BoxCollider) {
    r.field<&BoxCollider::isTrigger>("isTrigger");
    r.field<&BoxCollider::center>("center");
    r.field<&BoxCollider::size>("size");
}

PROWL_COMPONENT(SphereCollider) {
    r.field<&SphereCollider::isTrigger>("isTrigger");
    r.field<&SphereCollider::center>("center");
    r.field<&SphereCollider::radius>("radius");
}

PROWL_COMPONENT(CapsuleCollider) {
    r.field<&CapsuleCollider::isTrigger>("isTrigger");
    r.field<&CapsuleCollider::center>("center");
    r.field<&CapsuleCollider::radius>("radius");
    r.field<&CapsuleCollider::height>("height");
    r.field<&CapsuleCollider::direction>("direction");
}

PROWL_COMPONENT(HeightFieldCollider) {
    r.field<&HeightFieldCollider::center>("center");
    r.field<&HeightFieldCollider::cols>("cols");
    r.field<&HeightFieldCollider::rows>("rows");
    r.field<&HeightFieldCollider::cellSize>("cellSize");
    r.field<&HeightFieldCollider::heights>("heights");
}

PROWL_COMPONENT(CharacterController) {
    r.field<&CharacterController::center>("center");
    r.field<&CharacterController::height>("height");
    r.field<&CharacterController::radius>("radius");
    r.field<&CharacterController::slopeLimit>("slopeLimit");
    r.field<&CharacterController::stepOffset>("stepOffset");
    r.field<&CharacterController::skinWidth>("skinWidth");
}

PROWL_COMPONENT(Rigidbody) {
    r.field<&Rigidbody::useGravity>("useGravity");
    r.field<&Rigidbody::isKinematic>("isKinematic");
    r.field<&Rigidbody::freezeRotation>("freezeRotation");
    r.field<&Rigidbody::mass>("mass");
    r.field<&Rigidbody::velocity>("velocity");
}

}  // namespace eng
