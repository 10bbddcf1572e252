/*
 * Draws the visible contents of a world with instanced OpenGL, from the main camera or from a
 * given pose. render() clears the target, finds what hides the followed animal, then has collect()
 * turn components into instances grouped in batches, and draw() sorts those batches, uploads them
 * as one buffer and issues the calls. The batches are an ordered map whose key leads with pass and
 * program, so walking it gives the drawing order. Batch keys hold pointers to GPU meshes kept in
 * the caches, so a mesh must lose its batches before it is freed. init() has to succeed before the
 * first render(), and both need a current GL context.
 */
#include "app/desktop/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <typeindex>
#include <unordered_map>

#include "app/desktop/Occluders.h"
#include "app/desktop/ShapeMeshes.h"
#include "app/desktop/ShapePose.h"
#include "app/render/Gl.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/components/Rendering.h"
#include "engine/ui/UI.h"

namespace desk {

namespace {

// 3 + 3 + 4 floats. upload() writes vertices in this order and points attributes 0, 1 and 2 at
// float offsets 0, 3 and 6, so the number, the writing and the offsets change together.
constexpr int kFloatsPerVertex = 10;  // position, normal, colour
// A cached mesh is freed once more than this many frames have passed since it was last stamped,
// that is on the 121st frame without use.
constexpr int kForgetAfterFrames = 120;
constexpr float kOpaque = 0.99f;  // alpha from which a part is drawn without blending
const eng::Color kGroundDefault{0.36f, 0.55f, 0.25f, 1};
const eng::Color kMeshDefault{0.75f, 0.75f, 0.75f, 1};

// Shader bodies; the GL layer puts the version line of the context in front, and each of
// the four programs its defines. Faces whose corners share one normal and colour (boxes,
// flat meshes) are lit once per face (PER_FACE): the colour lighting every pixel would give,
// with nothing left to interpolate; the others are lit per pixel. Fog starts halfway to uFogFar; parts
// wholly nearer than that are drawn without it (no FOG), which is the same colour.
const char* kLighting = R"(
uniform vec3 uSunDir;
uniform vec3 uSky;
uniform vec3 uCamPos;
uniform float uLit;
// Lit on the side that faces the camera (`toEye`): both sides of two-sided parts, and
// mirrored parts whose normals come out reversed.
vec3 shade(vec3 normal, vec3 toEye, vec3 base) {
    vec3 n = normalize(normal);
    if (dot(n, toEye) < 0.0) n = -n;
    float diff = max(dot(n, uSunDir), 0.0);
    float hemi = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.22, 0.20, 0.18), uSky * 0.55 + 0.12, hemi);
    vec3 c = base * (ambient + vec3(1.0, 0.96, 0.88) * diff * 0.8);
    return mix(base, c, uLit);
}
)";

// Locations 0 to 2 advance per vertex, 3 to 7 per instance. Under PER_FACE the colour is a flat
// output, taken from one corner of the triangle, so lighting happens here instead of in the
// fragment stage. Cofactor example: a scale of (2, 1, 1) turns the normal (1, 1, 0) into (1, 2,
// 0), the same direction as the inverse transpose's (0.5, 1, 0), with no division that a zero
// scale could upset.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
#ifdef PER_FACE
flat out vec4 vColor;
#else
out vec3 vNormal;
out vec4 vColor;
#endif
#if defined(FOG) || !defined(PER_FACE)
out vec3 vWorld;
#endif
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
#if defined(FOG) || !defined(PER_FACE)
    vWorld = w.xyz;
#endif
    // The cofactors of the model matrix turn normals as its inverse transpose does, up to
    // a scale that is normalised away (and a sign the lighting settles).
    vec3 n = mat3(cross(iM1.xyz, iM2.xyz), cross(iM2.xyz, iM0.xyz), cross(iM0.xyz, iM1.xyz)) * aNormal;
    vec4 base = aColor * iColor;
#ifdef PER_FACE
    vColor = vec4(shade(n, uCamPos - w.xyz, base.rgb), base.a);
#else
    vNormal = n;
    vColor = base;
#endif
    gl_Position = uViewProj * w;
}
)";

// Fog grows with the square of the way from half of uFogFar to uFogFar. With uFogFar at 600, a
// point 300 away has none, one at 450 gets 0.5 squared, a quarter of the sky colour, and from 600
// on the sky replaces the part.
const char* kFragment = R"(
#ifdef PER_FACE
flat in vec4 vColor;
#else
in vec3 vNormal;
in vec4 vColor;
#endif
#if defined(FOG) || !defined(PER_FACE)
in vec3 vWorld;
#endif
uniform float uFogFar;
out vec4 frag;
void main() {
#ifdef PER_FACE
    vec3 c = vColor.rgb;
#else
    vec3 c = shade(vNormal, uCamPos - vWorld, vColor.rgb);
#endif
#ifdef FOG
    float fog = clamp((length(uCamPos - vWorld) - uFogFar * 0.5) / (uFogFar * 0.5), 0.0, 1.0);
    c = mix(c, uSky, fog * fog);
#endif
    frag = vec4(c, vColor.a);
}
)";

// Passing an earlier result as `h` continues that hash over more data, which is how several fields
// are folded into one number. The caches compare these values to tell whether a mesh has to be
// uploaded again.
uint64_t fnv(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
    return h;
}

eng::Color mul(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Starts at the object itself, so one that carries the Canvas counts as well as its descendants.
// collect() leaves such shapes out of the 3D scene.
bool underCanvas(const eng::GameObject& o) {
    for (const eng::Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<eng::Canvas>()) return true;
    return false;
}

// One instance as the vertex shader reads it: the model matrix's columns and a colour.
// `order` sorts a batch (nearest first, or farthest first when blended); GL skips it.
struct Instance {
    // Column-major, copied straight from Mat4. The colour must follow directly, because draw()
    // reads matrix and colour as five consecutive vec4 attributes.
    float m[16];
    eng::Color c;
    float order;
};
// 16 floats of matrix, 4 of colour and 1 of order, without padding. draw() uses this size as the
// stride and computes the attribute offsets by hand.
static_assert(sizeof(Instance) == 21 * sizeof(float));

// Closed surfaces show their outer faces; one-sided ones (ground, shadows) the faces their
// winding turns up; two-sided ones both.
enum class Sides : uint8_t { Closed, OneSided, TwoSided };
// In drawing order.
enum class Pass : uint8_t { Opaque, Shadow, Blended };
// Where the lighting is worked out; in a pass, round shapes go first, so the flat ground
// drawn after them skips the pixels they cover.
enum class Lighting : uint8_t { PerPixel, PerFace };
// A program: its lighting, and whether any of its instances reach into the fog.
constexpr int program(Lighting l, bool fog) { return static_cast<int>(l) | (fog ? 2 : 0); }
// One for each value of program(): per-pixel is 0, per-face 1, and fog adds 2, so per-face in fog
// is 3. init() tests the same two bits to choose the defines, so the Lighting values cannot be
// reordered alone.
constexpr int kPrograms = 4;

// Radius from which a part is scenery behind everything else (ground, boundary walls):
// drawn after the other opaque parts of its batch, smaller before larger, so grass patches
// go down before the ground they lie on.
constexpr float kBackdropRadius = 50;
// Added to the radius, so a patch of radius 60 sorts at 1000060, ahead of ground of radius 300 at
// 1000300. Near this size a float steps by 1/16, which is still fine enough to tell such radii
// apart.
constexpr float kBackdropOrder = 1e6f;  // beyond the distance of anything else

// Columns 0 to 2 are the model's axes after rotation and scale, so their lengths are the scale
// along each axis.
eng::Vec3 column(const eng::Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }

// Negative when the matrix mirrors: a scale of (-1, 1, 1) gives -1, while two negative axes cancel
// out. push() uses the sign to pick the winding.
float determinant3(const eng::Mat4& m) {
    return eng::Vec3::dot(column(m, 0), eng::Vec3::cross(column(m, 1), column(m, 2)));
}

// The view volume as six planes (x, y, z, w with the inside where x·p + w >= 0).
struct ViewPlanes {
    float p[6][4];

    // A point is in view when each clip coordinate lies between -w and w, so each plane is the
    // matrix's fourth row plus or minus the row of one axis. For i = 0 that is row 3 + row 0,
    // which is x >= -w; for i = 1 it is row 3 - row 0, x <= w.
    explicit ViewPlanes(const eng::Mat4& vp) {
        auto row = [&](int r, int k) { return vp.m[k * 4 + r]; };
        for (int i = 0; i < 6; ++i) {
            const int axis = i / 2;
            const float sign = (i % 2) ? -1.f : 1.f;
            for (int k = 0; k < 4; ++k) p[i][k] = row(3, k) + sign * row(axis, k);
            // Dividing by the normal's length turns the plane value into a distance in world
            // units, which outside() compares with a radius. A plane without a direction is left
            // as it is rather than divided by zero.
            const float len = std::sqrt(p[i][0] * p[i][0] + p[i][1] * p[i][1] + p[i][2] * p[i][2]);
            if (len > 0)
                for (float& v : p[i]) v /= len;
        }
    }
    // Errs towards drawing: a sphere beyond a corner of the view may be behind no single plane and
    // still count as inside. That costs a draw call but does not make a visible part vanish.
    bool outside(eng::Vec3 c, float radius) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -radius) return true;
        return false;
    }
};

}  // namespace

// A mesh on the GPU with what is needed to cull, light and refresh it. A zero `vao` means nothing
// is uploaded yet; upload(), release() and the lazy getters test for it.
struct WorldRenderer::GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // `hash` tells whether the content changed at all; `trianglesHash` covers the indices alone,
    // so meshFor() can skip the closed-surface test when only vertices moved.
    uint64_t hash = 0, trianglesHash = 0;
    // Value of Gpu::frame when the mesh was last wanted, which the sweep at the end of render()
    // reads.
    int64_t lastUsed = 0;
    Sides sides = Sides::Closed;
    Lighting lighting = Lighting::PerPixel;
    eng::Vec3 centre{}, half{};  // bounds in the mesh's own space
};

// What collect() needs to know about the viewpoint, worked out once per frame by render().
struct WorldRenderer::Frame {
    eng::Vec3 eye;
    ViewPlanes view;
    float pixelsAtOne = 1;  // pixels a unit spans one unit in front of the eye
    float nearClip = 0.3f;
    // Has to stay at half of the uFogFar given to the shaders, since parts nearer than this get a
    // program without fog.
    float fogStart = 300;  // distance from which the fog tints
};

// GL objects and per-frame lists. Batches and runs refer to meshes by address, which holds because
// map and unordered_map do not move their elements when others are inserted.
struct WorldRenderer::Gpu {
    struct Program {
        GLuint id = 0;
        // GL gives -1 for a uniform the linked program does not use, such as uFogFar where FOG is
        // not defined, and ignores a glUniform call on -1, so render() can set the same ones on
        // every program.
        GLint uViewProj = -1, uSunDir = -1, uSky = -1, uCamPos = -1, uFogFar = -1, uLit = -1;
    };
    Program programs[kPrograms];
    GLuint instances = 0;
    GpuMesh box, spheres[kLevels], cylinders[kLevels], discs[kLevels];
    std::map<int, GpuMesh> capsules;                  // by proportion and level
    std::unordered_map<const void*, GpuMesh> cached;  // meshes and height fields by owner
    // Pass, program, mesh, mirrored (a model matrix that turns the winding over).
    using Key = std::tuple<Pass, int, GpuMesh*, bool>;
    // Lists are emptied between frames but their keys stay, which keeps the vectors' memory for
    // the next frame. Keys with an empty list are therefore normal.
    std::map<Key, std::vector<Instance>> batches;
    std::vector<Instance> all;  // the frame's instances, batch after batch, uploaded at once
    // One instanced draw: the slice of `all` from `first` on, `count` instances long.
    struct Run {
        Pass pass;
        int program;
        GpuMesh* mesh;
        bool mirrored;
        size_t first, count;
    };
    std::vector<Run> runs;  // the frame's draws, in order
    int64_t frame = 0;

    // The first call creates the GL objects and fixes the vertex layout; later calls only replace
    // the contents, so a mesh that changes keeps its names. Bounds and the choice of lighting are
    // worked out again from the new data.
    void upload(GpuMesh& m, const MeshData& g, Sides sides) {
        if (!m.vao) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            const GLsizei stride = kFloatsPerVertex * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
            // The instance columns are pointed into the frame's instance buffer per draw.
            for (int c = 0; c < 5; ++c) {
                glEnableVertexAttribArray(3 + c);
                // Divisor 1 moves these attributes on once per instance rather than once per
                // vertex.
                glVertexAttribDivisor(3 + c, 1);
            }
            // The index buffer binding is stored in the vertex array, so binding the array on a
            // later upload brings it back for the index upload below. The GL_ARRAY_BUFFER binding
            // is not stored there and is made again for each upload.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        } else {
            glBindVertexArray(m.vao);
        }
        std::vector<float> data;
        data.reserve(g.v.size() * kFloatsPerVertex);
        // Inverted limits, so the first vertex replaces both. A mesh without vertices would keep
        // them, which is why the bounds below fall back to zero.
        eng::Vec3 lo{1e30f, 1e30f, 1e30f}, hi = lo * -1.f;
        for (const MeshVertex& v : g.v) {
            data.insert(data.end(), {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.c.r, v.c.g, v.c.b, v.c.a});
            lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
            hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
        }
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.i.size() * sizeof(uint32_t)), g.i.data(),
                     GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(g.i.size());
        m.sides = sides;
        // One triangle whose corners differ in normal or colour puts the whole mesh on per-pixel
        // lighting, because a flat colour would show just one corner's value. The comparison is
        // exact and stops at the first such triangle.
        bool faceted = true;
        for (size_t k = 0; faceted && k + 2 < g.i.size(); k += 3) {
            const MeshVertex &a = g.v[g.i[k]], &b = g.v[g.i[k + 1]], &c = g.v[g.i[k + 2]];
            faceted = a.n == b.n && a.n == c.n && a.c == b.c && a.c == c.c;
        }
        m.lighting = faceted ? Lighting::PerFace : Lighting::PerPixel;
        m.centre = g.v.empty() ? eng::Vec3{} : (lo + hi) * 0.5f;
        m.half = g.v.empty() ? eng::Vec3{} : (hi - lo) * 0.5f;
        // With no vertex array bound, a later index buffer binding cannot alter this mesh.
        glBindVertexArray(0);
    }

    // Resetting to an empty GpuMesh makes a second release a no-op and lets the slot be uploaded
    // anew.
    static void release(GpuMesh& m) {
        if (!m.vao) return;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        m = {};
    }
};

// Makes no GL calls, so the renderer can be built before a context exists.
WorldRenderer::WorldRenderer() : gpu_(std::make_unique<Gpu>()) {}

WorldRenderer::~WorldRenderer() {
    // The first program is the first thing init() creates, so without it there is nothing to
    // delete. After an init() that stopped halfway, the remaining names are zero, which the GL
    // delete calls ignore.
    if (!gpu_->programs[0].id) return;
    Gpu& g = *gpu_;
    Gpu::release(g.box);
    for (int l = 0; l < kLevels; ++l)
        for (GpuMesh* m : {&g.spheres[l], &g.cylinders[l], &g.discs[l]}) Gpu::release(*m);
    for (auto& [k, m] : g.capsules) Gpu::release(m);
    for (auto& [k, m] : g.cached) Gpu::release(m);
    glDeleteBuffers(1, &g.instances);
    for (Gpu::Program& p : g.programs) glDeleteProgram(p.id);
}

// Stops at the first program that cannot be built and returns false; those built before it stay
// until the destructor.
bool WorldRenderer::init(std::string& error) {
    Gpu& g = *gpu_;
    for (int k = 0; k < kPrograms; ++k) {
        // The lighting code goes into both stages, since shade() is called from the vertex shader
        // under PER_FACE and from the fragment shader otherwise.
        const std::string head =
            std::string(k & 1 ? "#define PER_FACE\n" : "") + (k & 2 ? "#define FOG\n" : "") + kLighting;
        GLuint p = gfx::buildProgram((head + kVertex).c_str(), (head + kFragment).c_str(), error);
        if (!p) return false;
        Gpu::Program& pr = g.programs[k];
        pr.id = p;
        pr.uViewProj = glGetUniformLocation(p, "uViewProj");
        pr.uSunDir = glGetUniformLocation(p, "uSunDir");
        pr.uSky = glGetUniformLocation(p, "uSky");
        pr.uCamPos = glGetUniformLocation(p, "uCamPos");
        pr.uFogFar = glGetUniformLocation(p, "uFogFar");
        pr.uLit = glGetUniformLocation(p, "uLit");
    }
    glGenBuffers(1, &g.instances);
    g.upload(g.box, boxMesh(), Sides::Closed);
    return true;
}

// Built on first use for each level. A sphere is a capsule whose first argument, the straight
// part, is 0.
WorldRenderer::GpuMesh& WorldRenderer::sphere(int level) {
    GpuMesh& m = gpu_->spheres[level];
    if (!m.vao) gpu_->upload(m, capsuleMesh(0, kSphereSegments[level], kSphereRings[level]), Sides::Closed);
    return m;
}

// `ratioKey` is height over width in quarters: 10 means 2.5 and passes 1.5 to the mesh builder, 4
// means a plain sphere. Multiplying by kLevels leaves room for the level, so each pair gets its
// own entry.
WorldRenderer::GpuMesh& WorldRenderer::capsule(int ratioKey, int level) {
    auto [it, fresh] = gpu_->capsules.try_emplace(ratioKey * kLevels + level);
    if (fresh)
        gpu_->upload(it->second,
                     capsuleMesh(static_cast<float>(ratioKey) / 4.f - 1.f, kSphereSegments[level], kSphereRings[level]),
                     Sides::Closed);
    return it->second;
}

WorldRenderer::GpuMesh& WorldRenderer::cylinder(int level) {
    GpuMesh& m = gpu_->cylinders[level];
    if (!m.vao) gpu_->upload(m, cylinderMesh(kCircleSegments[level]), Sides::Closed);
    return m;
}

WorldRenderer::GpuMesh& WorldRenderer::disc(int level) {
    GpuMesh& m = gpu_->discs[level];
    if (!m.vao) gpu_->upload(m, discMesh(kCircleSegments[level]), Sides::OneSided);
    return m;
}

// Returns null if there is nothing to draw; otherwise the entry for this mesh's address, uploaded
// again when its vertices or triangles hash differently.
WorldRenderer::GpuMesh* WorldRenderer::meshFor(const eng::Mesh& m) {
    if (m.vertices.empty() || m.triangles.size() < 3) return nullptr;
    const uint64_t tris = fnv(m.triangles.data(), m.triangles.size() * sizeof(int));
    const uint64_t h = fnv(m.vertices.data(), m.vertices.size() * sizeof(eng::Vec3), tris);
    GpuMesh& gm = gpu_->cached[&m];
    // Stamped before the early return, so an unchanged mesh that is still in use is not swept
    // away.
    gm.lastUsed = gpu_->frame;
    if (gm.vao && gm.hash == h) return &gm;
    MeshData g;
    std::vector<eng::Vec3> normals = m.normals;
    // Normals that do not match the vertices in number are recomputed on a copy, because the
    // source mesh is const here.
    if (normals.size() != m.vertices.size()) {
        eng::Mesh copy = m;
        copy.recalculateNormals();
        normals = copy.normals;
    }
    g.v.reserve(m.vertices.size());
    for (size_t k = 0; k < m.vertices.size(); ++k) g.v.push_back({m.vertices[k], normals[k]});
    const int n = static_cast<int>(m.vertices.size());
    for (size_t k = 0; k + 2 < m.triangles.size(); k += 3) {
        int a = m.triangles[k], b = m.triangles[k + 1], c = m.triangles[k + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // bad data draws nothing
        g.tri(a, b, c);
    }
    // Whether the surface is closed follows its triangles: vertices that only move (waves)
    // keep the answer.
    Sides sides = gm.sides;
    if (!gm.vao || gm.trianglesHash != tris) sides = isClosed(m.vertices, g.i) ? Sides::Closed : Sides::TwoSided;
    gpu_->upload(gm, g, sides);
    gm.hash = h;
    gm.trianglesHash = tris;
    return &gm;
}

// Returns null for a grid smaller than 2 by 2, too few heights, or a cell size that is not
// positive; writing the test as !(cell > 0) rejects NaN too. The cast comes before cols * rows so
// that the product is not computed in int.
WorldRenderer::GpuMesh* WorldRenderer::fieldFor(const void* key, int cols, int rows, float cell,
                                                const std::vector<float>& heights, eng::Color tint) {
    if (cols < 2 || rows < 2 || !(cell > 0) || heights.size() < static_cast<size_t>(cols) * rows) return nullptr;
    uint64_t h = fnv(heights.data(), heights.size() * sizeof(float));
    // Weighting cols keeps grids of equal count apart: 3 by 5 adds 398, 5 by 3 adds 658. The tint
    // is part of the hash because it is built into the vertices.
    h = fnv(&tint, sizeof tint, fnv(&cell, sizeof cell, h + cols * 131 + rows));
    GpuMesh& gm = gpu_->cached[key];
    gm.lastUsed = gpu_->frame;
    if (gm.vao && gm.hash == h) return &gm;
    gpu_->upload(gm, heightFieldMesh(cols, rows, cell, heights, tint), Sides::OneSided);
    gm.hash = h;
    return &gm;
}

// Fills the batches in four rounds: height fields, primitive shapes, meshes, then blob shadows.
// Each round culls against the view, and push() files what remains. Reads `faded_`, so render()
// must have updated it first.
void WorldRenderer::collect(const eng::World& w, const Frame& f) {
    Gpu& g = *gpu_;
    for (auto& [k, list] : g.batches) list.clear();

    // Where an instance's mesh lies once placed: the centre of its bounds and a radius
    // that holds them under any rotation and scale of `model`.
    struct Bound {
        eng::Vec3 centre;
        float radius;
    };
    // Adds up the half extents, each scaled by its axis, which is at least the distance to the
    // farthest corner. A unit cube scaled by 2 gets radius 3, where its corners lie about 1.73
    // away.
    auto bound = [](const eng::Mat4& model, eng::Vec3 centre, eng::Vec3 half) {
        return Bound{model.transformPoint(centre), std::fabs(half.x) * column(model, 0).magnitude() +
                                                       std::fabs(half.y) * column(model, 1).magnitude() +
                                                       std::fabs(half.z) * column(model, 2).magnitude()};
    };
    // Files one instance under pass, program, mesh and winding. The cheap sphere test for fog runs
    // first, so the corner test is needed just for parts whose sphere reaches past the fog's
    // start.
    auto push = [&](Pass pass, GpuMesh* m, const eng::Mat4& model, eng::Color c, const Bound& b) {
        Instance in;
        std::copy_n(model.m, 16, in.m);
        in.c = c;
        const float d = eng::Vec3::distance(b.centre, f.eye);
        in.order = b.radius > kBackdropRadius ? kBackdropOrder + b.radius : std::min(d, kBackdropOrder);
        // Wholly nearer than where the fog starts, every pixel's fog is exactly 0. A metre
        // and a hundredth to spare hold the rounding of positions across a face.
        const bool fog =
            d + b.radius > f.fogStart && farthestCorner(model, m->centre, m->half, f.eye) * 1.01f + 1.f > f.fogStart;
        g.batches[{pass, program(m->lighting, fog), m, determinant3(model) < 0}].push_back(in);
    };
    // How many pixels a circle of `radius` at `b` spans, for levels of detail.
    auto pixels = [&](const Bound& b, float radius) {
        // Measured from the near side of the bound and held at the near plane, so an eye inside
        // the part gives a large finite size, hence no division by zero. With pixelsAtOne 935, a
        // radius of 1 whose bound starts 10 away spans about 93 pixels.
        float d = std::max(eng::Vec3::distance(b.centre, f.eye) - b.radius, f.nearClip);
        return radius * f.pixelsAtOne / d;
    };
    // Multiplies the two reasons to fade: hiding the animal, and the optional callback, whose
    // answer is held between 0 and 1.
    auto fadeOf = [&](const eng::GameObject& o) {
        const float occluder = faded_.count(&o) ? kOccluderAlpha : 1.f;
        return fade_ ? occluder * std::clamp(fade_(o, f.eye), 0.f, 1.f) : occluder;
    };

    // Height fields first: an object that is one is drawn as its field.
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::HeightFieldCollider)))) {
        auto* hf = static_cast<eng::HeightFieldCollider*>(c);
        if (!hf->gameObject().activeInHierarchy()) continue;
        eng::Color tint = kGroundDefault;
        if (auto* ps = hf->getComponent<eng::PrimitiveShape>(); ps && !ps->parts.empty()) tint = ps->parts[0].color;
        tint.a = 1;
        // The bounds used for culling come from the uploaded mesh, so a field is brought up to
        // date even when it turns out to be out of view.
        GpuMesh* m = fieldFor(hf, hf->cols, hf->rows, hf->cellSize, hf->heights, tint);
        if (!m) continue;
        ++stats_.heightFields;
        // Only the position counts: a field is drawn without its object's rotation or scale.
        const eng::Mat4 model = eng::Mat4::translation(hf->transform().position());
        const Bound b = bound(model, m->centre, m->half);
        const float alpha = fadeOf(hf->gameObject());
        if (alpha <= 0 || f.view.outside(b.centre, b.radius)) {
            ++stats_.outsideView;
            continue;
        }
        // White, because the tint is already in the vertices; the instance adds nothing but the
        // fade.
        push(alpha < kOpaque ? Pass::Blended : Pass::Opaque, m, model, {1, 1, 1, alpha}, b);
    }

    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::PrimitiveShape)))) {
        auto* ps = static_cast<eng::PrimitiveShape*>(c);
        const eng::GameObject& o = ps->gameObject();
        if (!ps->isActiveAndEnabled() || ps->parts.empty() || o.getComponent<eng::HeightFieldCollider>() ||
            underCanvas(o))
            continue;
        stats_.shapeParts += static_cast<int>(ps->parts.size());
        const float alpha = fadeOf(o);
        if (alpha <= 0) {
            stats_.outsideView += static_cast<int>(ps->parts.size());
            continue;
        }
        const eng::Transform& t = o.transform();
        eng::Mat4 model = eng::Mat4::trs(t.position(), t.rotation().normalized(), t.lossyScale());
        eng::Color tint = eng::Color::white();
        if (auto* r = o.getComponent<eng::Renderer>();
            r && r->enabled() && !r->sharedMaterials.empty() && r->sharedMaterials[0])
            tint = r->sharedMaterials[0]->color();
        tint.a *= alpha;
        // Vertical extent of the parts at rest, from their offsets and sizes without rotation, as
        // makePose() takes it.
        float minY = 1e9f, maxY = -1e9f;
        for (const eng::ShapePart& p : ps->parts) {
            minY = std::min(minY, p.offset.y - 0.5f * p.size.y);
            maxY = std::max(maxY, p.offset.y + 0.5f * p.size.y);
        }
        Pose pose = makePose(playingAction(o), minY, maxY);
        // Has to come before the loop, since placePart() reads the pose for each part.
        settleOnGround(pose, ps->parts);
        for (size_t k = 0; k < ps->parts.size(); ++k) {
            const eng::ShapePart& p = ps->parts[k];
            PlacedPart placed = placePart(pose, p, static_cast<int>(k));
            eng::Vec3 size = p.size;
            eng::Vec3 half{0.5f, 0.5f, 0.5f};
            int ratioKey = 0;
            if (p.kind == eng::ShapePart::Kind::Capsule) {
                // Capsules of similar proportions share a mesh: quarter steps from 1 to 8.
                float width = std::max({std::fabs(size.x), std::fabs(size.z), 0.001f});
                // A capsule flatter than it is wide is treated as a sphere of that width. The
                // 0.001 floor on the width prevents a division by zero.
                float ratio = std::max(std::fabs(size.y) / width, 1.f);
                ratioKey = static_cast<int>(std::lround(std::clamp(ratio, 1.f, 8.f) * 4));
                float built = static_cast<float>(ratioKey) / 4.f;
                // Stretches the shared mesh to the exact height. For a size of (1, 2.6, 1) the
                // ratio 2.6 rounds to key 10, built 2.5, so y is scaled by 1.04. Above a ratio of
                // 8 the stretch takes up the rest: height 20 uses the mesh for 8, scaled by 2.5.
                size.y = std::max(std::fabs(size.y), width) / built;
                half.y = 0.5f * built;
            }
            // The part's size becomes the scale, applied before its own rotation and offset and
            // then the object's transform.
            const eng::Mat4 pm = model * eng::Mat4::trs(placed.offset, placed.rotation.normalized(), size);
            const Bound b = bound(pm, {}, half);
            if (f.view.outside(b.centre, b.radius)) {
                ++stats_.outsideView;
                continue;
            }
            // The round shapes' outlines are circles about their y axis (spheres: about any).
            const float across = 0.5f * std::max(column(pm, 0).magnitude(), column(pm, 2).magnitude());
            GpuMesh* m = &g.box;
            switch (p.kind) {
                case eng::ShapePart::Kind::Box: break;
                case eng::ShapePart::Kind::Sphere:
                    m = &sphere(
                        levelForRadius(pixels(b, std::max(across, 0.5f * column(pm, 1).magnitude())), kSphereSegments));
                    break;
                case eng::ShapePart::Kind::Cylinder:
                    m = &cylinder(levelForRadius(pixels(b, across), kCircleSegments));
                    break;
                case eng::ShapePart::Kind::Capsule:
                    m = &capsule(ratioKey, levelForRadius(pixels(b, across), kSphereSegments));
                    break;
            }
            const eng::Color col = mul(p.color, tint);
            push(col.a < kOpaque ? Pass::Blended : Pass::Opaque, m, pm, col, b);
        }
    }

    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::MeshFilter)))) {
        auto* mf = static_cast<eng::MeshFilter*>(c);
        const eng::GameObject& o = mf->gameObject();
        if (!o.activeInHierarchy() || !mf->sharedMesh) continue;
        auto* r = o.getComponent<eng::Renderer>();
        if (r && !r->enabled()) continue;
        eng::Color col = kMeshDefault;
        if (r && !r->sharedMaterials.empty() && r->sharedMaterials[0]) col = r->sharedMaterials[0]->color();
        col.a *= fadeOf(o);
        const eng::Transform& t = o.transform();
        const eng::Mat4 model = eng::Mat4::trs(t.position(), t.rotation().normalized(), t.lossyScale());
        // Bounds of the mesh as last drawn (with room for vertices that moved since), so a
        // mesh out of view is not brought up to date.
        if (auto it = g.cached.find(mf->sharedMesh.get()); it != g.cached.end() && it->second.vao) {
            // A mesh not uploaded before has no bounds yet, so it skips this test and goes on to
            // meshFor().
            const Bound b = bound(model, it->second.centre, it->second.half);
            if (col.a <= 0 || f.view.outside(b.centre, b.radius * 1.25f + 0.5f)) {
                // Counts as used although it is not drawn; otherwise looking away for a while
                // would free the mesh and force a new upload.
                it->second.lastUsed = g.frame;
                ++stats_.meshes;
                ++stats_.outsideView;
                continue;
            }
        }
        mf->sharedMesh->settle();
        GpuMesh* m = meshFor(*mf->sharedMesh);
        if (!m) continue;
        ++stats_.meshes;
        push(col.a < kOpaque ? Pass::Blended : Pass::Opaque, m, model, col, bound(model, m->centre, m->half));
    }

    // Blob shadows under everything that walks.
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::CharacterController)))) {
        auto* cc = static_cast<eng::CharacterController*>(c);
        if (!cc->isActiveAndEnabled()) continue;
        ++stats_.shadows;
        eng::Vec3 p = cc->transform().position();
        eng::Vec3 s = cc->transform().lossyScale();
        // Centre height minus half the height, scaled, plus a small lift off the ground. With the
        // object at 0, centre 1 and height 2 the disc lies at 0.03. It gets no rotation, so it
        // stays level however the character leans.
        float feet = p.y + cc->center.y * s.y - 0.5f * cc->height * s.y + 0.03f;
        // Diameter of the disc, 1.6 times as wide as the character: radius 0.5 gives 1.6 across.
        float d = 3.2f * cc->radius * std::max(s.x, s.z);
        const eng::Mat4 model = eng::Mat4::trs({p.x, feet, p.z}, eng::Quat::identity(), {d, 1, d});
        // Written out by hand since a flat disc's own radius is tighter than the sum bound() would
        // give.
        const Bound b{{p.x, feet, p.z}, 0.5f * std::fabs(d)};
        if (f.view.outside(b.centre, b.radius)) {
            ++stats_.outsideView;
            continue;
        }
        push(Pass::Shadow, &disc(levelForRadius(pixels(b, b.radius), kCircleSegments)), model, {0, 0, 0, 0.45f}, b);
    }
}

// Turns the batches into runs and draws them. render() must have set the shared uniforms and the
// depth test; the state changed here is put back at the end.
void WorldRenderer::draw() {
    Gpu& g = *gpu_;
    // Nearest first where depth hides what is behind; farthest first where colours blend.
    std::vector<Gpu::Run>& runs = g.runs;
    runs.clear();
    g.all.clear();
    for (auto& [key, list] : g.batches) {
        const auto [pass, shader, mesh, mirrored] = key;
        // Skips keys left over from earlier frames and meshes without indices.
        if (list.empty() || !mesh->count) continue;
        const bool farFirst = pass != Pass::Opaque;
        std::sort(list.begin(), list.end(), [farFirst](const Instance& a, const Instance& b) {
            return farFirst ? a.order > b.order : a.order < b.order;
        });
        runs.push_back({pass, shader, mesh, mirrored, g.all.size(), list.size()});
        g.all.insert(g.all.end(), list.begin(), list.end());
    }
    // Leaves before any GL state is touched, so there is nothing to restore.
    if (runs.empty()) return;

    glBindBuffer(GL_ARRAY_BUFFER, g.instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.all.size() * sizeof(Instance)), g.all.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Empty, like the -1 below, so the first run sets up program and pass in full.
    std::optional<Pass> state;
    int current = -1;
    for (const Gpu::Run& r : runs) {
        // uLit is stored in the program, and one program may serve several passes, so a new pass
        // sets it again even when the program stays.
        if (current != r.program || state != r.pass) {
            current = r.program;
            const Gpu::Program& pr = g.programs[r.program];
            glUseProgram(pr.id);
            // At 0 shade() returns the base colour, which keeps shadows black whatever the sun
            // does.
            glUniform1f(pr.uLit, r.pass == Pass::Shadow ? 0.f : 1.f);
        }
        if (state != r.pass) {
            state = r.pass;
            const bool blend = r.pass != Pass::Opaque;
            if (blend) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                glDisable(GL_BLEND);
            }
            // Blended parts are still tested against depth but do not write it, so they cannot
            // hide what is blended after them.
            glDepthMask(blend ? GL_FALSE : GL_TRUE);
            if (r.pass == Pass::Shadow) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                // Pulls shadows slightly towards the eye in depth, so they win over the ground
                // they lie on.
                glPolygonOffset(-1, -1);
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
        }
        glBindVertexArray(r.mesh->vao);
        // Points the five columns at this run's slice: a run starting at instance 10 begins at
        // byte 840, with its colour at 904. The calls take the buffer bound to GL_ARRAY_BUFFER,
        // which is still the instance buffer, as binding a vertex array does not change it.
        for (int c = 0; c < 5; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(r.first * sizeof(Instance) + c * 4 * sizeof(float)));
        const auto n = static_cast<GLsizei>(r.count);
        auto drawIt = [&] {
            glDrawElementsInstanced(GL_TRIANGLES, r.mesh->count, GL_UNSIGNED_INT, nullptr, n);
            ++stats_.drawCalls;
            stats_.triangles += int64_t(r.mesh->count / 3) * n;
        };
        // Both faces are wanted, so culling is off for this draw and winding does not matter; the
        // shader turns the normal towards the eye.
        if (r.mesh->sides == Sides::TwoSided) {
            glDisable(GL_CULL_FACE);
            drawIt();
            glEnable(GL_CULL_FACE);
            continue;
        }
        // Front faces wind clockwise here, the reverse of GL's default, and a mirroring matrix
        // turns them over.
        glFrontFace(r.mirrored ? GL_CCW : GL_CW);
        if (r.pass == Pass::Blended && r.mesh->sides == Sides::Closed) {
            // See-through closed shapes: their far side, then their near side over it.
            glCullFace(GL_FRONT);
            drawIt();
            glCullFace(GL_BACK);
        }
        drawIt();
    }
    // Returns culling, winding, offset, depth writes and blending to GL's defaults for whatever
    // draws next.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws one frame. A given `view` replaces just the camera's position and rotation; background,
// field of view and clip distances still come from the main camera, and without one the target is
// merely cleared.
void WorldRenderer::render(const eng::World& w, int width, int height, const ViewPose* view) {
    Gpu& g = *gpu_;
    // Advanced before collect() stamps the meshes, so those used in this frame have an age of 0 in
    // the sweep below.
    ++g.frame;
    stats_ = {};
    eng::Camera* cam = eng::Camera::main();
    eng::Color sky = cam ? cam->background : eng::Color{0.53f, 0.72f, 0.9f, 1};
    stats_.sky = sky;
    stats_.hasCamera = cam != nullptr;
    glViewport(0, 0, width, height);
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam || width <= 0 || height <= 0) return;

    eng::Vec3 eye = view ? view->eye : cam->transform().position();
    eng::Quat rot = (view ? view->rotation : cam->transform().rotation()).normalized();

    // What hides the animal from this eye is found before the shapes are gathered, which
    // then fade it.
    faded_.clear();
    eng::Vec3 target;
    const eng::GameObject* animal = nullptr;
    if (lineOfSightTarget(w, target, animal)) faded_ = findOccluders(w, eye, target, animal);
    stats_.faded = static_cast<int>(faded_.size());
    // Keeps the near plane in front of the eye and the far plane at least one unit behind it, so
    // the projection has depth to divide by.
    float nearClip = std::max(cam->nearClip, 0.01f), farClip = std::max(cam->farClip, nearClip + 1);
    eng::Mat4 vp = eng::Mat4::perspective(cam->fieldOfView, float(width) / float(height), nearClip, farClip) *
                   eng::Mat4::view(eye, rot);
    // Dividing by 360 rather than 180 converts to radians and halves at once. A 60 degree view
    // 1080 pixels high then gives 540 / tan(30°), about 935 pixels per unit. The clamp keeps the
    // tangent positive and finite.
    const float halfFov = std::clamp(cam->fieldOfView, 1.f, 179.f) * 3.14159265f / 360.f;
    const float fogFar = std::min(farClip, 600.f);
    const Frame f{eye, ViewPlanes(vp), 0.5f * static_cast<float>(height) / std::tan(halfFov), nearClip, fogFar / 2};
    collect(w, f);

    eng::Vec3 sun = eng::Vec3{0.35f, 0.85f, -0.4f}.normalized();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Uniform values belong to a program, so each one needs its own copy; draw() then has only
    // uLit left to set.
    for (const Gpu::Program& pr : g.programs) {
        glUseProgram(pr.id);
        glUniformMatrix4fv(pr.uViewProj, 1, GL_FALSE, vp.m);
        glUniform3f(pr.uSunDir, sun.x, sun.y, sun.z);
        glUniform3f(pr.uSky, sky.r, sky.g, sky.b);
        glUniform3f(pr.uCamPos, eye.x, eye.y, eye.z);
        glUniform1f(pr.uFogFar, fogFar);
    }
    draw();
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);

    // Meshes and fields nobody drew for a while are gone with their objects.
    for (auto it = g.cached.begin(); it != g.cached.end();) {
        // Runs after collect(), so meshes still wanted have been stamped. The batches keyed by
        // this mesh go first, since erasing the entry would leave their pointers dangling.
        if (g.frame - it->second.lastUsed > kForgetAfterFrames) {
            GpuMesh* gone = &it->second;
            std::erase_if(g.batches, [gone](const auto& kv) { return std::get<2>(kv.first) == gone; });
            Gpu::release(*gone);
            it = g.cached.erase(it);
        } else {
            ++it;
        }
    }
}

// Frees meshes and height fields but keeps the built-in shapes and capsules. Clearing the batches
// as well removes the keys that point into the emptied cache; the next render() uploads again what
// it needs. Needs the GL context, like render().
void WorldRenderer::dropCaches() {
    for (auto& [k, m] : gpu_->cached) Gpu::release(m);
    gpu_->cached.clear();
    gpu_->batches.clear();
}

}  // namespace desk
