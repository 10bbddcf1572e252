#pragma once
// The 32-bit tag the world stores with each body's broad-phase entry, so queries filter
// candidates without reading the body: bits 0-4 layer, bit 5 set when the layer is
// below 32 (other layers match no mask), bit 6 trigger, bits 7-8 kind, bits 9-10 shape type.
// Internal to the physics library.

#include <cstdint>

#include "engine/physics/PhysicsWorld.h"

namespace eng::phys::detail {

inline constexpr uint32_t kTagLayerValid = 1u << 5, kTagTrigger = 1u << 6;
inline constexpr int kTagKindShift = 7, kTagShapeShift = 9;

inline uint32_t tagOf(const BodyDesc& d) {
    uint32_t t = d.layer < 32 ? d.layer | kTagLayerValid : 0u;
    if (d.isTrigger) t |= kTagTrigger;
    return t | uint32_t(d.kind) << kTagKindShift | (uint32_t(d.shape.type) & 3u) << kTagShapeShift;
}
inline ShapeType tagShape(uint32_t tag) { return ShapeType(tag >> kTagShapeShift & 3u); }
inline bool tagTrigger(uint32_t tag) { return (tag & kTagTrigger) != 0; }
inline BodyKind tagKind(uint32_t tag) { return BodyKind(tag >> kTagKindShift & 3u); }
// Same as: layer < 32, mask bit `layer` set, and not a trigger unless triggers are wanted.
inline bool tagPasses(uint32_t tag, uint32_t layerMask, bool triggers) {
    return (tag & kTagLayerValid) && (layerMask >> (tag & 31u) & 1u) && (triggers || !tagTrigger(tag));
}

}  // namespace eng::phys::detail
