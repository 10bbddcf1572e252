// Narrow phase: world placement of shapes, their bounding boxes, ray tests and
// closest-point contacts. Formulas for segment/segment and point/triangle closest
// points follow the usual textbook constructions.

#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/Bits.h"

namespace eng::phys {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float dot(Vec3 a, Vec3 b) { return Vec3::dot(a, b); }
inline float maxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// int(std::floor(v)) without the library call baseline x86-64 makes for it.
inline int floorInt(float v) {
    int i = int(v);
    return float(i) > v ? i - 1 : i;
}

inline bool isCapsuleLike(ShapeType t) { return t == ShapeType::Sphere || t == ShapeType::Capsule; }

inline Vec3 toLocal(const WorldShape& s, Vec3 w) {
    Vec3 d = w - s.center;
    return {dot(d, s.axes[0]), dot(d, s.axes[1]), dot(d, s.axes[2])};
}
inline Vec3 toWorldDir(const WorldShape& s, Vec3 l) { return s.axes[0] * l.x + s.axes[1] * l.y + s.axes[2] * l.z; }

// Where on segment a-b (a + d t, d = b - a, dd = d.d) the point nearest p lies, t in [0, 1].
inline float segmentParam(Vec3 a, Vec3 d, float dd, Vec3 p) {
    return dd < 1e-12f ? 0.f : clampf(dot(p - a, d) / dd, 0.f, 1.f);
}
float segmentParam(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 d = b - a;
    return segmentParam(a, d, dot(d, d), p);
}

Vec3 clampToBox(Vec3 p, Vec3 h) { return {clampf(p.x, -h.x, h.x), clampf(p.y, -h.y, h.y), clampf(p.z, -h.z, h.z)}; }

// Fills a contact from the closest points p (on the query segment) and q (on the shape core).
bool finishRound(Vec3 p, Vec3 q, float rSum, float coreRadius, float maxDistance, Contact& out) {
    Vec3 d = p - q;
    float len2 = dot(d, d);
    if (len2 > (rSum + maxDistance) * (rSum + maxDistance)) return false;
    float len = std::sqrt(len2);
    out.normal = len > 1e-6f ? d / len : Vec3::up();
    out.distance = len - rSum;
    out.point = q + out.normal * coreRadius;
    return true;
}

bool capsuleBox(Vec3 a, Vec3 b, float r, const WorldShape& s, float maxDistance, Contact& out) {
    Vec3 la = toLocal(s, a), lb = toLocal(s, b);
    Vec3 h = s.half;
    // Alternate projections between the segment and the box; both are convex, so this
    // converges on the closest pair, usually within two rounds.
    const Vec3 seg = lb - la;
    const float segLen2 = dot(seg, seg);
    // p stays la + seg * t and q its clamp onto the box; a round that gives t back to the
    // bit leaves both as they are.
    float t = segmentParam(la, seg, segLen2, Vec3{});
    Vec3 p = la + seg * t;
    Vec3 q = clampToBox(p, h);
    for (int i = 0; i < 8; ++i) {
        float nt = segmentParam(la, seg, segLen2, q);
        if (sameBits(nt, t)) break;
        p = la + seg * nt;
        q = clampToBox(p, h);
        if (std::fabs(nt - t) < 1e-6f) break;
        t = nt;
    }
    Vec3 d = p - q;
    float len2 = dot(d, d);
    if (len2 > 1e-12f) {
        float lim = r + maxDistance;
        if (len2 > lim * lim) return false;
        float len = std::sqrt(len2);
        out.normal = toWorldDir(s, d / len);
        out.distance = len - r;
        out.point = s.center + toWorldDir(s, q);
        return true;
    }
    // The segment enters the box: leave through the face that needs the shortest push.
    float best = kInf;
    int bestAxis = 1;
    float bestSign = 1;
    for (int ax = 0; ax < 3; ++ax) {
        for (float sign : {1.f, -1.f}) {
            float depth = h[ax] - std::min(sign * la[ax], sign * lb[ax]);
            if (depth < best) {
                best = depth;
                bestAxis = ax;
                bestSign = sign;
            }
        }
    }
    Vec3 n{};
    n[bestAxis] = bestSign;
    Vec3 deep = bestSign * la[bestAxis] < bestSign * lb[bestAxis] ? la : lb;
    deep[bestAxis] = bestSign * h[bestAxis];
    out.normal = toWorldDir(s, n);
    out.distance = -best - r;
    out.point = s.center + toWorldDir(s, deep);
    return true;
}

// Slack for lower bounds that skip the exact field tests: more than those tests can be
// off by rounding around point p (field-local), so a skipped triangle could not have won.
inline float roundingMargin(Vec3 p) { return 1e-4f + 2e-6f * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z)); }

// Triangle of cell (c, r): index 0 is (00, 10, 11), index 1 is (00, 11, 01).
struct FieldTri {
    Vec3 v[3];
    Vec3 n;  // unit, upward
    float x0, z0;
    int which;
};

FieldTri fieldTri(const HeightField& f, int c, int r, int which) {
    float s = f.cellSize;
    float x0 = float(c) * s, z0 = float(r) * s;
    float h00 = f.at(c, r), h10 = f.at(c + 1, r), h01 = f.at(c, r + 1), h11 = f.at(c + 1, r + 1);
    FieldTri t;
    t.x0 = x0;
    t.z0 = z0;
    t.which = which;
    Vec3 v00{x0, h00, z0}, v11{x0 + s, h11, z0 + s};
    float du, dv;
    if (which == 0) {
        t.v[0] = v00;
        t.v[1] = {x0 + s, h10, z0};
        t.v[2] = v11;
        du = h10 - h00;
        dv = h11 - h10;
    } else {
        t.v[0] = v00;
        t.v[1] = v11;
        t.v[2] = {x0, h01, z0 + s};
        du = h11 - h01;
        dv = h01 - h00;
    }
    t.n = Vec3{-du / s, 1.f, -dv / s}.normalized();
    return t;
}

bool insideFieldTri(const FieldTri& t, float s, float x, float z, float eps = 1e-5f) {
    float u = (x - t.x0) / s, v = (z - t.z0) / s;
    if (u < -eps || u > 1 + eps || v < -eps || v > 1 + eps) return false;
    return t.which == 0 ? u >= v - eps : u <= v + eps;
}

// Segment (local to the field) against one triangle; keeps the closest result in best.
// `horiz` is a lower bound on the horizontal gap between the segment and the triangle's
// footprint (0 when unknown).
void segmentFieldTri(Vec3 la, Vec3 lb, float r, const FieldTri& t, float s, float maxDistance, float horiz, float& best,
                     Contact& out) {
    float sa = dot(la - t.v[0], t.n), sb = dot(lb - t.v[0], t.n);
    float lo = std::min(sa, sb);
    // The plane distance bounds the triangle distance from below.
    if (lo - r >= best || lo - r > maxDistance) return;
    Vec3 e = sa <= sb ? la : lb;
    Vec3 proj = e - t.n * lo;
    bool projInside = insideFieldTri(t, s, proj.x, proj.z);
    if (projInside) {
        // Lowest point right above (or below) the face: the plane distance is exact.
        best = lo - r;
        out.distance = best;
        out.normal = t.n;
        out.point = proj;
        return;
    }
    if (lo < 0 && std::max(sa, sb) > 0) {
        Vec3 x = la + (lb - la) * (sa / (sa - sb));
        if (insideFieldTri(t, s, x.x, x.z)) {
            best = lo - r;
            out.distance = best;
            out.normal = t.n;
            out.point = x;
            return;
        }
    }
    // Before the exact closest pair, a cheaper bound: every point of the segment lies at
    // least `lo` above the plane and at least `horiz` away sideways from any point of the
    // triangle. With k the horizontal length of the unit normal, the smallest offset
    // meeting both is `horiz` (when k * horiz >= lo), `lo` (when k * lo >= horiz), and
    // otherwise horiz sideways plus the rest of the plane gap upward. The margin covers
    // rounding in the exact path, so a triangle this rejects could not have won.
    {
        float k = std::sqrt(std::max(0.f, 1.f - t.n.y * t.n.y));
        float bound;
        if (lo <= k * horiz) bound = horiz;
        else if (k * lo >= horiz) bound = lo;
        else {
            float up = (lo - k * horiz) / t.n.y;
            bound = std::sqrt(horiz * horiz + up * up);
        }
        float lower = bound - r - roundingMargin(e);
        if (lower >= best || lower > maxDistance) return;
    }
    // Closest pair among the endpoint-face and segment-edge candidates.
    float bestD2 = kInf;
    Vec3 bp{}, bq{};
    auto consider = [&](Vec3 p, Vec3 q) {
        float d2 = (p - q).sqrMagnitude();
        if (d2 < bestD2) {
            bestD2 = d2;
            bp = p;
            bq = q;
        }
    };
    consider(la, closestPointTriangle(la, t.v[0], t.v[1], t.v[2]));
    consider(lb, closestPointTriangle(lb, t.v[0], t.v[1], t.v[2]));
    for (int i = 0; i < 3; ++i) {
        Vec3 c1, c2;
        closestSegmentSegment(la, lb, t.v[i], t.v[(i + 1) % 3], c1, c2);
        consider(c1, c2);
    }
    float len = std::sqrt(bestD2);
    float dist = len - r;
    if (dist >= best || dist > maxDistance) return;
    best = dist;
    out.distance = dist;
    Vec3 n = len > 1e-6f ? (bp - bq) / len : t.n;
    if (dot(bp - t.v[0], t.n) < 0) n = t.n;  // below the surface: always push up
    out.normal = n;
    out.point = bq;
}

bool capsuleField(Vec3 a, Vec3 b, float r, const WorldShape& s, float maxDistance, Contact& out) {
    const HeightField& f = *s.field;
    Vec3 la = a - s.center, lb = b - s.center;
    float m = r + maxDistance;
    if (std::min(la.y, lb.y) - m > s.maxHeight || std::max(la.y, lb.y) + m < s.minHeight - kFieldSkirt) return false;
    float cs = f.cellSize;
    int c0 = floorInt((std::min(la.x, lb.x) - m) / cs), c1 = floorInt((std::max(la.x, lb.x) + m) / cs);
    int r0 = floorInt((std::min(la.z, lb.z) - m) / cs), r1 = floorInt((std::max(la.z, lb.z) + m) / cs);
    if (c1 < 0 || r1 < 0 || c0 > f.cols - 2 || r0 > f.rows - 2) return false;
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, f.cols - 2);
    r1 = std::min(r1, f.rows - 2);
    // Nothing under the capsule reaches up to it: the footprint's highest sample bounds
    // every triangle there from above.
    float lowY = std::min(la.y, lb.y) - m;
    {
        float top = -kInf;
        for (int row = r0; row <= r1 + 1; ++row)
            for (int col = c0; col <= c1 + 1; ++col) top = std::max(top, f.at(col, row));
        if (lowY - 1e-3f > top) return false;
    }
    float best = kInf;
    // The triangle under the lowest end usually decides; testing it first lets the
    // plane bound reject the neighbours.
    Vec3 low = la.y <= lb.y ? la : lb;
    int hc = floorInt(low.x / cs), hr = floorInt(low.z / cs);
    int homeTri = -1;
    if (hc >= c0 && hc <= c1 && hr >= r0 && hr <= r1) {
        float u = low.x / cs - float(hc), v = low.z / cs - float(hr);
        homeTri = u >= v ? 0 : 1;
        segmentFieldTri(la, lb, r, fieldTri(f, hc, hr, homeTri), cs, maxDistance, 0.f, best, out);
    }
    // Horizontal distance from the segment to a triangle's footprint bounds the real
    // distance from below; it rejects most triangles before their heights are read.
    // Per side of the footprint: how far both segment ends lie beyond it (0 if not both).
    auto beyond = [](float da, float db) { return std::max(0.f, std::min(da, db)); };
    constexpr float kInvSqrt2 = 0.70710678f;
    float lowEnd = low.y, margin = roundingMargin(low);
    for (int row = r0; row <= r1; ++row) {
        float z0 = float(row) * cs;
        float zSides = std::max(beyond(z0 - la.z, z0 - lb.z), beyond(la.z - z0 - cs, lb.z - z0 - cs));
        for (int col = c0; col <= c1; ++col) {
            float x0 = float(col) * cs;
            float cellGap =
                std::max(std::max(beyond(x0 - la.x, x0 - lb.x), beyond(la.x - x0 - cs, lb.x - x0 - cs)), zSides);
            if (cellGap - r > maxDistance || cellGap - r >= best) continue;  // the diagonal only adds
            // Signed distances to the cell diagonal; triangle 0 lies on its -x +z... side.
            float ga = ((la.z - z0) - (la.x - x0)) * kInvSqrt2, gb = ((lb.z - z0) - (lb.x - x0)) * kInvSqrt2;
            for (int w = 0; w < 2; ++w) {
                if (col == hc && row == hr && w == homeTri) continue;
                float gap = std::max(cellGap, w == 0 ? beyond(ga, gb) : beyond(-ga, -gb));
                float bound = gap - r;
                if (bound > maxDistance || bound >= best) continue;
                // With the heights: the segment's low end above the triangle's highest
                // corner adds that rise to the sideways gap.
                float rise = lowEnd - std::max(std::max(f.at(col, row), f.at(col + 1, row + 1)),
                                               w == 0 ? f.at(col + 1, row) : f.at(col, row + 1));
                if (rise > 0) {
                    float lower = std::sqrt(gap * gap + rise * rise) - r - margin;
                    if (lower >= best || lower > maxDistance) continue;
                }
                segmentFieldTri(la, lb, r, fieldTri(f, col, row, w), cs, maxDistance, gap, best, out);
            }
        }
    }
    if (best == kInf) return false;
    out.point = out.point + s.center;
    return true;
}

bool boxBox(const WorldShape& a, const WorldShape& b, float maxDistance, Contact& out) {
    Vec3 t = b.center - a.center;
    float bestOverlap = kInf;
    Vec3 bestAxis{0, 1, 0};
    auto test = [&](Vec3 l, float bias) {
        float len2 = dot(l, l);
        if (len2 < 1e-8f) return true;
        l = l / std::sqrt(len2);
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += std::fabs(dot(a.axes[i], l)) * a.half[i];
            rb += std::fabs(dot(b.axes[i], l)) * b.half[i];
        }
        float dl = dot(t, l);
        float overlap = ra + rb - std::fabs(dl);
        if (overlap < -maxDistance) return false;
        // Edge axes only win when clearly better, which keeps face contacts stable.
        if (overlap * bias < bestOverlap) {
            bestOverlap = overlap * bias;
            bestAxis = dl > 0 ? -l : l;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(a.axes[i], 1.f) || !test(b.axes[i], 1.f)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(Vec3::cross(a.axes[i], b.axes[j]), 1.05f)) return false;
    out.normal = bestAxis;
    out.distance = -bestOverlap;
    out.point = a.center - bestAxis * (std::fabs(dot(bestAxis, t)) * 0.5f);  // rough: box-box has no exact point
    return true;
}

void boxCorners(const WorldShape& s, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i) {
        Vec3 l{(i & 1) ? s.half.x : -s.half.x, (i & 2) ? s.half.y : -s.half.y, (i & 4) ? s.half.z : -s.half.z};
        out[i] = s.center + toWorldDir(s, l);
    }
}

bool boxField(const WorldShape& box, const WorldShape& hf, float maxDistance, Contact& out) {
    const HeightField& f = *hf.field;
    Vec3 corners[8];
    boxCorners(box, corners);
    float bestPen = -kInf;
    Vec3 bestPoint{};
    float topY = -kInf;
    for (const Vec3& c : corners) topY = std::max(topY, c.y - hf.center.y);
    if (topY < hf.minHeight - kFieldSkirt) return false;
    for (const Vec3& c : corners) {
        Vec3 l = c - hf.center;
        if (l.x < 0 || l.z < 0 || l.x > f.width() || l.z > f.depth()) continue;
        float pen = f.heightAt(l.x, l.z) - l.y;
        if (pen > bestPen) {
            bestPen = pen;
            bestPoint = {c.x, c.y + pen, c.z};
        }
    }
    if (bestPen == -kInf || -bestPen > maxDistance) return false;
    // Pushing straight up keeps a box resting on a slope instead of sliding without friction.
    out.normal = Vec3::up();
    out.distance = -bestPen;
    out.point = bestPoint;
    return true;
}

bool raySphere(Vec3 o, Vec3 d, Vec3 c, float r, float& t) {
    Vec3 m = o - c;
    float b = dot(m, d), cc = dot(m, m) - r * r;
    if (cc <= 0 || b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
}

bool rayField(const WorldShape& s, Vec3 origin, Vec3 dir, float maxT, float& tHit, Vec3& normal) {
    const HeightField& f = *s.field;
    Vec3 o = origin - s.center;
    float t0, t1 = maxT;
    Aabb box{{0, s.minHeight, 0}, {f.width(), s.maxHeight, f.depth()}};
    if (!rayAabb(box.expanded(1e-4f), o, dir, maxT, t0)) return false;
    // Exit distance of the clipping box.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(dir[i]) < 1e-12f) continue;
        float a = (box.min[i] - 1e-4f - o[i]) / dir[i], b = (box.max[i] + 1e-4f - o[i]) / dir[i];
        t1 = std::min(t1, std::max(a, b));
    }
    float cs = f.cellSize;
    Vec3 p = o + dir * t0;
    int c = std::clamp(int(std::floor(p.x / cs)), 0, f.cols - 2);
    int r = std::clamp(int(std::floor(p.z / cs)), 0, f.rows - 2);
    int stepC = dir.x > 0 ? 1 : -1, stepR = dir.z > 0 ? 1 : -1;
    float tMaxC = std::fabs(dir.x) > 1e-12f ? ((float(c + (dir.x > 0)) * cs) - o.x) / dir.x : kInf;
    float tMaxR = std::fabs(dir.z) > 1e-12f ? ((float(r + (dir.z > 0)) * cs) - o.z) / dir.z : kInf;
    float dC = std::fabs(dir.x) > 1e-12f ? cs / std::fabs(dir.x) : kInf;
    float dR = std::fabs(dir.z) > 1e-12f ? cs / std::fabs(dir.z) : kInf;
    for (int guard = 0; guard < f.cols + f.rows + 4; ++guard) {
        float best = kInf;
        Vec3 bestN{};
        for (int w = 0; w < 2; ++w) {
            FieldTri tri = fieldTri(f, c, r, w);
            float nd = dot(tri.n, dir);
            if (nd >= -1e-9f) continue;  // top side only
            float t = dot(tri.n, tri.v[0] - o) / nd;
            if (t < 0 || t > maxT || t >= best) continue;
            Vec3 hp = o + dir * t;
            if (!insideFieldTri(tri, cs, hp.x, hp.z)) continue;
            best = t;
            bestN = tri.n;
        }
        if (best < kInf) {
            tHit = best;
            normal = bestN;
            return true;
        }
        float tNext = std::min(tMaxC, tMaxR);
        if (tNext > t1) break;
        if (tMaxC < tMaxR) {
            c += stepC;
            tMaxC += dC;
            if (c < 0 || c > f.cols - 2) break;
        } else {
            r += stepR;
            tMaxR += dR;
            if (r < 0 || r > f.rows - 2) break;
        }
    }
    return false;
}

}  // namespace

bool HeightField::valid() const {
    return cols >= 2 && rows >= 2 && cellSize > 0 && heights.size() == size_t(cols) * size_t(rows);
}

float HeightField::heightAt(float localX, float localZ) const {
    if (!valid()) return 0;
    float fx = clampf(localX / cellSize, 0.f, float(cols - 1)), fz = clampf(localZ / cellSize, 0.f, float(rows - 1));
    int c = std::min(int(fx), cols - 2), r = std::min(int(fz), rows - 2);
    float u = fx - float(c), v = fz - float(r);
    float h00 = at(c, r);
    if (u >= v) return h00 + (at(c + 1, r) - h00) * u + (at(c + 1, r + 1) - at(c + 1, r)) * v;
    return h00 + (at(c + 1, r + 1) - at(c, r + 1)) * u + (at(c, r + 1) - h00) * v;
}

Vec3 HeightField::normalAt(float localX, float localZ) const {
    if (!valid()) return Vec3::up();
    float fx = clampf(localX / cellSize, 0.f, float(cols - 1)), fz = clampf(localZ / cellSize, 0.f, float(rows - 1));
    int c = std::min(int(fx), cols - 2), r = std::min(int(fz), rows - 2);
    return fieldTri(*this, c, r, (fx - float(c)) >= (fz - float(r)) ? 0 : 1).n;
}

WorldShape makeWorldShape(const Shape& shape, Vec3 position, Quat rotation, Vec3 scale, ShapeOffsets* offsets) {
    WorldShape w;
    ShapeOffsets o;
    w.type = shape.type;
    Quat q = rotation.normalized();
    if (shape.type == ShapeType::HeightField) {
        o.center = shape.center;
        w.field = shape.field && shape.field->valid() ? shape.field.get() : nullptr;
        if (w.field) {
            auto [lo, hi] = std::minmax_element(w.field->heights.begin(), w.field->heights.end());
            w.minHeight = *lo;
            w.maxHeight = *hi;
        }
    } else {
        w.axes[0] = q * Vec3::right();
        w.axes[1] = q * Vec3::up();
        w.axes[2] = q * Vec3::forward();
        o.center = q * Vec3::scale(shape.center, scale);
        Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
        switch (shape.type) {
            case ShapeType::Box: w.half = Vec3::scale(shape.size, absScale) * 0.5f; break;
            case ShapeType::Sphere: w.radius = shape.radius * maxAbs(scale); break;
            case ShapeType::Capsule: {
                int ax = std::clamp(shape.axis, 0, 2);
                w.radius = shape.radius * maxAbs(scale);
                float halfSeg = std::max(0.f, shape.height * absScale[ax] * 0.5f - w.radius);
                o.halfSegment = w.axes[ax] * halfSeg;
                break;
            }
            case ShapeType::HeightField: break;
        }
    }
    moveWorldShape(w, position, o);
    if (offsets) *offsets = o;
    return w;
}

void moveWorldShape(WorldShape& w, Vec3 position, const ShapeOffsets& offsets) {
    w.center = position + offsets.center;
    if (w.type == ShapeType::Sphere || w.type == ShapeType::Capsule) {
        w.p0 = w.center - offsets.halfSegment;
        w.p1 = w.center + offsets.halfSegment;
    }
}

Aabb shapeAabb(const WorldShape& s) {
    switch (s.type) {
        case ShapeType::Box: {
            Vec3 e{};
            for (int i = 0; i < 3; ++i) {
                Vec3 a = s.axes[i] * s.half[i];
                e += Vec3{std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
            }
            return {s.center - e, s.center + e};
        }
        case ShapeType::Sphere:
        case ShapeType::Capsule: {
            Vec3 r{s.radius, s.radius, s.radius};
            return {vmin(s.p0, s.p1) - r, vmax(s.p0, s.p1) + r};
        }
        case ShapeType::HeightField:
            if (!s.field) return {s.center, s.center};
            return {s.center + Vec3{0, s.minHeight - kFieldSkirt, 0},
                    s.center + Vec3{s.field->width(), s.maxHeight, s.field->depth()}};
    }
    return {s.center, s.center};
}

bool rayAabb(const Aabb& box, Vec3 o, Vec3 d, float maxT, float& tEnter) {
    float t0 = 0, t1 = maxT;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < box.min[i] || o[i] > box.max[i]) return false;
            continue;
        }
        float inv = 1.f / d[i];
        float a = (box.min[i] - o[i]) * inv, b = (box.max[i] - o[i]) * inv;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    tEnter = t0;
    return true;
}

bool rayShape(const WorldShape& s, Vec3 origin, Vec3 dir, float maxT, float& t, Vec3& normal) {
    switch (s.type) {
        case ShapeType::Sphere: {
            if (!raySphere(origin, dir, s.center, s.radius, t) || t > maxT) return false;
            normal = (origin + dir * t - s.center).normalized();
            return true;
        }
        case ShapeType::Box: {
            Vec3 o = toLocal(s, origin);
            Vec3 d{dot(dir, s.axes[0]), dot(dir, s.axes[1]), dot(dir, s.axes[2])};
            float t0 = -kInf, t1 = kInf;
            int axis = -1;
            for (int i = 0; i < 3; ++i) {
                if (std::fabs(d[i]) < 1e-12f) {
                    if (o[i] < -s.half[i] || o[i] > s.half[i]) return false;
                    continue;
                }
                float a = (-s.half[i] - o[i]) / d[i], b = (s.half[i] - o[i]) / d[i];
                if (a > b) std::swap(a, b);
                if (a > t0) {
                    t0 = a;
                    axis = i;
                }
                t1 = std::min(t1, b);
                if (t0 > t1) return false;
            }
            if (axis < 0 || t0 < 0 || t0 > maxT) return false;  // t0 < 0: origin inside
            Vec3 n{};
            n[axis] = d[axis] > 0 ? -1.f : 1.f;
            normal = toWorldDir(s, n);
            t = t0;
            return true;
        }
        case ShapeType::Capsule: {
            Vec3 ab = s.p1 - s.p0;
            float r2 = s.radius * s.radius;
            Vec3 onAxis = s.p0 + ab * segmentParam(s.p0, s.p1, origin);
            if ((origin - onAxis).sqrMagnitude() <= r2) return false;
            float best = kInf;
            Vec3 bestN{};
            float tc;
            for (Vec3 c : {s.p0, s.p1})
                if (raySphere(origin, dir, c, s.radius, tc) && tc < best) {
                    best = tc;
                    bestN = (origin + dir * tc - c).normalized();
                }
            float dd = dot(ab, ab);
            if (dd > 1e-12f) {
                Vec3 m = origin - s.p0;
                Vec3 mp = m - ab * (dot(m, ab) / dd), np = dir - ab * (dot(dir, ab) / dd);
                float A = dot(np, np), B = dot(mp, np), C = dot(mp, mp) - r2;
                float disc = B * B - A * C;
                if (A > 1e-12f && disc >= 0) {
                    tc = (-B - std::sqrt(disc)) / A;
                    float sp = dot(m + dir * tc, ab) / dd;
                    if (tc >= 0 && sp >= 0 && sp <= 1 && tc < best) {
                        best = tc;
                        bestN = (origin + dir * tc - (s.p0 + ab * sp)).normalized();
                    }
                }
            }
            if (best == kInf || best > maxT) return false;
            t = best;
            normal = bestN;
            return true;
        }
        case ShapeType::HeightField: return s.field && rayField(s, origin, dir, maxT, t, normal);
    }
    return false;
}

bool capsuleContact(Vec3 a, Vec3 b, float r, const WorldShape& s, float maxDistance, Contact& out) {
    switch (s.type) {
        case ShapeType::Sphere:
        case ShapeType::Capsule: {
            Vec3 p, q;
            if (s.p0 == s.p1) {
                q = s.p0;
                p = a + (b - a) * segmentParam(a, b, q);
            } else {
                closestSegmentSegment(a, b, s.p0, s.p1, p, q);
            }
            return finishRound(p, q, r + s.radius, s.radius, maxDistance, out);
        }
        case ShapeType::Box: return capsuleBox(a, b, r, s, maxDistance, out);
        case ShapeType::HeightField: return s.field && capsuleField(a, b, r, s, maxDistance, out);
    }
    return false;
}

bool sphereTouches(Vec3 c, float r, const WorldShape& s, ShapeType type) {
    // Each branch repeats the arithmetic of capsuleContact with both segment ends at c,
    // so the answers agree to the bit; only the contact details are left out. A sphere's
    // p0 and p1 equal its centre (see moveWorldShape), which shares the first line.
    switch (type) {
        case ShapeType::Sphere: {
            Vec3 d = c - s.center;
            float rSum = r + s.radius;
            return !(dot(d, d) > rSum * rSum);
        }
        case ShapeType::Capsule: {
            Vec3 p = c, q = s.p0;
            if (s.p0 != s.p1) closestSegmentSegment(c, c, s.p0, s.p1, p, q);
            Vec3 d = p - q;
            float rSum = r + s.radius;
            return !(dot(d, d) > rSum * rSum);
        }
        case ShapeType::Box: {
            Vec3 l = toLocal(s, c);
            Vec3 d = l - clampToBox(l, s.half);
            float len2 = dot(d, d);
            return !(len2 > 1e-12f) || !(len2 > r * r);
        }
        case ShapeType::HeightField: {
            Contact unused;
            return s.field && capsuleField(c, c, r, s, 0.f, unused);
        }
    }
    return false;
}

bool shapeContact(const WorldShape& a, const WorldShape& b, float maxDistance, Contact& out) {
    if (isCapsuleLike(a.type)) return capsuleContact(a.p0, a.p1, a.radius, b, maxDistance, out);
    if (isCapsuleLike(b.type)) {
        if (!capsuleContact(b.p0, b.p1, b.radius, a, maxDistance, out)) return false;
        out.point = out.point - out.normal * out.distance;  // onto b's surface
        out.normal = -out.normal;
        return true;
    }
    if (a.type == ShapeType::Box && b.type == ShapeType::Box) return boxBox(a, b, maxDistance, out);
    if (a.type == ShapeType::Box && b.type == ShapeType::HeightField)
        return b.field && boxField(a, b, maxDistance, out);
    if (a.type == ShapeType::HeightField && b.type == ShapeType::Box) {
        if (!a.field || !boxField(b, a, maxDistance, out)) return false;
        out.normal = -out.normal;
        return true;
    }
    return false;
}

void closestSegmentSegment(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    constexpr float eps = 1e-12f;
    float s, t;
    if (a <= eps && e <= eps) {
        s = t = 0;
    } else if (a <= eps) {
        s = 0;
        t = clampf(f / e, 0, 1);
    } else {
        float c = dot(d1, r);
        if (e <= eps) {
            t = 0;
            s = clampf(-c / a, 0, 1);
        } else {
            float b = dot(d1, d2), denom = a * e - b * b;
            s = denom > 1e-9f * a * e ? clampf((b * f - c * e) / denom, 0, 1) : 0.f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = clampf(-c / a, 0, 1);
            } else if (t > 1) {
                t = 1;
                s = clampf((b - c) / a, 0, 1);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

Vec3 closestPointTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vec3 bp = p - b;
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace eng::phys
