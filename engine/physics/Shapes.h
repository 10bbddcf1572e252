#pragma once
// Collision shapes and the narrow phase.
//
// A body's Shape is described in local space; the world turns it into a WorldShape
// (centre, axes, extents and capsule segment in world space) whenever the body's pose,
// scale or shape changes, so every query below works on ready-made world data.
// Everything here is pure geometry: ray tests, bounding boxes and closest-point
// contacts between shapes. Spheres are treated as capsules with a zero-length segment.
//
// Height fields ignore the body's rotation and scale: they are always axis aligned,
// their origin is body position + shape centre, x runs along columns and z along rows.
// Each cell is split into two triangles along its (0,0)-(1,1) diagonal, and ray casts
// only hit the top side, so a ray starting below the ground does not hit it. For
// contacts a field is solid from its surface down to kFieldSkirt below its lowest sample.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng::phys {

inline constexpr float kFieldSkirt = 4.f;

enum class ShapeType { Box, Sphere, Capsule, HeightField };

struct HeightField {
    int cols = 2, rows = 2;
    float cellSize = 1;
    std::vector<float> heights;  // rows * cols, row-major: z = row, x = col

    // A field needs at least 2 x 2 samples, a positive cell size and rows * cols heights.
    bool valid() const;
    float width() const { return float(cols - 1) * cellSize; }
    float depth() const { return float(rows - 1) * cellSize; }
    float at(int col, int row) const { return heights[size_t(row) * size_t(cols) + size_t(col)]; }
    // Local coordinates; points outside the field are clamped to its border.
    float heightAt(float localX, float localZ) const;
    Vec3 normalAt(float localX, float localZ) const;
};

struct Shape {
    ShapeType type = ShapeType::Box;
    Vec3 center{};                             // local offset
    Vec3 size{1, 1, 1};                        // box full extents (local)
    float radius = 0.5f;                       // sphere / capsule
    float height = 2.f;                        // capsule total height along its axis (>= 2 * radius)
    int axis = 1;                              // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const HeightField> field;  // HeightField shapes
};

// Per-axis smaller and larger of two points.
inline Vec3 vmin(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
inline Vec3 vmax(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

struct Aabb {
    Vec3 min{}, max{};

    bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    Aabb expanded(float m) const { return {min - Vec3{m, m, m}, max + Vec3{m, m, m}}; }
    // False when either box holds a NaN.
    bool contains(const Aabb& o) const {
        return min.x <= o.min.x && min.y <= o.min.y && min.z <= o.min.z && max.x >= o.max.x && max.y >= o.max.y &&
               max.z >= o.max.z;
    }
    Aabb merged(const Aabb& o) const { return {vmin(min, o.min), vmax(max, o.max)}; }
};

// A shape placed in the world. The first 64 bytes hold all a box or sphere test reads
// (the world keeps the type in its broad-phase tag), so those take one cache line.
struct WorldShape {
    Vec3 center{};                                     // box / sphere centre, capsule mid point, height-field origin
    Vec3 half{0.5f, 0.5f, 0.5f};                       // box half extents after scale
    Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box axes in world space
    float radius = 0.5f;                               // sphere / capsule
    Vec3 p0{}, p1{};                                   // capsule segment (both equal the centre for a sphere)
    ShapeType type = ShapeType::Box;
    const HeightField* field = nullptr;  // null or invalid field: the shape collides with nothing
    float minHeight = 0, maxHeight = 0;  // height-field range, local
};

// Where a world shape sits relative to its body's position (capsules: also the half
// segment, p1 - centre); both depend only on shape, rotation and scale.
struct ShapeOffsets {
    Vec3 center{};
    Vec3 halfSegment{};
};

// Fills `offsets` when given, for moving the shape later without redoing the rotation.
WorldShape makeWorldShape(const Shape& shape, Vec3 position, Quat rotation, Vec3 scale,
                          ShapeOffsets* offsets = nullptr);
// Puts a shape made by makeWorldShape at another body position: the same result as
// making it there, as long as shape, rotation and scale are unchanged.
void moveWorldShape(WorldShape& w, Vec3 position, const ShapeOffsets& offsets);
Aabb shapeAabb(const WorldShape& s);

// Result of a closest-point test. `distance` is the gap between the two surfaces
// (negative: penetration depth); moving the first shape by -distance along `normal`
// separates them. `point` lies on the second shape's surface.
struct Contact {
    Vec3 normal{0, 1, 0};
    Vec3 point{};
    float distance = 0;
};

// Ray against a shape; `dir` must be unit length. A ray that starts inside a shape
// does not hit it. On a hit in [0, maxT], fills t and the outward surface normal.
bool rayShape(const WorldShape& s, Vec3 origin, Vec3 dir, float maxT, float& t, Vec3& normal);
// Slab test; fills the entry distance (0 when the origin is inside).
bool rayAabb(const Aabb& box, Vec3 origin, Vec3 dir, float maxT, float& tEnter);

// rayAabb for many boxes along one ray: the reciprocals of the direction are taken
// once, and the per-box arithmetic is the same, so are the answers.
struct RaySlabs {
    Vec3 origin;
    Vec3 inv;
    bool anyFlat = false;
    bool flat[3];

    RaySlabs(Vec3 o, Vec3 d) : origin(o) {
        for (int i = 0; i < 3; ++i) {
            flat[i] = std::fabs(d[i]) < 1e-12f;
            inv[i] = flat[i] ? 0.f : 1.f / d[i];
            anyFlat |= flat[i];
        }
    }
    bool hits(const Aabb& box, float maxT) const {
        if (anyFlat) return hitsWithFlat(box, maxT);
        float t0 = 0, t1 = maxT;
        if (!axis(box.min.x, box.max.x, origin.x, inv.x, t0, t1)) return false;
        if (!axis(box.min.y, box.max.y, origin.y, inv.y, t0, t1)) return false;
        return axis(box.min.z, box.max.z, origin.z, inv.z, t0, t1);
    }

private:
    static bool axis(float lo, float hi, float o, float inv, float& t0, float& t1) {
        float a = (lo - o) * inv, b = (hi - o) * inv;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return !(t0 > t1);
    }
    bool hitsWithFlat(const Aabb& box, float maxT) const {
        float t0 = 0, t1 = maxT;
        for (int i = 0; i < 3; ++i) {
            if (flat[i]) {
                if (origin[i] < box.min[i] || origin[i] > box.max[i]) return false;
                continue;
            }
            if (!axis(box.min[i], box.max[i], origin[i], inv[i], t0, t1)) return false;
        }
        return true;
    }
};

// Capsule (segment a-b, radius r) against a shape. Returns true when the surfaces are
// closer than maxDistance; the normal pushes the capsule away from the shape.
bool capsuleContact(Vec3 a, Vec3 b, float r, const WorldShape& s, float maxDistance, Contact& out);
// Same answer as capsuleContact(c, c, r, s, 0, contact) != false, without the contact.
// `type` must be s.type; a caller keeping it elsewhere saves reading the shape's second line.
bool sphereTouches(Vec3 c, float r, const WorldShape& s, ShapeType type);
inline bool sphereTouches(Vec3 c, float r, const WorldShape& s) { return sphereTouches(c, r, s, s.type); }
// Any two shapes; the normal pushes `a` away from `b`. Box-box uses separating axes,
// box-height-field tests the box corners, height field against height field never touches.
bool shapeContact(const WorldShape& a, const WorldShape& b, float maxDistance, Contact& out);

// Closest points between segments p1-q1 and p2-q2.
void closestSegmentSegment(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2);
Vec3 closestPointTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c);

}  // namespace eng::phys
