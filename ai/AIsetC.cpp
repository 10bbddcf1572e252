#include "ai/AIsetC.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "engine/components/Animation.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Bits.h"
#include "level/StatusC.h"
#include "survival/Enterwater.h"

namespace prowl {

PROWL_COMPONENT(AIsetC) {
    registerCombatFields(r, "the spawned player, or the nearest target in sight", [](eng::TypeBuilder<AIsetC>& own) {
        own.field<&AIsetC::movingAnimation>("movingAnimation");
        own.field<&AIsetC::walkAnimation>("walkAnimation");
    });
    r.method<&AIsetC::Flinch>("Flinch");
    r.method<&AIsetC::CheckDistance>("CheckDistance");
}

void AIsetC::beforeStart() { gameObject().setTag("Enemy"); }

void AIsetC::afterStart(eng::Animation* a) {
    if (useStateMachine || !a || !hurtAnimation) return;
    if (eng::ClipState* st = a->state(hurtAnimation->name)) st->layer = kHurtLayer;
}

// The colliders of one object tagged "Player" or "Ally", gathered once per frame: every
// enemy searches for the same few objects, and walking their many components for each
// enemy would be the bulk of the search. The list is taken again when the frame changes, when
// the object is not the one it was taken from, or when a component was added or removed
// (the game never destroys a lone collider of these objects mid-frame); whether a
// collider is enabled and how big it is are read at each use, and where it is whenever its
// transform has moved since it was last worked out.
struct TargetColliders {
    enum class Shape { Character, Capsule, Sphere, Box, Unbounded };
    struct Entry {
        eng::Collider* collider;
        Shape shape;
        bool placed = false;  // centre holds the collider centre at transform version `version`
        uint32_t version = 0;
        eng::Vec3 local{}, centre{};
    };
    const eng::World* world = nullptr;
    int64_t frame = -1;
    const eng::GameObject* object = nullptr;
    eng::LifeId life{};
    const void* components = nullptr;
    std::size_t componentCount = 0;
    std::vector<Entry> entries;
};

// The colliders of every object in one tag list, kept per position in the list: an
// enemy's search compares each listed object with the one taken at its place, so a lookup
// costs the same however many objects carry the tag.
struct TaggedColliders {
    const std::vector<eng::GameObject*>* list = nullptr;
    std::vector<TargetColliders> objects;  // objects[i] was taken from (*list)[i]
};

namespace {

TargetColliders::Shape shapeOf(eng::Collider& c) {
    using Shape = TargetColliders::Shape;
    if (eng::componentAs<eng::CharacterController>(&c)) return Shape::Character;
    if (eng::componentAs<eng::CapsuleCollider>(&c)) return Shape::Capsule;
    if (eng::componentAs<eng::SphereCollider>(&c)) return Shape::Sphere;
    if (eng::componentAs<eng::BoxCollider>(&c)) return Shape::Box;
    return Shape::Unbounded;
}

std::vector<TargetColliders::Entry>& collidersOf(TargetColliders& t, const eng::GameObject& o, const eng::World* w,
                                                 int64_t frame, std::vector<eng::Collider*>& scratch) {
    const auto& comps = o.components();
    if (t.world == w && t.frame == frame && t.object == &o && t.life.slot == o.life().slot &&
        t.life.gen == o.life().gen && t.components == comps.data() && t.componentCount == comps.size())
        return t.entries;
    t.world = w;
    t.frame = frame;
    t.object = &o;
    t.life = o.life();
    t.components = comps.data();
    t.componentCount = comps.size();
    t.entries.clear();
    scratch.clear();
    o.getComponents(scratch);
    for (eng::Collider* c : scratch) t.entries.push_back({c, shapeOf(*c)});
    return t.entries;
}

// A sphere around everything the collider can touch, or false when its extent is not
// bounded cheaply (a height field): then the caller just asks the physics.
bool boundingSphere(TargetColliders::Entry& e, eng::Vec3& centre, float& radius) {
    using Shape = TargetColliders::Shape;
    const eng::Collider& c = *e.collider;
    switch (e.shape) {
        case Shape::Character: {
            auto& cc = static_cast<const eng::CharacterController&>(c);
            radius = cc.height * 0.5f + cc.radius;
            break;
        }
        case Shape::Capsule: {
            auto& cap = static_cast<const eng::CapsuleCollider&>(c);
            radius = cap.height * 0.5f + cap.radius;
            break;
        }
        case Shape::Sphere: radius = static_cast<const eng::SphereCollider&>(c).radius; break;
        case Shape::Box: radius = static_cast<const eng::BoxCollider&>(c).size.magnitude() * 0.5f; break;
        case Shape::Unbounded: return false;
    }
    const eng::Transform& t = c.transform();
    eng::Vec3 s = t.lossyScale();
    radius *= std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    if (!e.placed || e.version != t.version() || !eng::sameBits(e.local, c.center)) {
        e.placed = true;
        e.version = t.version();
        e.local = c.center;
        e.centre = t.transformPoint(c.center);
    }
    centre = e.centre;
    return true;
}

// The nearest object of the tag lists (by its position) with a collider touching the
// sphere, or null: what an overlap query filtered by tag finds, asked of the few tagged
// objects instead of everything around the centre. Each collider's bounding sphere is
// tested first, so the physics sees only the ones that may touch.
eng::GameObject* nearestTouching(std::initializer_list<TaggedColliders*> lists, const eng::World* w, int64_t frame,
                                 eng::Vec3 centre, float radius, std::vector<eng::Collider*>& scratch) {
    eng::GameObject* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    for (TaggedColliders* list : lists) {
        const std::vector<eng::GameObject*>& tagged = *list->list;
        if (list->objects.size() < tagged.size()) list->objects.resize(tagged.size());
        for (std::size_t i = 0; i < tagged.size(); ++i) {
            eng::GameObject* o = tagged[i];
            if (!o->activeInHierarchy()) continue;
            for (TargetColliders::Entry& e : collidersOf(list->objects[i], *o, w, frame, scratch)) {
                if (!e.collider->enabled()) continue;
                eng::Vec3 at;
                float extent = 0;
                if (boundingSphere(e, at, extent)) {
                    float reach = radius + extent;
                    if ((at - centre).sqrMagnitude() > reach * reach) continue;
                }
                if (!eng::physics::touchesSphere(*e.collider, centre, radius)) continue;
                float d = (o->transform().position() - centre).sqrMagnitude();
                if (d < bestSqr) {
                    bestSqr = d;
                    best = o;
                }
                break;  // the object's other colliders give the same distance
            }
        }
    }
    return best;
}

TaggedColliders* collidersOfList(const std::vector<eng::GameObject*>& tagged) {
    static std::deque<TaggedColliders> lists;  // one per tag list searched (two a world); they stay put
    for (TaggedColliders& l : lists)
        if (l.list == &tagged) return &l;
    TaggedColliders& l = lists.emplace_back();
    l.list = &tagged;
    return &l;
}

}  // namespace

void AIsetC::beforeFrame() {
    float radius = detectRange;
    if (hurt()) radius += lostSight + kHurtSearchExtra;
    eng::Vec3 pos = transform().position();
    if (!players_) {
        players_ = &eng::world().tagIndex("Player");
        allies_ = &eng::world().tagIndex("Ally");
        playerColliders_ = collidersOfList(*players_);
        allyColliders_ = collidersOfList(*allies_);
    }
    const eng::World* w = &eng::world();
    const int64_t frame = eng::time().frameCount;
    eng::GameObject* best = nearestTouching({playerColliders_, allyColliders_}, w, frame, pos, radius, hits_);
    if (best && followTarget.get() != best) followTarget = best;
}

bool AIsetC::swimming() const { return name() == kSwimName && Enterwater::swim; }

void AIsetC::chaseClip(eng::Animation& a) {
    if (swimming()) a.play(kSwimChase);
    else if (movingAnimation) a.crossFade(movingAnimation->name, kFade);
}

std::string AIsetC::attackClip() const {
    if (!useStateMachine && swimming()) return kSwimAttack;
    return attackAnimation ? attackAnimation->name : std::string();
}

void AIsetC::hurtClips(eng::Animation& a) {
    if (hurtAnimation) a.playQueuedNow(hurtAnimation->name);
    chaseClip(a);
}

}  // namespace prowl
