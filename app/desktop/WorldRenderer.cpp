#include "app/desktop/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeindex>

#include "app/desktop/Occluders.h"
#include "app/desktop/ShapePose.h"
#include "app/render/Gl.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/components/Rendering.h"
#include "engine/ui/UI.h"

namespace desk {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kFloatsPerVertex = 10;    // position, normal, colour
constexpr int kFloatsPerInstance = 20;  // model matrix, colour
constexpr int kForgetAfterFrames = 120;
const eng::Color kGroundDefault{0.36f, 0.55f, 0.25f, 1};
const eng::Color kMeshDefault{0.75f, 0.75f, 0.75f, 1};

// Shader bodies; the GL layer puts the version line of the context in front.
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
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
    mat4 M = mat4(iM0, iM1, iM2, iM3);
    vec4 w = M * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(M))) * aNormal;
    vColor = aColor * iColor;
    gl_Position = uViewProj * w;
}
)";

const char* kFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uSunDir;
uniform vec3 uSky;
uniform vec3 uCamPos;
uniform float uFogFar;
uniform float uLit;
out vec4 frag;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = uCamPos - vWorld;
    // Lit from whichever side faces the camera, so winding never matters.
    if (dot(n, v) < 0.0) n = -n;
    float diff = max(dot(n, uSunDir), 0.0);
    float hemi = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.22, 0.20, 0.18), uSky * 0.55 + 0.12, hemi);
    vec3 c = vColor.rgb * (ambient + vec3(1.0, 0.96, 0.88) * diff * 0.8);
    c = mix(vColor.rgb, c, uLit);
    float fog = clamp((length(v) - uFogFar * 0.5) / (uFogFar * 0.5), 0.0, 1.0);
    frag = vec4(mix(c, uSky, fog * fog), vColor.a);
}
)";

struct Vertex {
    eng::Vec3 p, n;
    eng::Color c = eng::Color::white();
};

struct Geometry {
    std::vector<Vertex> v;
    std::vector<uint32_t> i;
    void tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
};

Geometry makeBox() {
    Geometry g;
    const eng::Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const eng::Vec3& f : n) {
        eng::Vec3 u = std::fabs(f.y) > 0.5f ? eng::Vec3{1, 0, 0} : eng::Vec3{0, 1, 0};
        eng::Vec3 w = eng::Vec3::cross(f, u);
        auto base = static_cast<uint32_t>(g.v.size());
        for (int k = 0; k < 4; ++k) {
            float a = (k == 0 || k == 3) ? -0.5f : 0.5f, b = (k < 2) ? -0.5f : 0.5f;
            g.v.push_back({f * 0.5f + u * a + w * b, f});
        }
        g.tri(base, base + 1, base + 2);
        g.tri(base, base + 2, base + 3);
    }
    return g;
}

// A sphere of radius 0.5 stretched into a capsule: the cylinder between the caps is
// `straight` long (0 gives a sphere).
Geometry makeCapsule(float straight, int seg = 20, int rings = 12) {
    Geometry g;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * r / rings;  // 0 at the top
        float y = 0.5f * std::cos(phi), rad = 0.5f * std::sin(phi);
        float lift = (r <= rings / 2 ? 0.5f : -0.5f) * straight;
        for (int s = 0; s <= seg; ++s) {
            float th = 2 * kPi * s / seg;
            eng::Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            g.v.push_back({{rad * std::cos(th), y + lift, rad * std::sin(th)}, n});
        }
        // The equator ring twice, so the straight part gets its own band.
        if (r == rings / 2 && straight > 0) {
            for (int s = 0; s <= seg; ++s) {
                float th = 2 * kPi * s / seg;
                eng::Vec3 n{std::cos(th), 0, std::sin(th)};
                g.v.push_back({{0.5f * std::cos(th), -0.5f * straight, 0.5f * std::sin(th)}, n});
            }
        }
    }
    int bands = rings + (straight > 0 ? 1 : 0);
    for (int r = 0; r < bands; ++r)
        for (int s = 0; s < seg; ++s) {
            uint32_t a = r * (seg + 1) + s, b = a + seg + 1;
            g.tri(a, b, a + 1);
            g.tri(a + 1, b, b + 1);
        }
    return g;
}

Geometry makeCylinder(int seg = 24) {
    Geometry g;
    for (int s = 0; s <= seg; ++s) {
        float th = 2 * kPi * s / seg;
        eng::Vec3 n{std::cos(th), 0, std::sin(th)};
        g.v.push_back({{0.5f * n.x, 0.5f, 0.5f * n.z}, n});
        g.v.push_back({{0.5f * n.x, -0.5f, 0.5f * n.z}, n});
    }
    for (int s = 0; s < seg; ++s) {
        uint32_t a = 2 * s;
        g.tri(a, a + 1, a + 2);
        g.tri(a + 2, a + 1, a + 3);
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? -0.5f : 0.5f;
        eng::Vec3 n{0, cap ? -1.f : 1.f, 0};
        auto centre = static_cast<uint32_t>(g.v.size());
        g.v.push_back({{0, y, 0}, n});
        for (int s = 0; s <= seg; ++s) {
            float th = 2 * kPi * s / seg;
            g.v.push_back({{0.5f * std::cos(th), y, 0.5f * std::sin(th)}, n});
        }
        for (int s = 0; s < seg; ++s) g.tri(centre, centre + 1 + s, centre + 2 + s);
    }
    return g;
}

Geometry makeDisc(int seg = 24) {
    Geometry g;
    g.v.push_back({{0, 0, 0}, {0, 1, 0}});
    for (int s = 0; s <= seg; ++s) {
        float th = 2 * kPi * s / seg;
        // The rim fades out (alpha 0) so the blob has a soft edge.
        g.v.push_back({{0.5f * std::cos(th), 0, 0.5f * std::sin(th)}, {0, 1, 0}, {1, 1, 1, 0}});
    }
    for (int s = 0; s < seg; ++s) g.tri(0, 1 + s, 2 + s);
    return g;
}

uint64_t fnv(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
    return h;
}

eng::Color mul(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void pushInstance(std::vector<float>& out, const eng::Mat4& m, eng::Color c) {
    out.insert(out.end(), m.m, m.m + 16);
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

bool underCanvas(const eng::GameObject& o) {
    for (const eng::Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<eng::Canvas>()) return true;
    return false;
}

}  // namespace

struct WorldRenderer::GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    uint64_t hash = 0;
    int64_t lastUsed = 0;
};

struct WorldRenderer::Batch {
    std::vector<float> instances;
};

struct WorldRenderer::Gpu {
    GLuint program = 0;
    GLint uViewProj = -1, uSunDir = -1, uSky = -1, uCamPos = -1, uFogFar = -1, uLit = -1;
    GLuint instances = 0;
    GpuMesh box, sphere, cylinder, disc;
    std::map<int, GpuMesh> capsules;
    std::unordered_map<const void*, GpuMesh> cached;  // meshes and height fields by owner
    std::map<GpuMesh*, Batch> opaque, transparent;
    Batch shadows;
    int64_t frame = 0;

    void upload(GpuMesh& m, const Geometry& g) {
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
            glBindBuffer(GL_ARRAY_BUFFER, instances);
            const GLsizei istride = kFloatsPerInstance * sizeof(float);
            for (int c = 0; c < 5; ++c) {
                glEnableVertexAttribArray(3 + c);
                glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, istride,
                                      reinterpret_cast<void*>(static_cast<uintptr_t>(c * 4 * sizeof(float))));
                glVertexAttribDivisor(3 + c, 1);
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        } else {
            glBindVertexArray(m.vao);
        }
        std::vector<float> data;
        data.reserve(g.v.size() * kFloatsPerVertex);
        for (const Vertex& v : g.v)
            data.insert(data.end(), {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.c.r, v.c.g, v.c.b, v.c.a});
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.i.size() * sizeof(uint32_t)), g.i.data(),
                     GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(g.i.size());
        glBindVertexArray(0);
    }

    static void release(GpuMesh& m) {
        if (!m.vao) return;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        m = {};
    }
};

WorldRenderer::WorldRenderer() : gpu_(std::make_unique<Gpu>()) {}

WorldRenderer::~WorldRenderer() {
    if (!gpu_->program) return;
    for (GpuMesh* m : {&gpu_->box, &gpu_->sphere, &gpu_->cylinder, &gpu_->disc}) Gpu::release(*m);
    for (auto& [k, m] : gpu_->capsules) Gpu::release(m);
    for (auto& [k, m] : gpu_->cached) Gpu::release(m);
    glDeleteBuffers(1, &gpu_->instances);
    glDeleteProgram(gpu_->program);
}

bool WorldRenderer::init(std::string& error) {
    GLuint p = gfx::buildProgram(kVertex, kFragment, error);
    if (!p) return false;
    Gpu& g = *gpu_;
    g.program = p;
    g.uViewProj = glGetUniformLocation(p, "uViewProj");
    g.uSunDir = glGetUniformLocation(p, "uSunDir");
    g.uSky = glGetUniformLocation(p, "uSky");
    g.uCamPos = glGetUniformLocation(p, "uCamPos");
    g.uFogFar = glGetUniformLocation(p, "uFogFar");
    g.uLit = glGetUniformLocation(p, "uLit");
    glGenBuffers(1, &g.instances);
    g.upload(g.box, makeBox());
    g.upload(g.sphere, makeCapsule(0));
    g.upload(g.cylinder, makeCylinder());
    g.upload(g.disc, makeDisc());
    return true;
}

WorldRenderer::GpuMesh& WorldRenderer::capsule(float heightOverWidth) {
    // Capsules of similar proportions share a mesh: quarter steps from 1 to 8.
    int key = static_cast<int>(std::lround(std::clamp(heightOverWidth, 1.f, 8.f) * 4));
    auto [it, fresh] = gpu_->capsules.try_emplace(key);
    if (fresh) gpu_->upload(it->second, makeCapsule(key / 4.f - 1.f));
    return it->second;
}

WorldRenderer::GpuMesh* WorldRenderer::meshFor(const eng::Mesh& m, const void* key) {
    if (m.vertices.empty() || m.triangles.size() < 3) return nullptr;
    uint64_t h = fnv(m.vertices.data(), m.vertices.size() * sizeof(eng::Vec3));
    h = fnv(m.triangles.data(), m.triangles.size() * sizeof(int), h);
    GpuMesh& gm = gpu_->cached[key];
    gm.lastUsed = gpu_->frame;
    if (gm.vao && gm.hash == h) return &gm;
    Geometry g;
    std::vector<eng::Vec3> normals = m.normals;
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
    gpu_->upload(gm, g);
    gm.hash = h;
    return &gm;
}

WorldRenderer::GpuMesh* WorldRenderer::fieldFor(const void* key, int cols, int rows, float cell,
                                                const std::vector<float>& heights, eng::Color tint) {
    if (cols < 2 || rows < 2 || cell <= 0 || heights.size() < static_cast<size_t>(cols) * rows) return nullptr;
    uint64_t h = fnv(heights.data(), heights.size() * sizeof(float));
    h = fnv(&tint, sizeof tint, fnv(&cell, sizeof cell, h + cols * 131 + rows));
    GpuMesh& gm = gpu_->cached[key];
    gm.lastUsed = gpu_->frame;
    if (gm.vao && gm.hash == h) return &gm;
    auto at = [&](int c, int r) { return heights[static_cast<size_t>(r) * cols + c]; };
    float lo = *std::min_element(heights.begin(), heights.end());
    float hi = *std::max_element(heights.begin(), heights.end());
    float span = std::max(hi - lo, 0.001f);
    Geometry g;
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
            g.v.push_back({{c * cell, at(c, r), r * cell}, n, {col.r * shade, col.g * shade, col.b * shade, 1}});
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            uint32_t i00 = r * cols + c, i10 = i00 + 1, i01 = i00 + cols, i11 = i01 + 1;
            g.tri(i00, i10, i11);
            g.tri(i00, i11, i01);
        }
    gpu_->upload(gm, g);
    gm.hash = h;
    return &gm;
}

void WorldRenderer::collect(const eng::World& w) {
    Gpu& g = *gpu_;
    for (auto& [m, b] : g.opaque) b.instances.clear();
    for (auto& [m, b] : g.transparent) b.instances.clear();
    g.shadows.instances.clear();
    auto add = [&](GpuMesh* m, const eng::Mat4& model, eng::Color c) {
        if (!m) return;
        pushInstance((c.a < 0.99f ? g.transparent : g.opaque)[m].instances, model, c);
    };

    // Height fields first: an object that is one is drawn as its field.
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::HeightFieldCollider)))) {
        auto* hf = static_cast<eng::HeightFieldCollider*>(c);
        if (!hf->gameObject().activeInHierarchy()) continue;
        eng::Color tint = kGroundDefault;
        if (auto* ps = hf->getComponent<eng::PrimitiveShape>(); ps && !ps->parts.empty()) tint = ps->parts[0].color;
        tint.a = 1;
        if (GpuMesh* m = fieldFor(hf, hf->cols, hf->rows, hf->cellSize, hf->heights, tint)) {
            add(m, eng::Mat4::translation(hf->transform().position()), eng::Color::white());
            ++stats_.heightFields;
        }
    }

    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::PrimitiveShape)))) {
        auto* ps = static_cast<eng::PrimitiveShape*>(c);
        const eng::GameObject& o = ps->gameObject();
        if (!ps->isActiveAndEnabled() || ps->parts.empty() || o.getComponent<eng::HeightFieldCollider>() ||
            underCanvas(o))
            continue;
        const eng::Transform& t = o.transform();
        eng::Mat4 model = eng::Mat4::trs(t.position(), t.rotation().normalized(), t.lossyScale());
        eng::Color tint = eng::Color::white();
        if (auto* r = o.getComponent<eng::Renderer>();
            r && r->enabled() && !r->sharedMaterials.empty() && r->sharedMaterials[0])
            tint = r->sharedMaterials[0]->color();
        if (faded_.count(&o)) tint.a *= kOccluderAlpha;
        float minY = 1e9f, maxY = -1e9f;
        for (const eng::ShapePart& p : ps->parts) {
            minY = std::min(minY, p.offset.y - 0.5f * p.size.y);
            maxY = std::max(maxY, p.offset.y + 0.5f * p.size.y);
        }
        Pose pose = makePose(playingAction(o), minY, maxY);
        settleOnGround(pose, ps->parts);
        for (size_t k = 0; k < ps->parts.size(); ++k) {
            const eng::ShapePart& p = ps->parts[k];
            PlacedPart placed = placePart(pose, p, static_cast<int>(k));
            eng::Vec3 size = p.size;
            GpuMesh* m = &g.box;
            switch (p.kind) {
                case eng::ShapePart::Kind::Box: m = &g.box; break;
                case eng::ShapePart::Kind::Sphere: m = &g.sphere; break;
                case eng::ShapePart::Kind::Cylinder: m = &g.cylinder; break;
                case eng::ShapePart::Kind::Capsule: {
                    float width = std::max({std::fabs(size.x), std::fabs(size.z), 0.001f});
                    float ratio = std::max(std::fabs(size.y) / width, 1.f);
                    m = &capsule(ratio);
                    float built = std::lround(std::clamp(ratio, 1.f, 8.f) * 4) / 4.f;
                    size.y = std::max(std::fabs(size.y), width) / built;
                    break;
                }
            }
            eng::Mat4 pm = model * eng::Mat4::trs(placed.offset, placed.rotation.normalized(), size);
            add(m, pm, mul(p.color, tint));
            ++stats_.shapeParts;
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
        const eng::Transform& t = o.transform();
        mf->sharedMesh->settle();
        if (GpuMesh* m = meshFor(*mf->sharedMesh, mf)) {
            add(m, eng::Mat4::trs(t.position(), t.rotation().normalized(), t.lossyScale()), col);
            ++stats_.meshes;
        }
    }

    // Blob shadows under everything that walks.
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::CharacterController)))) {
        auto* cc = static_cast<eng::CharacterController*>(c);
        if (!cc->isActiveAndEnabled()) continue;
        eng::Vec3 p = cc->transform().position();
        eng::Vec3 s = cc->transform().lossyScale();
        float feet = p.y + cc->center.y * s.y - 0.5f * cc->height * s.y + 0.03f;
        float d = 3.2f * cc->radius * std::max(s.x, s.z);
        pushInstance(g.shadows.instances, eng::Mat4::trs({p.x, feet, p.z}, eng::Quat::identity(), {d, 1, d}),
                     {0, 0, 0, 0.45f});
        ++stats_.shadows;
    }
}

void WorldRenderer::drawBatch(Batch& b, GpuMesh& m) {
    if (b.instances.empty() || !m.count) return;
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.instances.size() * sizeof(float)), b.instances.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(m.vao);
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size() / kFloatsPerInstance));
    ++stats_.drawCalls;
}

void WorldRenderer::render(const eng::World& w, int width, int height) {
    Gpu& g = *gpu_;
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

    // What hides the animal is found before the shapes are gathered, which then fade it.
    faded_.clear();
    eng::Vec3 target;
    const eng::GameObject* animal = nullptr;
    if (lineOfSightTarget(w, target, animal)) faded_ = findOccluders(w, cam->transform().position(), target, animal);
    stats_.faded = static_cast<int>(faded_.size());

    collect(w);

    eng::Vec3 eye = cam->transform().position();
    eng::Quat rot = cam->transform().rotation().normalized();
    float nearClip = std::max(cam->nearClip, 0.01f), farClip = std::max(cam->farClip, nearClip + 1);
    eng::Mat4 vp = eng::Mat4::perspective(cam->fieldOfView, float(width) / float(height), nearClip, farClip) *
                   eng::Mat4::view(eye, rot);
    eng::Vec3 sun = eng::Vec3{0.35f, 0.85f, -0.4f}.normalized();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glUseProgram(g.program);
    glUniformMatrix4fv(g.uViewProj, 1, GL_FALSE, vp.m);
    glUniform3f(g.uSunDir, sun.x, sun.y, sun.z);
    glUniform3f(g.uSky, sky.r, sky.g, sky.b);
    glUniform3f(g.uCamPos, eye.x, eye.y, eye.z);
    glUniform1f(g.uFogFar, std::min(farClip, 600.f));
    glUniform1f(g.uLit, 1);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (auto& [m, b] : g.opaque) drawBatch(b, *m);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glUniform1f(g.uLit, 0);
    drawBatch(g.shadows, g.disc);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glUniform1f(g.uLit, 1);
    for (auto& [m, b] : g.transparent) drawBatch(b, *m);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);

    // Meshes and fields nobody drew for a while are gone with their objects.
    for (auto it = g.cached.begin(); it != g.cached.end();) {
        if (g.frame - it->second.lastUsed > kForgetAfterFrames) {
            g.opaque.erase(&it->second);
            g.transparent.erase(&it->second);
            Gpu::release(it->second);
            it = g.cached.erase(it);
        } else {
            ++it;
        }
    }
}

void WorldRenderer::dropCaches() {
    for (auto& [k, m] : gpu_->cached) Gpu::release(m);
    gpu_->cached.clear();
    gpu_->opaque.clear();
    gpu_->transparent.clear();
}

}  // namespace desk
