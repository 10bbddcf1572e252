#pragma once
// A frame's 2D drawing as one vertex and index stream cut into as few batches as the
// state allows: a new batch starts only where the texture or the scissor changes. Solid
// shapes sample the font atlas's white block, so shapes and text share a batch; text and
// images are clipped on the CPU (their quads are cut and their texture coordinates follow),
// so clipping them costs no batch either. Only other shapes that cross a clip edge get a
// scissored batch. Curved and slanted edges get a one-pixel soft fringe.
//
// Coordinates are pixels with y down; colours are packed bytes (see `rgba`). No GL here:
// Renderer2D draws what this records.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Vec.h"

namespace gfx {

class Font;

// R, G, B, A bytes in memory order, as the vertex stream carries them.
using Rgba = uint32_t;
Rgba rgba(eng::Color c, float alphaScale = 1);
constexpr Rgba kWhite = 0xFFFFFFFFu;

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Box xywh(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    bool contains(const Box& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    Box intersect(const Box& o) const;
    bool operator==(const Box&) const = default;
};

// A texture as the renderer knows it; `alphaOnly` ones hold coverage (white, that alpha).
struct Texture {
    uint32_t name = 0;
    bool alphaOnly = false;
    bool operator==(const Texture&) const = default;
};

struct Vertex {
    float x, y, u, v;
    Rgba color;
};

struct Batch {
    Texture texture;
    bool scissored = false;
    Box scissor;
    uint32_t firstIndex = 0, indexCount = 0;
};

class DrawList {
public:
    // The font and its uploaded atlas: text draws from it and solid shapes sample its white
    // block. Without a font, `solid` is a white texture and text draws nothing.
    void setFont(const Font* font, Texture atlas);
    void setSolid(Texture white, float u, float v);
    const Font* font() const { return font_; }

    void clear();

    void rect(Box b, Rgba c, float rounding = 0);
    void rectOutline(Box b, Rgba c, float rounding, float thickness);
    void circle(eng::Vec2 centre, float radius, Rgba c, int segments);
    void circleOutline(eng::Vec2 centre, float radius, Rgba c, float thickness, int segments);
    void line(eng::Vec2 a, eng::Vec2 b, Rgba c, float thickness);
    void triangle(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, Rgba col);
    void image(Box b, Texture t, Box uv = {0, 0, 1, 1}, Rgba tint = kWhite);
    // One line of text, its top-left at `topLeft`, `size` pixels high. At a baked size the
    // glyphs land on whole pixels.
    void text(std::string_view s, eng::Vec2 topLeft, float size, Rgba c);

    // Clips everything drawn until the matching pop to `b` (within any outer clip).
    void pushClip(Box b);
    void popClip();

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<Batch>& batches() const { return batches_; }

private:
    void quad(Box p, Box uv, Rgba c, Texture t);
    // A closed convex outline filled, or stroked `thickness` wide.
    void fillConvex(const std::vector<eng::Vec2>& pts, Rgba c);
    void stroke(const std::vector<eng::Vec2>& pts, bool closed, Rgba c, float thickness);
    // The batch new geometry inside `bounds` goes into, or null when the clip hides it all.
    Batch* batchFor(Texture t, const Box& bounds);
    void roundedPath(Box b, float rounding, std::vector<eng::Vec2>& out) const;
    void circlePath(eng::Vec2 centre, float radius, int segments, std::vector<eng::Vec2>& out) const;

    const Font* font_ = nullptr;
    Texture atlas_, solid_;
    float solidU_ = 0, solidV_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<Batch> batches_;
    std::vector<Box> clips_;
    std::vector<eng::Vec2> path_, normals_;  // scratch
};

}  // namespace gfx
