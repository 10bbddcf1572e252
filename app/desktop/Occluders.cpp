/*
 * Finds the objects whose primitive shapes block the view from the eye to a target point.
 * lineOfSightTarget supplies that point and the animal to leave out, and findOccluders tests the
 * shortened sight line against each shape part. Each part is reduced to the same unit box by
 * moving the line into the part's own space, so one simple crossing test serves them all.
 */
#include "app/desktop/Occluders.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "engine/components/Physics.h"
#include "engine/components/Rendering.h"
#include "engine/ui/UI.h"

namespace desk {

namespace {

bool under(const eng::GameObject& o, const eng::GameObject* keep) {
    // The walk starts at the object itself, so keep counts as being under keep. A null keep
    // matches nothing and leaves just the canvas test.
    for (const eng::Transform* t = &o.transform(); t; t = t->parent()) {
        if (&t->gameObject() == keep) return true;
        if (t->gameObject().getComponent<eng::Canvas>()) return true;
    }
    return false;
}

eng::Vec3 divide(eng::Vec3 v, eng::Vec3 s) {
    // Keeps the divisor at least 1e-6 in size with its sign, so a flat part acts as a very thin
    // box instead of dividing by zero.
    auto safe = [](float d) { return std::fabs(d) < 1e-6f ? (d < 0 ? -1e-6f : 1e-6f) : d; };
    return {v.x / safe(s.x), v.y / safe(s.y), v.z / safe(s.z)};
}

}  // namespace

// Narrows the range t0..t1 of the segment that lies between the two faces of each axis; an empty
// range is a miss. From x = -1 to x = 1 along the axis, the faces are met at 0.25 and 0.75, so it
// crosses.
bool segmentCrossesUnitBox(eng::Vec3 a, eng::Vec3 b) {
    float t0 = 0, t1 = 1;
    const float from[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    for (int k = 0; k < 3; ++k) {
        // Parallel to this pair of faces, the segment is either between them all along or misses
        // the box.
        if (std::fabs(d[k]) < 1e-9f) {
            if (from[k] < -0.5f || from[k] > 0.5f) return false;
            continue;
        }
        float u = (-0.5f - from[k]) / d[k], v = (0.5f - from[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

bool lineOfSightTarget(const eng::World& w, eng::Vec3& target, const eng::GameObject*& animal) {
    animal = w.findWithTag("Player");
    // An inactive animal returns false with the pointer already set and target untouched, so the
    // result must be checked first.
    if (!animal || !animal->activeInHierarchy()) return false;
    float middle = 0.5f;
    if (const auto* cc = animal->getComponent<eng::CharacterController>())
        middle = cc->center.y * animal->transform().lossyScale().y;
    target = animal->transform().position() + eng::Vec3{0, middle, 0};
    return true;
}

std::unordered_set<const eng::GameObject*> findOccluders(const eng::World& w, eng::Vec3 eye, eng::Vec3 target,
                                                         const eng::GameObject* keep, float margin) {
    std::unordered_set<const eng::GameObject*> out;
    const eng::Vec3 sight = target - eye;
    const float length = sight.magnitude();
    // Also keeps the division below from meeting a zero length. At 10 m with a margin of 0.4, the
    // end lies at 0.96 of the way.
    if (length <= margin) return out;
    const eng::Vec3 end = eye + sight * ((length - margin) / length);
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::PrimitiveShape)))) {
        const auto* ps = static_cast<const eng::PrimitiveShape*>(c);
        const eng::GameObject& o = ps->gameObject();
        if (!ps->isActiveAndEnabled() || ps->parts.empty() || o.getComponent<eng::HeightFieldCollider>() ||
            under(o, keep))
            continue;
        const eng::Transform& t = o.transform();
        const eng::Quat back = t.rotation().normalized().inverse();
        const eng::Vec3 scale = t.lossyScale();
        // The segment in the object's own units.
        const eng::Vec3 a = divide(back * (eye - t.position()), scale), b = divide(back * (end - t.position()), scale);
        for (const eng::ShapePart& p : ps->parts) {
            // The second change of space, from object to part, undoes offset, then rotation, then
            // size.
            const eng::Quat pr = eng::Quat::euler(p.rotation).normalized().inverse();
            if (segmentCrossesUnitBox(divide(pr * (a - p.offset), p.size), divide(pr * (b - p.offset), p.size))) {
                out.insert(&o);
                break;
            }
        }
    }
    return out;
}

}  // namespace desk
