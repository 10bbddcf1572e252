/*
 * Turns 2D shapes, images and text into vertices, indices and batches to be drawn in order. Plain
 * boxes, images and glyphs end in quad(), which cuts them to the clip itself; other outlines are
 * built in the scratch path_ and go on to fillConvex() or stroke(). Both routes ask batchFor() for
 * a batch before they append indices, because a new batch records the current index count as its
 * start. The font or solid texture has to be set before shapes are recorded, since its coordinates
 * are copied into their vertices.
 */
#include "app/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "app/render/Font.h"

namespace gfx {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFringe = 1;         // width of the soft edge, pixels
constexpr float kCurveError = 0.3f;  // how far a curve's chords may stray from it, pixels
constexpr Rgba kAlphaMask = 0x00FFFFFFu;

// Keeps the colour bytes and drops only the alpha, so across a fringe the colour stays the same
// while its alpha falls to zero.
Rgba clearOf(Rgba c) { return c & kAlphaMask; }
bool invisible(Rgba c) { return (c >> 24) == 0; }

// An edge going right gives (0, -1), up on screen, so normals point outwards on a path that runs
// clockwise on screen. Points that practically coincide give (0, 0), which miter() takes as an
// edge of no length.
eng::Vec2 unitNormal(eng::Vec2 a, eng::Vec2 b) {
    eng::Vec2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 1e-6f) return {0, 0};
    return {d.y / len, -d.x / len};
}

// The offset direction at a corner between two edge normals, long enough that both
// edges move by one unit (capped where the corner is very sharp).
eng::Vec2 miter(eng::Vec2 n0, eng::Vec2 n1) {
    // Beside an edge of no length the other edge decides alone.
    if (n0.x == 0 && n0.y == 0) return n1;
    if (n1.x == 0 && n1.y == 0) return n0;
    // Dividing the mean normal by its squared length gives the miter: (1, 0) and (0, 1) average to
    // (0.5, 0.5) with squared length 0.5, so k is 2 and the result is (1, 1). The cap acts below a
    // squared length of 0.01 and holds the result to about 10 units.
    eng::Vec2 m{(n0.x + n1.x) * 0.5f, (n0.y + n1.y) * 0.5f};
    float len2 = m.x * m.x + m.y * m.y;
    // Opposite normals cancel where a path turns straight back; one of them is used as it is,
    // instead of dividing by almost zero.
    if (len2 <= 1e-6f) return n0;
    float k = std::min(1.f / len2, 100.f);
    return {m.x * k, m.y * k};
}

constexpr int kMaxSegments = 128;

// With `step` as half the angle of a chord, the chord's middle lies radius * (1 - cos(step))
// inside the curve, and a full circle takes pi / step chords. For radius 10 the step is
// acos(0.97), about 0.2455, and 12.8 rounds up to 13. Tiny radii leave early, as they would take
// acos out of its range or divide by zero.
int segmentsFor(float radius) {
    if (radius <= kCurveError) return 8;
    float step = std::acos(1 - kCurveError / radius);
    return std::clamp(static_cast<int>(std::ceil(kPi / step)), 8, kMaxSegments);
}

// Needs at least one point; fillConvex() and stroke() check the count before calling.
Box bounds(const std::vector<eng::Vec2>& pts, float pad) {
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const eng::Vec2& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

}  // namespace

Rgba rgba(eng::Color c, float alphaScale) {
    // Out of range (or not a number at all) is held to 0..1.
    auto ch = [](float v) { return static_cast<uint32_t>(std::lround((v > 0 ? std::min(v, 1.f) : 0.f) * 255)); };
    // Alpha is scaled before it is held to 0..1, so a product above 1 gives 255 and cannot spill
    // out of its byte.
    return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16) | (ch(c.a * alphaScale) << 24);
}

// Boxes that do not overlap give a reversed one: 0..10 with 20..30 yields x0 = 20 and x1 = 10,
// which empty() reports as empty.
Box Box::intersect(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

void DrawList::setFont(const Font* font, Texture atlas) {
    // A font that is not ready counts as none, and solid_ then stays as it was last set.
    font_ = font && font->ready() ? font : nullptr;
    atlas_ = atlas;
    if (font_) setSolid(atlas, font_->whiteU(), font_->whiteV());
}

void DrawList::setSolid(Texture white, float u, float v) {
    solid_ = white;
    solidU_ = u;
    solidV_ = v;
}

// Open clips are dropped too, while the font and the solid texture stay set for the next
// recording.
void DrawList::clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    clips_.clear();
}

// The result points into batches_, so it holds only until another batch is added. Callers raise
// its indexCount themselves after appending.
Batch* DrawList::batchFor(Texture t, const Box& b) {
    bool scissored = false;
    Box scissor;
    if (!clips_.empty()) {
        const Box& clip = clips_.back();
        if (clip.intersect(b).empty()) return nullptr;
        // Geometry wholly inside the clip needs no scissor, so it can share a batch with unclipped
        // geometry.
        if (!clip.contains(b)) {
            scissored = true;
            scissor = clip;
        }
    }
    if (!batches_.empty()) {
        Batch& last = batches_.back();
        // Only the last batch can grow: its indices must stay one unbroken run, and joining an
        // earlier batch would change the drawing order.
        if (last.texture == t && last.scissored == scissored && (!scissored || last.scissor == scissor)) return &last;
    }
    batches_.push_back({t, scissored, scissor, static_cast<uint32_t>(indices_.size()), 0});
    return &batches_.back();
}

void DrawList::quad(Box p, Box uv, Rgba c, Texture t) {
    if (p.empty() || invisible(c)) return;
    if (!clips_.empty()) {
        Box q = p.intersect(clips_.back());
        if (q.empty()) return;
        if (!(q == p)) {
            // The texture coordinates follow the cut edges.
            const float du = uv.width() / p.width(), dv = uv.height() / p.height();
            // A box from x = 0 to 10 with u from 0 to 1, cut at x = 4, now starts at u = 0.4. The
            // rates come from the uncut box, so p may be replaced only after this.
            uv = {uv.x0 + (q.x0 - p.x0) * du, uv.y0 + (q.y0 - p.y0) * dv, uv.x1 - (p.x1 - q.x1) * du,
                  uv.y1 - (p.y1 - q.y1) * dv};
            p = q;
        }
    }
    Batch* b = batchFor(t, p);
    if (!b) return;
    const auto base = static_cast<uint32_t>(vertices_.size());
    vertices_.push_back({p.x0, p.y0, uv.x0, uv.y0, c});
    vertices_.push_back({p.x1, p.y0, uv.x1, uv.y0, c});
    vertices_.push_back({p.x1, p.y1, uv.x1, uv.y1, c});
    vertices_.push_back({p.x0, p.y1, uv.x0, uv.y1, c});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    b->indexCount += 6;
}

void DrawList::fillConvex(const std::vector<eng::Vec2>& pts, Rgba c) {
    const size_t n = pts.size();
    if (n < 3 || invisible(c)) return;
    Batch* b = batchFor(solid_, bounds(pts, kFringe));
    if (!b) return;
    // Sums to twice the signed area, which is positive for points running clockwise on screen,
    // since y points down.
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const eng::Vec2 &p = pts[i], &q = pts[(i + 1) % n];
        area += p.x * q.y - q.x * p.y;
    }
    const float out = area >= 0 ? 1.f : -1.f;  // turns edge normals outwards either way round
    const auto base = static_cast<uint32_t>(vertices_.size());
    const Rgba edge = clearOf(c);
    normals_.resize(n);
    for (size_t i = 0; i < n; ++i) normals_[i] = unitNormal(pts[i], pts[(i + 1) % n]);
    for (size_t i = 0; i < n; ++i) {
        eng::Vec2 m = miter(normals_[(i + n - 1) % n], normals_[i]);
        // The fringe straddles the outline: full colour half a pixel inside, nothing half a pixel
        // outside, so the alpha is halved on the outline itself.
        m = m * (0.5f * kFringe * out);
        vertices_.push_back({pts[i].x - m.x, pts[i].y - m.y, solidU_, solidV_, c});
        vertices_.push_back({pts[i].x + m.x, pts[i].y + m.y, solidU_, solidV_, edge});
    }
    const auto N = static_cast<uint32_t>(n);
    // Even offsets from base are the inner ring and odd ones the outer. This fan from the first
    // inner point fills the inside, which works only for convex outlines; the next loop joins the
    // two rings along each edge.
    for (uint32_t i = 1; i + 1 < N; ++i) indices_.insert(indices_.end(), {base, base + 2 * i, base + 2 * (i + 1)});
    for (uint32_t i = 0; i < N; ++i) {
        const uint32_t j = (i + 1) % N;
        const uint32_t in0 = base + 2 * i, out0 = in0 + 1, in1 = base + 2 * j, out1 = in1 + 1;
        indices_.insert(indices_.end(), {in0, in1, out1, in0, out1, out0});
    }
    // Must equal the number of indices just appended; four points give 6 + 24 = 30.
    b->indexCount += 3 * (N - 2) + 6 * N;
}

void DrawList::stroke(const std::vector<eng::Vec2>& pts, bool closed, Rgba c, float thickness) {
    const size_t n = pts.size();
    if (n < 2 || invisible(c) || !(thickness > 0)) return;
    const bool thin = thickness <= 1;
    // Half the width drawn at full colour. A thickness of 3 gives a core of 1 and rows at 2, 1, -1
    // and -2, with half alpha at the nominal edge of 1.5.
    const float core = thin ? 0 : (thickness - kFringe) * 0.5f;
    Batch* b = batchFor(solid_, bounds(pts, core + kFringe));
    if (!b) return;
    const Rgba edge = clearOf(c);
    // A thin line is a ridge: full colour on the path, fading to nothing a pixel away.
    const float thinOffsets[3] = {kFringe, 0, -kFringe},
                thickOffsets[4] = {core + kFringe, core, -core, -core - kFringe};
    const Rgba thinColours[3] = {edge, c, edge}, thickColours[4] = {edge, c, c, edge};
    const float* offsets = thin ? thinOffsets : thickOffsets;
    const Rgba* colours = thin ? thinColours : thickColours;
    const int rows = thin ? 3 : 4;
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        const bool first = i == 0, last = i + 1 == n;
        // The end of an open path has one edge, so both normals are taken from it and the end
        // comes out square; a closed path wraps round instead.
        eng::Vec2 before = first && !closed ? unitNormal(pts[0], pts[1]) : unitNormal(pts[(i + n - 1) % n], pts[i]);
        eng::Vec2 after = last && !closed ? unitNormal(pts[n - 2], pts[n - 1]) : unitNormal(pts[i], pts[(i + 1) % n]);
        eng::Vec2 m = miter(before, after);
        for (int r = 0; r < rows; ++r)
            vertices_.push_back(
                {pts[i].x + m.x * offsets[r], pts[i].y + m.y * offsets[r], solidU_, solidV_, colours[r]});
    }
    const size_t edges = closed ? n : n - 1;
    const auto R = static_cast<uint32_t>(rows);
    for (size_t e = 0; e < edges; ++e) {
        // Each point owns R vertices in a row, so an edge joins two rows with R - 1 strips. The
        // modulo takes the last edge of a closed path back to the first point.
        const uint32_t a = base + static_cast<uint32_t>(e) * R, bb = base + static_cast<uint32_t>((e + 1) % n) * R;
        for (uint32_t r = 0; r + 1 < R; ++r)
            indices_.insert(indices_.end(), {a + r, bb + r, bb + r + 1, a + r, bb + r + 1, a + r + 1});
    }
    b->indexCount += static_cast<uint32_t>(edges) * (R - 1) * 6;
}

void DrawList::roundedPath(Box b, float r, std::vector<eng::Vec2>& out) const {
    // Quarter turns from the left (-1, 0) to the top (0, -1) in `steps` chords, for every
    // step count a corner may take, worked out once.
    static const std::vector<std::vector<eng::Vec2>> quarters = [] {
        // The largest index is 32, which matches the most steps asked for below, (128 + 3) / 4.
        // Entries 0 and 1 stay empty and are not asked for.
        std::vector<std::vector<eng::Vec2>> q(kMaxSegments / 4 + 1);
        for (size_t steps = 2; steps < q.size(); ++steps)
            for (size_t s = 0; s <= steps; ++s) {
                const float a = kPi * (1 + 0.5f * static_cast<float>(s) / static_cast<float>(steps));
                q[steps].push_back({std::cos(a), std::sin(a)});
            }
        return q;
    }();
    out.clear();
    // A quarter of the circle's segments, rounded up: radius 10 needs 13, so each corner gets 4
    // chords.
    const auto steps = static_cast<size_t>(std::max(2, (segmentsFor(r) + 3) / 4));
    const eng::Vec2 centres[4] = {
        {b.x0 + r, b.y0 + r}, {b.x1 - r, b.y0 + r}, {b.x1 - r, b.y1 - r}, {b.x0 + r, b.y1 - r}};
    for (int corner = 0; corner < 4; ++corner) {
        // Clockwise on screen from the top-left corner: each turns the quarter on by 90 degrees.
        for (const eng::Vec2& u : quarters[steps]) {
            eng::Vec2 d = u;
            for (int k = 0; k < corner; ++k) d = {-d.y, d.x};
            eng::Vec2 p{centres[corner].x + d.x * r, centres[corner].y + d.y * r};
            // Where the rounding takes a whole side, neighbouring corners meet in one point.
            if (out.empty() || std::fabs(p.x - out.back().x) + std::fabs(p.y - out.back().y) > 1e-3f) out.push_back(p);
        }
    }
    // The last corner can also end on the first point, and a repeated point would leave a closing
    // edge of no length.
    if (out.size() > 1 && std::fabs(out[0].x - out.back().x) + std::fabs(out[0].y - out.back().y) <= 1e-3f)
        out.pop_back();
}

void DrawList::circlePath(eng::Vec2 c, float radius, int segments, std::vector<eng::Vec2>& out) const {
    out.clear();
    // Fewer than three segments means the count is chosen from the radius.
    const int n = segments >= 3 ? segments : segmentsFor(radius);
    for (int s = 0; s < n; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(n);
        out.push_back({c.x + std::cos(a) * radius, c.y + std::sin(a) * radius});
    }
}

void DrawList::rect(Box b, Rgba c, float rounding) {
    if (b.empty() || invisible(c)) return;
    // At most half the shorter side, or the corners would overlap: a 20 by 10 box asked for 8 gets
    // 5.
    rounding = std::min(rounding, 0.5f * std::min(b.width(), b.height()));
    if (!(rounding >= 0.5f)) {
        quad(b, {solidU_, solidV_, solidU_, solidV_}, c, solid_);
        return;
    }
    roundedPath(b, rounding, path_);
    fillConvex(path_, c);
}

void DrawList::rectOutline(Box b, Rgba c, float rounding, float thickness) {
    if (b.empty() || invisible(c) || !(thickness > 0)) return;
    // Centred half a pixel inside the edge, so a one-pixel stroke covers whole pixels.
    const float inset = std::min(0.5f, 0.25f * std::min(b.width(), b.height()));
    // The inset is at most a quarter of the shorter side, so even a box one pixel high keeps half
    // a pixel here and does not turn inside out.
    Box p{b.x0 + inset, b.y0 + inset, b.x1 - inset, b.y1 - inset};
    rounding = std::min(std::max(rounding - inset, 0.f), 0.5f * std::min(p.width(), p.height()));
    if (rounding >= 0.5f) {
        roundedPath(p, rounding, path_);
    } else {
        path_.assign({{p.x0, p.y0}, {p.x1, p.y0}, {p.x1, p.y1}, {p.x0, p.y1}});
    }
    stroke(path_, true, c, thickness);
}

void DrawList::circle(eng::Vec2 centre, float radius, Rgba c, int segments) {
    if (!(radius > 0)) return;
    circlePath(centre, radius, segments, path_);
    fillConvex(path_, c);
}

void DrawList::circleOutline(eng::Vec2 centre, float radius, Rgba c, float thickness, int segments) {
    if (!(radius > 0)) return;
    circlePath(centre, radius, segments, path_);
    stroke(path_, true, c, thickness);
}

void DrawList::line(eng::Vec2 a, eng::Vec2 b, Rgba c, float thickness) {
    path_.assign({a, b});
    stroke(path_, false, c, thickness);
}

void DrawList::triangle(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, Rgba col) {
    path_.assign({a, b, c});
    fillConvex(path_, col);
}

void DrawList::image(Box b, Texture t, Box uv, Rgba tint) { quad(b, uv, tint, t); }

void DrawList::text(std::string_view s, eng::Vec2 topLeft, float size, Rgba c) {
    if (!font_ || !(size > 0) || invisible(c)) return;
    const Font::Face& f = font_->face(size);
    // Shrinks or enlarges the baked face to the size asked for; a 34-pixel face drawn at 33 gives
    // 33/34.
    const float k = size / static_cast<float>(f.size);
    const bool exact = std::fabs(k - 1) < 1e-3f;
    const float baseline = std::round(topLeft.y + f.ascent * k);
    float pen = topLeft.x;
    for (size_t i = 0; i < s.size();) {
        const uint32_t cp = nextCodepoint(s, i);
        if (cp == '\n' || cp == '\r') continue;
        const Glyph& g = font_->glyph(f, cp);
        if (g.x1 > g.x0) {
            // At its own size a glyph's texels land on pixels one to one.
            const float x = exact ? std::round(pen) + g.x0 : pen + g.x0 * k;
            const float y = baseline + g.y0 * k;
            quad({x, y, x + (g.x1 - g.x0) * k, y + (g.y1 - g.y0) * k}, {g.u0, g.v0, g.u1, g.v1}, c, atlas_);
        }
        // The pen keeps its fraction and only the drawn position is rounded, so rounding errors do
        // not add up along the line.
        pen += g.advance * k;
    }
}

void DrawList::pushClip(Box b) {
    // Each entry is already cut by those below it, so the top one alone is the clip in force.
    // Clips that do not overlap leave an empty box, which hides everything until it is popped.
    if (!clips_.empty()) b = b.intersect(clips_.back());
    clips_.push_back(b);
}

void DrawList::popClip() {
    if (!clips_.empty()) clips_.pop_back();
}

}  // namespace gfx
