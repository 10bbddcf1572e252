#pragma once
// Primitive shapes that scene data attaches to objects so a front end can draw a
// creature without model files: a list of boxes, spheres, capsules and cylinders placed
// relative to the object. `role` names what a part is ("body", "head", "tail", "leg")
// so an animation pose can move the right parts.

#include <string>
#include <vector>

#include "engine/math/Vec.h"

namespace eng {

struct ShapePart {
    enum class Kind { Box, Sphere, Capsule, Cylinder } kind = Kind::Box;
    Vec3 offset{};       // local position of the part's centre
    Vec3 size{1, 1, 1};  // full extents along the part's local axes
    Vec3 rotation{};     // Euler degrees (pitch, yaw, roll)
    Color color = Color::white();
    std::string role;
};

struct ShapeDesc {
    std::vector<ShapePart> parts;

    // First part with that role, or null.
    const ShapePart* find(const std::string& role) const {
        for (const ShapePart& p : parts)
            if (p.role == role) return &p;
        return nullptr;
    }
};

}  // namespace eng
