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
// (the game never destroys a lone collider of these objects mid-frame).
struct TargetColliders {
    const eng::World* world = nullptr;
    int64_t frame = -1;
    const eng::GameObject* object = nullptr;
    eng::LifeId life{};
    const void* components = nullptr;
    std::size_t componentCount = 0;
    std::vector<eng::Collider*> colliders;
};

// The colliders of every object in one tag list, kept per position in the list: an
// enemy's search compares each listed object with the one taken at its place. Those
// comparisons can only fail after a tag list, an object's components or an object's
// activity changed (World::structureVersion) or in a new frame, so the search makes them
// only then and otherwise walks the colliders of the active objects it listed last time.
// Whether a collider is enabled and how big it is are read at each use, and where it is
// (and how much its transform scales it) whenever its transform has moved since it was
// last worked out.
struct TaggedColliders {
    enum class Shape : uint8_t { Character, Capsule, Sphere, Box, Unbounded };
    struct Walked {
        eng::GameObject* object;
        eng::Collider* collider;
        const eng::Transform* transform;
        Shape shape;
        bool placed = false;  // centre and scale hold the collider's at transform version `version`
        uint32_t version = 0;
        eng::Vec3 local{}, centre{};
        float scale = 1;  // the largest axis of the transform's lossy scale, unsigned
    };
    const std::vector<eng::GameObject*>* list = nullptr;
    std::vector<TargetColliders> objects;  // objects[i] was taken from (*list)[i]
    std::vector<Walked> walk;              // the colliders of the active objects, in list order
    std::vector<uint32_t> near;            // a query's walk entries whose bounding sphere reaches it
    const eng::World* world = nullptr;
    int64_t frame = -1;
    uint64_t structure = 0;
};

namespace {

using Shape = TaggedColliders::Shape;

Shape shapeOf(eng::Collider& c) {
    if (eng::componentAs<eng::CharacterController>(&c)) return Shape::Character;
    if (eng::componentAs<eng::CapsuleCollider>(&c)) return Shape::Capsule;
    if (eng::componentAs<eng::SphereCollider>(&c)) return Shape::Sphere;
    if (eng::componentAs<eng::BoxCollider>(&c)) return Shape::Box;
    return Shape::Unbounded;
}

const std::vector<eng::Collider*>& collidersOf(TargetColliders& t, const eng::GameObject& o, const eng::World* w,
                                               int64_t frame) {
    const auto& comps = o.components();
    if (t.world == w && t.frame == frame && t.object == &o && t.life.slot == o.life().slot &&
        t.life.gen == o.life().gen && t.components == comps.data() && t.componentCount == comps.size())
        return t.colliders;
    t.world = w;
    t.frame = frame;
    t.object = &o;
    t.life = o.life();
    t.components = comps.data();
    t.componentCount = comps.size();
    t.colliders.clear();
    o.getComponents(t.colliders);
    return t.colliders;
}

// Brings the list's walk up to date: what comparing every listed object with its record
// (and taking the colliders again where that fails) gives, done only when it can differ.
void refreshWalk(TaggedColliders& list, const eng::World* w, int64_t frame) {
    const uint64_t structure = eng::World::structureVersion();
    if (list.world == w && list.frame == frame && list.structure == structure) return;
    const std::vector<eng::GameObject*>& tagged = *list.list;
    if (list.objects.size() < tagged.size()) list.objects.resize(tagged.size());
    list.walk.clear();
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        eng::GameObject* o = tagged[i];
        if (!o->activeInHierarchy()) continue;
        for (eng::Collider* c : collidersOf(list.objects[i], *o, w, frame))
            list.walk.push_back({o, c, &c->transform(), shapeOf(*c)});
    }
    if (list.near.size() < list.walk.size()) list.near.resize(list.walk.size());
    list.world = w;
    list.frame = frame;
    list.structure = structure;
}

// Works out where the collider is and how much its transform scales it.
[[gnu::noinline]] void place(TaggedColliders::Walked& e) {
    const eng::Transform& t = *e.transform;
    const eng::Collider& c = *e.collider;
    e.placed = true;
    e.version = t.version();
    e.local = c.center;
    e.centre = t.transformPoint(c.center);
    eng::Vec3 s = t.lossyScale();
    e.scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// A sphere around everything the collider can touch, or false when its extent is not
// bounded cheaply (a height field): then the caller just asks the physics.
bool boundingSphere(TaggedColliders::Walked& e, eng::Vec3& centre, float& radius) {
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
    if (!e.placed || e.version != e.transform->version() || !eng::sameBits(e.local, c.center)) place(e);
    radius *= e.scale;
    centre = e.centre;
    return true;
}

// The nearest object of the tag lists (by its position) with a collider touching the
// sphere, or null: what an overlap query filtered by tag finds, asked of the few tagged
// objects instead of everything around the centre. Each collider's bounding sphere is
// tested first, so the physics sees only the ones that may touch. The bounding spheres are
// all tested before the physics is asked about any: nothing the physics does when asked
// moves, resizes or switches a collider.
eng::GameObject* nearestTouching(std::initializer_list<TaggedColliders*> lists, const eng::World* w, int64_t frame,
                                 eng::Vec3 centre, float radius) {
    eng::GameObject* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    const eng::GameObject* touched = nullptr;  // the object's other colliders give the same distance
    for (TaggedColliders* list : lists) {
        refreshWalk(*list, w, frame);
        uint32_t* near = list->near.data();
        std::size_t nearCount = 0;
        TaggedColliders::Walked* walk = list->walk.data();
        const std::size_t walked = list->walk.size();
        for (std::size_t i = 0; i < walked; ++i) {
            TaggedColliders::Walked& e = walk[i];
            if (!e.collider->enabled()) continue;
            eng::Vec3 at;
            float extent = 0;
            if (boundingSphere(e, at, extent)) {
                float reach = radius + extent;
                if ((at - centre).sqrMagnitude() > reach * reach) continue;
            }
            near[nearCount++] = uint32_t(i);
        }
        for (std::size_t k = 0; k < nearCount; ++k) {
            const TaggedColliders::Walked& e = walk[near[k]];
            eng::GameObject* o = e.object;
            if (o == touched || !eng::physics::touchesSphere(*e.collider, centre, radius)) continue;
            touched = o;
            float d = (o->transform().position() - centre).sqrMagnitude();
            if (d < bestSqr) {
                bestSqr = d;
                best = o;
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
    eng::GameObject* best = nearestTouching({playerColliders_, allyColliders_}, w, frame, pos, radius);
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
