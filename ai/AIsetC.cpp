#include "ai/AIsetC.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/components/Animation.h"
#include "engine/components/Physics.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "level/StatusC.h"
#include "survival/Enterwater.h"

namespace prowl {

PROWL_COMPONENT(AIsetC) {
    r.field<&AIsetC::mainModel>("mainModel");
    r.field<&AIsetC::followTarget>("followTarget");
    r.field<&AIsetC::approachDistance>("approachDistance");
    r.field<&AIsetC::detectRange>("detectRange");
    r.field<&AIsetC::lostSight>("lostSight");
    r.field<&AIsetC::speed>("speed");
    r.field<&AIsetC::useStateMachine>("useStateMachine");
    r.field<&AIsetC::animator>("animator");
    r.field<&AIsetC::movingAnimation>("movingAnimation");
    r.field<&AIsetC::walkAnimation>("walkAnimation");
    r.field<&AIsetC::idleAnimation>("idleAnimation");
    r.field<&AIsetC::attackAnimation>("attackAnimation");
    r.field<&AIsetC::hurtAnimation>("hurtAnimation");
    r.field<&AIsetC::flinch>("flinch");
    r.field<&AIsetC::stability>("stability");
    r.field<&AIsetC::freeze>("freeze");
    r.field<&AIsetC::bulletPrefab>("bulletPrefab");
    r.field<&AIsetC::attackPoint>("attackPoint");
    r.field<&AIsetC::attackCast>("attackCast");
    r.field<&AIsetC::attackDelay>("attackDelay");
    r.field<&AIsetC::followState>("followState");
    r.field<&AIsetC::distance>("distance");
    r.field<&AIsetC::atk>("atk");
    r.field<&AIsetC::matk>("matk");
    r.field<&AIsetC::cancelAttack>("cancelAttack");
    r.field<&AIsetC::attacking>("attacking");
    r.field<&AIsetC::castSkill>("castSkill");
    r.field<&AIsetC::attackVoice>("attackVoice");
    r.field<&AIsetC::hurtVoice>("hurtVoice");
    r.method<&AIsetC::Flinch>("Flinch");
    r.method<&AIsetC::CheckDistance>("CheckDistance");
}

void AIsetC::beforeStart() { gameObject().setTag("Enemy"); }

void AIsetC::afterStart(eng::Animation* a) {
    if (useStateMachine || !a || !hurtAnimation) return;
    if (eng::ClipState* st = a->state(hurtAnimation->name)) st->layer = kHurtLayer;
}

namespace {

// A sphere around everything `c` can touch, or false when its extent is not bounded
// cheaply (a height field): then the caller just asks the physics.
bool boundingSphere(const eng::Collider& c, eng::Vec3& centre, float& radius) {
    const eng::Transform& t = c.transform();
    eng::Vec3 s = t.lossyScale();
    float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    centre = t.transformPoint(c.center);
    if (auto* cc = dynamic_cast<const eng::CharacterController*>(&c))
        radius = cc->height * 0.5f + cc->radius;
    else if (auto* cap = dynamic_cast<const eng::CapsuleCollider*>(&c))
        radius = cap->height * 0.5f + cap->radius;
    else if (auto* sph = dynamic_cast<const eng::SphereCollider*>(&c))
        radius = sph->radius;
    else if (auto* box = dynamic_cast<const eng::BoxCollider*>(&c))
        radius = box->size.magnitude() * 0.5f;
    else
        return false;
    radius *= scale;
    return true;
}

// Whether any collider of an object tagged `tag` may lie within the sphere. Only a
// handful of objects carry these tags, so this is far cheaper than the overlap query
// it gates (which would otherwise mostly return neighbouring enemies and the ground).
bool candidateNear(std::string_view tag, eng::Vec3 centre, float radius, std::vector<eng::Collider*>& scratch) {
    for (eng::GameObject* o : eng::world().taggedObjects(tag)) {
        if (!o->activeInHierarchy()) continue;
        scratch.clear();
        o->getComponents(scratch);
        for (eng::Collider* c : scratch) {
            if (!c->enabled()) continue;
            eng::Vec3 at;
            float extent;
            if (!boundingSphere(*c, at, extent)) return true;
            float reach = radius + extent;
            if ((at - centre).sqrMagnitude() <= reach * reach) return true;
        }
    }
    return false;
}

}  // namespace

void AIsetC::beforeFrame() {
    float radius = detectRange;
    if (hurt()) radius += lostSight + kHurtSearchExtra;
    eng::Vec3 pos = transform().position();
    if (!candidateNear("Player", pos, radius, hits_) && !candidateNear("Ally", pos, radius, hits_)) return;
    hits_.clear();
    eng::physics::overlapSphere(pos, radius, hits_);
    eng::GameObject* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    for (eng::Collider* c : hits_) {
        eng::GameObject& o = c->gameObject();
        if (!o.compareTag("Player") && !o.compareTag("Ally")) continue;
        float d = (o.transform().position() - pos).sqrMagnitude();
        if (d < bestSqr) {
            bestSqr = d;
            best = &o;
        }
    }
    if (best && followTarget.get() != best) followTarget = best;
}

bool AIsetC::swimming() const { return name() == kSwimName && Enterwater::swim; }

void AIsetC::chaseClip(eng::Animation& a) {
    if (swimming())
        a.play(kSwimChase);
    else if (movingAnimation)
        a.crossFade(movingAnimation->name, kFade);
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
