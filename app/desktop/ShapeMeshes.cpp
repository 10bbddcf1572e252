#include "app/desktop/ShapeMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace desk {

namespace {

constexpr float kPi = 3.14159265f;

eng::Color mul(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Cosine and sine of step k of n around a circle (or, with `half`, from pole to pole).
// The ends, quarters and the seam are exact, so rings close and poles meet in one point.
eng::Vec2 turn(int k, int n, bool half = false) {
    const int full = half ? 2 * n : n;
    k = ((k % full) + full) % full;
    if (k * 4 == full) return {0, 1};
    if (k * 2 == full) return {-1, 0};
    if (k * 4 == full * 3) return {0, -1};
    if (k == 0) return {1, 0};
    const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(full);
    return {std::cos(a), std::sin(a)};
}

}  // namespace

int levelForRadius(float radiusPx, const int (&segments)[kLevels]) {
    for (int level = kLevels - 1; level > 0; --level)
        if (radiusPx * (1 - std::cos(kPi / static_cast<float>(segments[level]))) <= kOutlineTolerancePx) return level;
    return 0;
}

float farthestCorner(const eng::Mat4& model, eng::Vec3 centre, eng::Vec3 half, eng::Vec3 eye) {
    // All eight: under a sheared model (a part turned inside a body scaled unevenly) the
    // farthest corner need not be the far one along each axis.
    const eng::Vec3 c = model.transformPoint(centre) - eye;
    eng::Vec3 axes[3];
    for (int k = 0; k < 3; ++k)
        axes[k] = eng::Vec3{model.m[k * 4], model.m[k * 4 + 1], model.m[k * 4 + 2]} * std::fabs(half[k]);
    float farthest = 0;
    for (int corner = 0; corner < 8; ++corner) {
        eng::Vec3 p = c;
        for (int k = 0; k < 3; ++k) p = p + (corner & (1 << k) ? axes[k] : axes[k] * -1.f);
        farthest = std::max(farthest, p.sqrMagnitude());
    }
    return std::sqrt(farthest);
}

MeshData boxMesh() {
    MeshData g;
    const eng::Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const eng::Vec3& f : n) {
        eng::Vec3 u = std::fabs(f.y) > 0.5f ? eng::Vec3{1, 0, 0} : eng::Vec3{0, 1, 0};
        eng::Vec3 w = eng::Vec3::cross(f, u);
        auto base = static_cast<uint32_t>(g.v.size());
        for (int k = 0; k < 4; ++k) {
            float a = (k == 0 || k == 3) ? -0.5f : 0.5f, b = (k < 2) ? -0.5f : 0.5f;
            g.v.push_back({f * 0.5f + u * a + w * b, f});
        }
        // cross(u, w) = f: out.
        g.tri(base, base + 1, base + 2);
        g.tri(base, base + 2, base + 3);
    }
    return g;
}

MeshData capsuleMesh(float straight, int seg, int rings) {
    MeshData g;
    for (int r = 0; r <= rings; ++r) {
        const eng::Vec2 phi = turn(r, rings, true);  // from the top
        float lift = (r <= rings / 2 ? 0.5f : -0.5f) * straight;
        for (int s = 0; s <= seg; ++s) {
            const eng::Vec2 th = turn(s, seg);
            eng::Vec3 n{phi.y * th.x, phi.x, phi.y * th.y};
            g.v.push_back({n * 0.5f + eng::Vec3{0, lift, 0}, n});
        }
        // The equator ring twice, so the straight part gets its own band.
        if (r == rings / 2 && straight > 0) {
            for (int s = 0; s <= seg; ++s) {
                const eng::Vec2 th = turn(s, seg);
                eng::Vec3 n{th.x, 0, th.y};
                g.v.push_back({{0.5f * th.x, -0.5f * straight, 0.5f * th.y}, n});
            }
        }
    }
    // Row r + 1 lies below row r and s + 1 turns towards +z from +x, so (a, a + 1, b)
    // faces out. The rows at the poles are single points: their empty triangles are left out.
    const int bands = rings + (straight > 0 ? 1 : 0);
    for (int r = 0; r < bands; ++r)
        for (int s = 0; s < seg; ++s) {
            uint32_t a = r * (seg + 1) + s, b = a + seg + 1;
            if (r > 0) g.tri(a, a + 1, b);
            if (r + 1 < bands) g.tri(a + 1, b + 1, b);
        }
    return g;
}

MeshData cylinderMesh(int seg) {
    MeshData g;
    for (int s = 0; s <= seg; ++s) {
        const eng::Vec2 th = turn(s, seg);
        eng::Vec3 n{th.x, 0, th.y};
        g.v.push_back({{0.5f * n.x, 0.5f, 0.5f * n.z}, n});
        g.v.push_back({{0.5f * n.x, -0.5f, 0.5f * n.z}, n});
    }
    for (int s = 0; s < seg; ++s) {
        uint32_t a = 2 * s;  // top; a + 1 below it, a + 2 the next top
        g.tri(a, a + 2, a + 1);
        g.tri(a + 2, a + 3, a + 1);
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? -0.5f : 0.5f;
        eng::Vec3 n{0, cap ? -1.f : 1.f, 0};
        auto centre = static_cast<uint32_t>(g.v.size());
        g.v.push_back({{0, y, 0}, n});
        for (int s = 0; s <= seg; ++s) {
            const eng::Vec2 th = turn(s, seg);
            g.v.push_back({{0.5f * th.x, y, 0.5f * th.y}, n});
        }
        for (int s = 0; s < seg; ++s) {
            if (cap) g.tri(centre, centre + 1 + s, centre + 2 + s);
            else g.tri(centre, centre + 2 + s, centre + 1 + s);
        }
    }
    return g;
}

MeshData discMesh(int seg) {
    MeshData g;
    g.v.push_back({{0, 0, 0}, {0, 1, 0}});
    for (int s = 0; s <= seg; ++s) {
        const eng::Vec2 th = turn(s, seg);
        g.v.push_back({{0.5f * th.x, 0, 0.5f * th.y}, {0, 1, 0}, {1, 1, 1, 0}});
    }
    for (int s = 0; s < seg; ++s) g.tri(0, 2 + s, 1 + s);
    return g;
}

MeshData heightFieldMesh(int cols, int rows, float cell, const std::vector<float>& heights, eng::Color tint) {
    MeshData g;
    if (cols < 2 || rows < 2 || !(cell > 0) || heights.size() < static_cast<size_t>(cols) * rows) return g;
    auto at = [&](int c, int r) { return heights[static_cast<size_t>(r) * cols + c]; };
    const auto used = heights.begin() + static_cast<long>(cols) * rows;
    float lo = *std::min_element(heights.begin(), used);
    float hi = *std::max_element(heights.begin(), used);
    float span = std::max(hi - lo, 0.001f);
    g.v.reserve(static_cast<size_t>(cols) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            float dx = (at(std::min(c + 1, cols - 1), r) - at(std::max(c - 1, 0), r)) / (2 * cell);
            float dz = (at(c, std::min(r + 1, rows - 1)) - at(c, std::max(r - 1, 0))) / (2 * cell);
            eng::Vec3 n = eng::Vec3{-dx, 1, -dz}.normalized();
            float t = (at(c, r) - lo) / span;
            // Higher ground turns drier, steep ground rockier.
            eng::Color dry{0.55f, 0.48f, 0.33f, 1};
            eng::Color col = eng::Color::lerpUnclamped(tint, mul(tint, dry) * 1.6f, t * 0.6f);
            col = eng::Color::lerpUnclamped(col, eng::Color{0.45f, 0.42f, 0.38f, 1},
                                            std::clamp((1 - n.y) * 2.f, 0.f, 1.f));
            // A faint checker of cells gives the eye a sense of scale and motion.
            float shade = ((c + r) & 1) ? 1.f : 0.93f;
            g.v.push_back({{static_cast<float>(c) * cell, at(c, r), static_cast<float>(r) * cell},
                           n,
                           {col.r * shade, col.g * shade, col.b * shade, 1}});
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            uint32_t i00 = r * cols + c, i10 = i00 + 1, i01 = i00 + cols, i11 = i01 + 1;
            g.tri(i00, i11, i10);
            g.tri(i00, i01, i11);
        }
    return g;
}

bool isClosed(const std::vector<eng::Vec3>& positions, const std::vector<uint32_t>& triangles) {
    if (triangles.empty() || triangles.size() % 3) return false;
    // Vertices at the same place are one corner of the surface.
    struct Bits {
        size_t operator()(const eng::Vec3& v) const {
            uint32_t w[3];
            std::memcpy(w, &v, sizeof w);
            return (size_t(w[0]) * 73856093u) ^ (size_t(w[1]) * 19349663u) ^ (size_t(w[2]) * 83492791u);
        }
    };
    std::unordered_map<eng::Vec3, uint32_t, Bits> corner;
    std::vector<uint32_t> id(positions.size());
    for (size_t k = 0; k < positions.size(); ++k) {
        const eng::Vec3& p = positions[k];
        const eng::Vec3 at{p.x + 0.f, p.y + 0.f, p.z + 0.f};  // -0 and 0 are one place
        id[k] = corner.try_emplace(at, static_cast<uint32_t>(corner.size())).first->second;
    }
    std::unordered_map<uint64_t, int> edges;
    auto key = [](uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; };
    for (size_t k = 0; k < triangles.size(); k += 3) {
        uint32_t t[3];
        for (int j = 0; j < 3; ++j) {
            if (triangles[k + j] >= positions.size()) return false;
            t[j] = id[triangles[k + j]];
        }
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) continue;  // no area, no edges
        for (int j = 0; j < 3; ++j) ++edges[key(t[j], t[(j + 1) % 3])];
    }
    if (edges.empty()) return false;
    for (const auto& [e, n] : edges) {
        auto back = edges.find(key(static_cast<uint32_t>(e), static_cast<uint32_t>(e >> 32)));
        if (n != 1 || back == edges.end() || back->second != 1) return false;
    }
    return true;
}

}  // namespace desk
