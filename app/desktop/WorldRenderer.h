#pragma once
// Draws the world from the scene's main camera through the shared GL layer (OpenGL 3.3
// core or OpenGL ES 3.0): every active object's primitive shapes (posed by what its
// creature is doing), meshes with their renderers' materials (re-uploaded when their
// vertices move, as water does), ground height fields, blob shadows under creatures,
// over the camera's sky colour.
//
// A creature's skin shows through its shape colours, tinted by the first material of a
// Renderer on the same object. An object that is a height field is drawn as the field, in
// its shape's colour.
//
// What keeps a software rasteriser fast: everything outside the view is left out before it
// reaches GL; round shapes are drawn with as few segments as their size on screen allows
// (levels of detail that keep the outline within a third of a pixel); back faces are
// culled (closed shapes and meshes; open meshes from data, such as water grids, show both
// sides); and everything is drawn instanced, one draw per mesh, level and pass, from one
// instance upload per frame, nearest first so hidden pixels are not shaded.
//
// Whatever stands between the camera and the player's animal is drawn see-through in the
// transparent pass (Occluders), and setFade lets a front end fade chosen objects as well.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/desktop/CameraPath.h"
#include "engine/core/World.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Mesh.h"

namespace desk {

class WorldRenderer {
public:
    struct Stats {
        int shapeParts = 0;  // of active shapes, drawn or outside the view
        int meshes = 0;
        int heightFields = 0;
        int shadows = 0;
        int outsideView = 0;  // parts, meshes, fields and shadows left out
        int drawCalls = 0;
        int faded = 0;          // objects drawn see-through because they hide the animal
        int64_t triangles = 0;  // handed to GL (back faces included)
        eng::Color sky{};
        bool hasCamera = false;
    };

    // How opaque an object is drawn, 0 to 1 (1: as its colours say); below 1 its parts and
    // meshes are blended with what lies behind them. `eye` is where the view is taken from.
    using Fade = std::function<float(const eng::GameObject& object, eng::Vec3 eye)>;

    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context.
    bool init(std::string& error);
    // Into the bound framebuffer of width x height pixels, from the main camera, or from
    // `view` (with the main camera's lens and sky) when it is given.
    void render(const eng::World& w, int width, int height, const ViewPose* view = nullptr);
    const Stats& stats() const { return stats_; }
    // Forgets cached GPU meshes of objects that are gone (called on scene changes).
    void dropCaches();
    // Asked once per drawn object each frame; none: everything as its colours say.
    void setFade(Fade fade) { fade_ = std::move(fade); }

private:
    struct Gpu;
    struct GpuMesh;
    struct Frame;
    GpuMesh& sphere(int level);
    GpuMesh& capsule(int ratioKey, int level);
    GpuMesh& cylinder(int level);
    GpuMesh& disc(int level);
    GpuMesh* meshFor(const eng::Mesh& m);
    GpuMesh* fieldFor(const void* key, int cols, int rows, float cell, const std::vector<float>& heights,
                      eng::Color tint);
    void collect(const eng::World& w, const Frame& f);
    void draw();

    std::unique_ptr<Gpu> gpu_;
    Stats stats_;
    std::unordered_set<const eng::GameObject*> faded_;
    Fade fade_;
};

}  // namespace desk
