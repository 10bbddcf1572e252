// What the world renderer leaves out to go fast must never be something the camera sees:
// mirrored parts and two-sided meshes survive back-face culling, a part reaching into the
// view from outside survives view culling, and a fade blends an object with what is behind it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "app/desktop/DesktopApp.h"
#include "app/desktop/WorldRenderer.h"
#include "app/render/Gl.h"
#include "engine/components/Camera.h"
#include "engine/components/Rendering.h"
#include "engine/core/Statics.h"

namespace {

constexpr int kW = 320, kH = 200;
// Serves both as the camera's background and as the colour isSky compares with, so the two cannot
// drift apart.
const eng::Color kSky{0.2f, 0.4f, 0.8f, 1};

// Gives each test its own window, core context, world and renderer. A test adds shapes, calls
// draw() and looks up pixels by world position with at(). The renderer's stats are read after the
// draw they belong to.
class WorldPicture : public ::testing::Test {
protected:
    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<desk::WorldRenderer> renderer;
    // The test's own copy of the camera's projection, worked out once in SetUp. A test that moves
    // the camera or changes its lens must work it out again, or at() will look at the wrong
    // pixels.
    eng::Mat4 viewProj;

    // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown, which is why
    // win and ctx start as null and are checked there.
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        win = SDL_CreateWindow("world", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(win, nullptr) << SDL_GetError();
        ctx = SDL_GL_CreateContext(win);
        ASSERT_NE(ctx, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(win, ctx);
        eng::Statics::resetAll();
        world = std::make_unique<eng::World>();
        world->newScene("Picture");
        auto& cam = world->createObject("Main Camera");
        cam.setTag("MainCamera");
        auto& c = cam.addComponent<eng::Camera>();
        c.background = kSky;
        const eng::Vec3 eye{0, 1, -6};
        cam.transform().setPosition(eye);
        cam.transform().lookAt({0, 1, 0});
        // The aspect ratio must be that of the size draw() renders at, or points away from the
        // middle would land on the wrong column.
        viewProj = eng::Mat4::perspective(c.fieldOfView, float(kW) / float(kH), c.nearClip, c.farClip) *
                   eng::Mat4::view(eye, cam.transform().rotation());
        renderer = std::make_unique<desk::WorldRenderer>();
        std::string error;
        ASSERT_TRUE(renderer->init(error)) << error;
    }
    void TearDown() override {
        // The renderer goes before the context, so that any GL object it frees still has a context
        // to be freed in.
        renderer.reset();
        world.reset();
        if (ctx) SDL_GL_DeleteContext(ctx);
        if (win) SDL_DestroyWindow(win);
        SDL_Quit();
    }

    // The size goes into the part and the object's own scale is left alone, so a test can mirror a
    // shape either by a negative size or by a negative scale.
    eng::GameObject& shape(const char* name, eng::ShapePart::Kind kind, eng::Vec3 at, eng::Vec3 size, eng::Color c) {
        auto& o = world->createObject(name);
        o.transform().setPosition(at);
        o.addComponent<eng::PrimitiveShape>().parts = {{kind, {}, size, {}, c, "body"}};
        return o;
    }
    // Renders the world as it stands now, so a test can draw, change something and draw again to
    // compare.
    desk::Capture draw() {
        renderer->render(*world, kW, kH);
        desk::Capture c{kW, kH, std::vector<uint8_t>(size_t(kW) * kH * 4)};
        std::vector<uint8_t> rows(c.rgba.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const size_t row = size_t(kW) * 4;
        // GL hands over the bottom row first. The rows are turned over so that y counts down from
        // the top, as at() expects.
        for (int y = 0; y < kH; ++y) std::copy_n(&rows[size_t(kH - 1 - y) * row], row, &c.rgba[size_t(y) * row]);
        return c;
    }
    // The pixel a world point lands on.
    uint32_t at(const desk::Capture& c, eng::Vec3 p) const {
        // Maps -1..1 to pixels, with y turned over. The point (0, 1, 0) is straight ahead of the
        // eye, so it gives (0, 0) and lands on pixel (160, 100). There is no clamping, so the
        // point has to be inside the view.
        const eng::Vec3 ndc = viewProj.transformPoint(p);
        return c.at(static_cast<int>((ndc.x + 1) * 0.5f * kW), static_cast<int>((1 - ndc.y) * 0.5f * kH));
    }
    // A shift of 16 gives red, 8 green and 0 blue.
    static int channel(uint32_t px, int shift) { return int(px >> shift & 255); }
    // Adds up how far the three channels are from 51, 102 and 204 and allows 6 in total, enough
    // for rounding but not for a shape's colour.
    static bool isSky(uint32_t px) {
        return std::abs(channel(px, 16) - int(kSky.r * 255)) + std::abs(channel(px, 8) - int(kSky.g * 255)) +
                   std::abs(channel(px, 0) - int(kSky.b * 255)) <=
               6;
    }
};

// Mirroring turns the winding of the triangles round, so a renderer that ignored it would drop the
// near faces and keep the far ones. Both ways are tried: the box through its object's scale, the
// sphere through its part's size.
TEST_F(WorldPicture, MirroredPartsAndTwoSidedMeshesSurviveBackFaceCulling) {
    shape("Plain", eng::ShapePart::Kind::Sphere, {0, 1, 0}, {1, 1, 1}, {0.9f, 0.9f, 0.1f, 1});
    shape("Mirrored", eng::ShapePart::Kind::Box, {-2, 1, 0}, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1})
        .transform()
        .setLocalScale({-1, 1, 1});
    shape("Inside out", eng::ShapePart::Kind::Sphere, {2, 1, 0}, {1, -1, 1}, {0.1f, 0.9f, 0.1f, 1});
    // Hidden inside those two, unless their near faces were culled as back faces.
    for (float x : {-2.f, 2.f})
        shape("Core", eng::ShapePart::Kind::Box, {x, 1, 0}, {0.4f, 0.4f, 0.4f}, {0.1f, 0.1f, 0.9f, 1});
    // A water-like grid above the eye, so its underside faces the camera.
    auto& grid = world->createObject("Grid");
    // Two units above the eye, which is at height 1.
    grid.transform().setPosition({0, 3, 0});
    grid.addComponent<eng::MeshFilter>().sharedMesh = std::make_shared<eng::Mesh>(eng::Mesh::makeGrid(2, 2, 2));

    const desk::Capture pic = draw();
    const uint32_t plain = at(pic, {0, 1, 0}), mirrored = at(pic, {-2, 1, 0}), inside = at(pic, {2, 1, 0});
    // Each check compares two channels rather than an exact colour, so that shading does not
    // matter. A blue core showing through has equal red and green and would fail the next two
    // checks.
    EXPECT_GT(channel(plain, 8), 2 * channel(plain, 0)) << std::hex << plain;
    EXPECT_GT(channel(mirrored, 16), 2 * channel(mirrored, 8)) << std::hex << mirrored;
    EXPECT_GT(channel(inside, 8), 2 * channel(inside, 16)) << std::hex << inside;
    // Any colour other than the sky's will do, since only the presence of the grid matters here.
    EXPECT_FALSE(isSky(at(pic, {0.5f, 3, -0.5f}))) << "the grid's underside";
    // Everything in this scene is in view, so nothing may have been counted as outside it.
    EXPECT_EQ(renderer->stats().outsideView, 0);
}

TEST_F(WorldPicture, ViewCullingLeavesOutOnlyWhatCannotShow) {
    shape("Centre", eng::ShapePart::Kind::Box, {0, 1, 0}, {1, 1, 1}, {0.9f, 0.5f, 0.1f, 1});
    // The picture to match later, taken while the centre box is alone.
    const desk::Capture before = draw();
    // Behind the eye, and far off to the side: nothing of them can be seen.
    for (float x : {-3.f, 0.f, 3.f}) shape("Behind", eng::ShapePart::Kind::Sphere, {x, 1, -9}, {1, 1, 1}, {});
    // With the three spheres at z -9, behind the eye at z -6, this makes the four objects that the
    // count below expects.
    shape("Aside", eng::ShapePart::Kind::Cylinder, {40, 1, 0}, {1, 3, 1}, {});
    // Its centre is outside the view, its side well inside.
    eng::GameObject& wide = shape("Wide", eng::ShapePart::Kind::Box, {-7.6f, 1, 2}, {8, 1, 1}, {0.1f, 0.8f, 0.8f, 1});
    wide.setActive(false);
    const desk::Capture hidden = draw();
    // Four and not five: the inactive wide box is not counted as culled.
    EXPECT_EQ(renderer->stats().outsideView, 4);
    // Byte for byte the same, so the four objects left no trace at all.
    EXPECT_EQ(hidden.rgba, before.rgba);

    wide.setActive(true);
    const desk::Capture reaching = draw();
    // Still four, so the wide box was drawn although its centre is out of view.
    EXPECT_EQ(renderer->stats().outsideView, 4);
    // A point on the near face, 0.4 in from the right end. The sky's green of 102 is exactly twice
    // its red of 51, so bare sky fails the strict comparison below.
    const uint32_t side = at(reaching, {-4, 1, 1.5f});
    EXPECT_GT(channel(side, 8), 2 * channel(side, 16)) << std::hex << side;
}

TEST_F(WorldPicture, AFadeBlendsTheObjectWithWhatIsBehindIt) {
    auto& box = shape("Between", eng::ShapePart::Kind::Box, {0, 1, 0}, {2, 2, 2}, {1, 1, 1, 1});
    // The middle of the near face of a box 2 deep around z 0.
    const eng::Vec3 face{0, 1, -1};
    // The lit colour is measured rather than assumed, because shading keeps it from being the
    // plain white asked for.
    const uint32_t solid = at(draw(), face);
    float alpha = 0.5f;
    // The lambda holds alpha and box by reference. Setting alpha later changes the next draw
    // without another setFade, but nothing may be drawn once this test body has returned.
    renderer->setFade([&](const eng::GameObject& o, eng::Vec3) { return &o == &box ? alpha : 1.f; });
    const uint32_t half = at(draw(), face);
    // Its far side and its near side over the sky.
    for (int shift : {16, 8, 0}) {
        const int sky = int(((shift == 16) ? kSky.r : (shift == 8) ? kSky.g : kSky.b) * 255);
        const int lo = std::min(sky, channel(solid, shift)), hi = std::max(sky, channel(solid, shift));
        // A blend can only be told from its two ends if they are well apart. With sky 204 and
        // solid 230 the gap is 26, and the margins of 10 on both sides would leave almost nothing
        // between them.
        if (hi - lo < 40) continue;
        EXPECT_GT(channel(half, shift), lo + 10) << std::hex << half << " " << solid;
        EXPECT_LT(channel(half, shift), hi - 10) << std::hex << half << " " << solid;
    }
    // Fully faded, the box must leave the bare sky and not a dark or half-drawn shape.
    alpha = 0;
    EXPECT_TRUE(isSky(at(draw(), face)));
}

}  // namespace
