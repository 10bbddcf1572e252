#pragma once
// Draws a DrawList into the bound framebuffer with one shader: a draw call per batch,
// blended over what is there, no depth. Owns the textures it creates (the font atlas
// among them) and a white one for solid shapes when there is no font.

#include <cstdint>
#include <string>
#include <vector>

#include "app/render/DrawList.h"

namespace gfx {

class Renderer2D {
public:
    Renderer2D() = default;
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    // Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context.
    bool init(std::string& error);
    void shutdown();

    // `pixels`: width x height RGBA bytes, or coverage bytes for an `alphaOnly` texture;
    // top row first. Filtered linearly, clamped at the edges.
    Texture createTexture(int width, int height, const uint8_t* pixels, bool alphaOnly);
    void destroyTexture(Texture t);
    Texture white() const { return white_; }

    // Into a framebuffer of width x height pixels (the list's coordinates).
    void draw(const DrawList& list, int width, int height);
    int drawCalls() const { return drawCalls_; }

private:
    uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    int uScale_ = -1, uTex_ = -1, uAlphaOnly_ = -1;
    Texture white_;
    std::vector<uint32_t> textures_;
    int drawCalls_ = 0;
};

}  // namespace gfx
