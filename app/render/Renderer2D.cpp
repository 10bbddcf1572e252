/*
 * Uploads a draw list's vertices and indices whole, then walks its batches, touching texture,
 * alpha mode and scissor only where they differ from the batch before. init has to succeed before
 * draw does anything, since both draw and shutdown take a zero program_ as "not set up". Textures
 * made by createTexture are kept by name in textures_ until destroyTexture or shutdown deletes
 * them, so the context must still be current when an initialised renderer is destroyed.
 */
#include "app/render/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/render/Gl.h"

namespace gfx {

namespace {

// Takes pixels with y down to clip space with y up. For an 800x600 target uScale is (2/800,
// -2/600), so (0, 0) lands at (-1, 1), the top left, and (400, 300) at (0, 0), the centre.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScale;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos * uScale + vec2(-1.0, 1.0), 0.0, 1.0);
}
)";

// With uAlphaOnly at 1 the sample becomes white with the red channel as its alpha, so coverage
// only fades the vertex colour; at 0 the texel tints it directly.
const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uAlphaOnly;
out vec4 frag;
void main() {
    vec4 t = texture(uTex, vUv);
    frag = vColor * mix(t, vec4(1.0, 1.0, 1.0, t.r), uAlphaOnly);
}
)";

}  // namespace

Renderer2D::~Renderer2D() { shutdown(); }

bool Renderer2D::init(std::string& error) {
    program_ = buildProgram(kVertex, kFragment, error);
    if (!program_) return false;
    uScale_ = glGetUniformLocation(program_, "uScale");
    uTex_ = glGetUniformLocation(program_, "uTex");
    uAlphaOnly_ = glGetUniformLocation(program_, "uAlphaOnly");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array remembers this index buffer binding, so draw gets it back by binding vao_
    // alone. The GL_ARRAY_BUFFER binding is not part of that state, which is why draw binds vbo_
    // itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales each colour byte from 0..255 to 0..1, in memory order: red first, alpha last.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    white_ = createTexture(1, 1, whitePixel, false);
    return true;
}

// Clearing program_ makes a second call, or the destructor after an explicit call, do nothing.
// white_ needs no delete of its own because createTexture put it in textures_ too.
void Renderer2D::shutdown() {
    if (!program_) return;
    for (uint32_t t : textures_) glDeleteTextures(1, &t);
    textures_.clear();
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    program_ = vao_ = vbo_ = ibo_ = 0;
    white_ = {};
}

Texture Renderer2D::createTexture(int width, int height, const uint8_t* pixels, bool alphaOnly) {
    if (width <= 0 || height <= 0 || !pixels) return {};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed. At GL's default alignment of 4, a one-channel image 5 pixels wide
    // would be read as 8 bytes a row, skewing it and running past its end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (alphaOnly) glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(t);
    return {t, alphaOnly};
}

// A name not in textures_, such as one already destroyed, is ignored.
void Renderer2D::destroyTexture(Texture t) {
    auto it = std::find(textures_.begin(), textures_.end(), t.name);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &t.name);
    textures_.erase(it);
}

void Renderer2D::draw(const DrawList& list, int width, int height) {
    drawCalls_ = 0;
    if (!program_ || list.indices().empty() || width <= 0 || height <= 0) return;
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour over what is there; the framebuffer's alpha stays opaque where it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program_);
    glUniform2f(uScale_, 2.f / static_cast<float>(width), -2.f / static_cast<float>(height));
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices().size() * sizeof(Vertex)),
                 list.vertices().data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices().size() * sizeof(uint32_t)),
                 list.indices().data(), GL_STREAM_DRAW);
    // Neither start value matches a real state, so the first batch drawn sets both the texture and
    // the uniform.
    uint32_t boundTexture = ~0u;
    int alphaOnly = -1;
    bool scissor = false;
    for (const Batch& b : list.batches()) {
        if (!b.indexCount) continue;
        // A batch without a texture samples the white one, which is RGBA, so its alphaOnly flag is
        // disregarded below.
        const uint32_t name = b.texture.name ? b.texture.name : white_.name;
        if (name != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, name);
            boundTexture = name;
        }
        const int wantAlpha = b.texture.name && b.texture.alphaOnly ? 1 : 0;
        if (wantAlpha != alphaOnly) {
            glUniform1f(uAlphaOnly_, static_cast<float>(wantAlpha));
            alphaOnly = wantAlpha;
        }
        if (b.scissored) {
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            // GL counts rows from the bottom.
            const int x0 = std::clamp(static_cast<int>(std::floor(b.scissor.x0)), 0, width);
            const int x1 = std::clamp(static_cast<int>(std::ceil(b.scissor.x1)), x0, width);
            const int y0 = std::clamp(static_cast<int>(std::floor(b.scissor.y0)), 0, height);
            const int y1 = std::clamp(static_cast<int>(std::ceil(b.scissor.y1)), y0, height);
            // Rounding outwards keeps partly covered pixels, and clamping y1 to at least y0 avoids
            // a negative size, which GL rejects. In a 600-row target, y 10.5 to 50.2 becomes rows
            // 10 to 51, so the scissor starts at 600 - 51 = 549 and is 41 high.
            glScissor(x0, height - y1, x1 - x0, y1 - y0);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // With an index buffer bound, the last argument is a byte offset into it, not a pointer:
        // firstIndex 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
        ++drawCalls_;
    }
    // A scissor left on would also cut the caller's next glClear.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

}  // namespace gfx
