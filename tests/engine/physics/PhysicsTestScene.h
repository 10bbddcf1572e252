/*
 * Builds body descriptions and height fields for physics tests, leaving whatever it does not set
 * at its default. The descriptions are plain values, so a test can adjust one, say its layer or
 * trigger flag, before adding it to a world.
 */
#pragma once
// Small builders shared by the physics tests.

#include <memory>

#include "engine/physics/PhysicsWorld.h"

namespace eng::phys::test {

inline BodyDesc boxDesc(Vec3 center, Vec3 size, BodyKind kind = BodyKind::Static, Quat rot = {}) {
    BodyDesc d;
    d.shape.type = ShapeType::Box;
    d.shape.size = size;
    d.position = center;
    d.rotation = rot;
    d.kind = kind;
    return d;
}

inline BodyDesc sphereDesc(Vec3 center, float radius, BodyKind kind = BodyKind::Static) {
    BodyDesc d;
    d.shape.type = ShapeType::Sphere;
    d.shape.radius = radius;
    d.position = center;
    d.kind = kind;
    return d;
}

// Standing capsule whose feet are at `feet`, matching the default CharacterParams.
inline BodyDesc characterDesc(Vec3 feet) {
    BodyDesc d;
    d.shape.type = ShapeType::Capsule;
    // Half of the height of 2, so the capsule's lowest point sits exactly at the body position.
    d.shape.center = {0, 1, 0};
    d.shape.radius = 0.5f;
    d.shape.height = 2;
    d.position = feet;
    d.kind = BodyKind::Character;
    return d;
}

// Samples h in field-local coordinates and stores rows along z, columns along x. Five samples one
// unit apart span four units, not five.
inline std::shared_ptr<HeightField> makeField(int cols, int rows, float cell, float (*h)(float x, float z)) {
    auto f = std::make_shared<HeightField>();
    f->cols = cols;
    f->rows = rows;
    f->cellSize = cell;
    f->heights.resize(size_t(cols) * size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) f->heights[size_t(r * cols + c)] = h(float(c) * cell, float(r) * cell);
    return f;
}

inline BodyDesc fieldDesc(std::shared_ptr<HeightField> f, Vec3 origin) {
    BodyDesc d;
    d.shape.type = ShapeType::HeightField;
    d.shape.field = std::move(f);
    d.position = origin;
    return d;
}

}  // namespace eng::phys::test
