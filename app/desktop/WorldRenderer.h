#pragma once
// Draws the world from the scene's main camera through the shared GL layer (OpenGL 3.3
// core or OpenGL ES 3.0): every active object's primitive shapes (posed by what its
// creature is doing), meshes with their renderers' materials (re-uploaded when their
// vertices move, as water does), ground height fields, blob shadows under creatures,
// over the camera's sky colour.
//
// Shapes are drawn instanced, one draw per mesh kind; a creature's skin shows through
// its shape colours, tinted by the first material of a Renderer on the same object.
// An object that is a height field is drawn as the field, in its shape's colour.
// Whatever stands between the camera and the player's animal is drawn see-through in the
// transparent pass (Occluders).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Mesh.h"

namespace desk {

class WorldRenderer {
public:
    struct Stats {
        int shapeParts = 0;
        int meshes = 0;
        int heightFields = 0;
        int shadows = 0;
        int drawCalls = 0;
        int faded = 0;  // objects drawn see-through because they hide the animal
        eng::Color sky{};
        bool hasCamera = false;
    };

    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context.
    bool init(std::string& error);
    // Into the bound framebuffer of width x height pixels.
    void render(const eng::World& w, int width, int height);
    const Stats& stats() const { return stats_; }
    // Forgets cached GPU meshes of objects that are gone (called on scene changes).
    void dropCaches();

private:
    struct Gpu;
    struct GpuMesh;
    struct Batch;
    GpuMesh& capsule(float heightOverWidth);
    GpuMesh* meshFor(const eng::Mesh& m, const void* key);
    GpuMesh* fieldFor(const void* key, int cols, int rows, float cell, const std::vector<float>& heights,
                      eng::Color tint);
    void collect(const eng::World& w);
    void drawBatch(Batch& b, GpuMesh& m);

    std::unique_ptr<Gpu> gpu_;
    Stats stats_;
    std::unordered_set<const eng::GameObject*> faded_;
};

}  // namespace desk
