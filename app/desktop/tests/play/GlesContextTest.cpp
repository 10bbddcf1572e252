// The world and the UI drawn in an OpenGL ES 3.0 context (what a browser's WebGL2 offers)
// come out as they do in the desktop's OpenGL 3.3 core context: the same shaders, with only
// their version line told apart, and no call either context refuses.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/desktop/DesktopApp.h"
#include "app/desktop/TouchPad.h"
#include "app/desktop/UiPass.h"
#include "app/desktop/WorldRenderer.h"
#include "app/render/Gl.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/components/Rendering.h"
#include "engine/core/Statics.h"

namespace {

// A small picture keeps the readback short; the pixel positions and the allowance for differing
// pixels further down are worked out from these two sizes.
constexpr int kW = 320, kH = 200;

// The folder both pictures are written to. The macro has to be supplied by the build.
const std::string kShots = PROWL_DESKTOP_SHOTS;

// What one drawing leaves behind once its window and context are gone. noContext is kept apart
// from error so that the test can skip where ES is not offered, yet still fail on trouble inside a
// context that was created.
struct Frame {
    desk::Capture picture;
    std::string error;
    bool noContext = false, es = false;
    int uiDrawCalls = 0;
};

// Called once for each context. Nothing here depends on time or chance, so the two pictures can be
// compared pixel by pixel.
void buildWorld(eng::World& w) {
    w.newScene("Shapes");
    auto& cam = w.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<eng::Camera>().background = {0.2f, 0.4f, 0.8f, 1};
    cam.transform().setPosition({0, 2, -8});
    cam.transform().lookAt({0, 0.5f, 0});
    auto& thing = w.createObject("Thing");
    auto& shape = thing.addComponent<eng::PrimitiveShape>();
    // The glass has an alpha of 0.5, which brings blending into the picture, and the tail is a
    // capsule turned 90 degrees about z, which brings in a rotated part.
    shape.parts = {
        {eng::ShapePart::Kind::Box, {0, 0, 0}, {3, 1, 1}, {}, {0.9f, 0.2f, 0.1f, 1}, "body"},
        {eng::ShapePart::Kind::Capsule, {0, 1.2f, 0}, {0.8f, 2, 0.8f}, {0, 0, 90}, {0.2f, 0.8f, 0.3f, 1}, "tail"},
        {eng::ShapePart::Kind::Sphere, {2, 0.5f, 0}, {1, 1, 1}, {}, {0.9f, 0.9f, 0.2f, 0.5f}, "glass"},
    };
    // A blob shadow, a two-sided mesh and a hill far enough to be in the fog.
    thing.addComponent<eng::CharacterController>();
    auto& pond = w.createObject("Pond");
    pond.transform().setPosition({-2.5f, -0.4f, -2});
    pond.addComponent<eng::MeshFilter>().sharedMesh = std::make_shared<eng::Mesh>(eng::Mesh::makeGrid(3, 3, 0.5f));
    w.createObject("Hill").addComponent<eng::PrimitiveShape>().parts = {
        {eng::ShapePart::Kind::Box, {0, 20, 500}, {300, 60, 10}, {}, {0.3f, 0.5f, 0.2f, 1}, "hill"}};
}

// Goes from SDL_Init to SDL_Quit on each call, so the two drawings share no window, context or
// renderer. An empty error means that the picture is filled in.
Frame drawIn(bool es) {
    Frame f;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        f.error = std::string("SDL: ") + SDL_GetError();
        return f;
    }
    // SDL keeps these attributes until they are reset, and they must be set before the window is
    // created, so each drawing starts from the defaults.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* win = SDL_CreateWindow("gl", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // A failed window leaves ctx null too, so one test below covers both failures and SDL_GetError
    // tells which it was.
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!ctx) {
        f.noContext = true;
        f.error = SDL_GetError();
    } else {
        SDL_GL_MakeCurrent(win, ctx);
        f.es = gfx::contextIsEs();
        // Comes before the world is built, so that the reset cannot undo anything buildWorld sets
        // up.
        eng::Statics::resetAll();
        auto world = std::make_unique<eng::World>();
        buildWorld(*world);
        desk::WorldRenderer renderer;
        desk::UiPass ui;
        desk::TouchPad pad;
        pad.visible = true;
        pad.layout(kW, kH, 0.5f);
        // The UI is only initialised once the renderer has succeeded. If either fails, its message
        // stays in f.error and the picture stays empty.
        if (renderer.init(f.error) && ui.init(f.error)) {
            // The world goes first because the pad and the notice are drawn over it, and both must
            // be done before the pixels are read.
            renderer.render(*world, kW, kH);
            ui.begin(kW, kH);
            ui.drawPad(pad);
            ui.drawNotice("Paused in a browser", kW, kH, 1);
            ui.end();
            f.uiDrawCalls = ui.drawCalls();
            std::vector<uint8_t> rows(static_cast<size_t>(kW) * kH * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // RGBA with unsigned bytes is a pair that ES 3.0 accepts for reading an ordinary
            // colour buffer, so the same call serves both contexts.
            glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            // GL holds an error until it is asked for, so this one check also catches a refused
            // call from earlier in the drawing that nobody has read yet.
            if (GLenum e = glGetError(); e != GL_NO_ERROR) f.error = "GL error " + std::to_string(e);
            // GL reads the bottom row first.
            f.picture = {kW, kH, std::vector<uint8_t>(rows.size())};
            // A row is 320 * 4 = 1280 bytes. Row 0 of the picture is copied from row 199 of the
            // readback, and row 199 from row 0.
            const size_t row = static_cast<size_t>(kW) * 4;
            for (int y = 0; y < kH; ++y)
                std::copy_n(&rows[static_cast<size_t>(kH - 1 - y) * row], row,
                            &f.picture.rgba[static_cast<size_t>(y) * row]);
        }
        // The GL objects go while the context is still current. The renderer and the UI are also
        // destroyed at the end of this block, ahead of SDL_GL_DeleteContext.
        ui.shutdown();
        world.reset();
    }
    if (ctx) SDL_GL_DeleteContext(ctx);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return f;
}

TEST(GlesContext, WorldAndUiDrawAsInTheDesktopContext) {
    const Frame core = drawIn(false);
    // A missing core context fills in error as well, so it fails the test here; only a missing ES
    // context is a reason to skip.
    ASSERT_TRUE(core.error.empty()) << core.error;
    const Frame es = drawIn(true);
    if (es.noContext) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << es.error;
    ASSERT_TRUE(es.error.empty()) << es.error;
    // Makes sure that the two contexts really are of different kinds, since comparing two of the
    // same kind would prove nothing.
    EXPECT_FALSE(core.es);
    EXPECT_TRUE(es.es);
    // Pad circles, their labels and the notice share the font atlas: one draw call.
    EXPECT_EQ(core.uiDrawCalls, 1);
    EXPECT_EQ(es.uiDrawCalls, 1);
    // Saved before the pixels are judged, so the pictures are there to look at when a check below
    // fails.
    desk::DesktopApp::writePng(core.picture, kShots + "/context_gl33.png");
    desk::DesktopApp::writePng(es.picture, kShots + "/context_gles30.png");

    // Something of each was drawn: the red box mid-frame, the notice's white text near the top.
    const uint32_t mid = core.picture.at(kW / 2, kH / 2 + 10);
    // Red must be more than twice green. The body's own colour is 0.9 to 0.2, while the sky's is
    // 0.2 to 0.4 and would fail.
    EXPECT_GT((mid >> 16) & 0xFF, 2 * ((mid >> 8) & 0xFF)) << std::hex << mid;
    int bright = 0;
    // The mask keeps the top two bits of each channel, so a pixel counts only if red, green and
    // blue are all at least 192. The sky's red is about 51, so plain sky never counts.
    for (int y = 12; y < 52; ++y)
        for (int x = 0; x < kW; ++x) bright += (core.picture.at(x, y) & 0xC0C0C0) == 0xC0C0C0;
    EXPECT_GT(bright, 20);

    int differ = 0;
    const std::vector<uint8_t>&a = core.picture.rgba, &b = es.picture.rgba;
    // Steps over whole pixels and leaves alpha out. The break counts a pixel once, even if several
    // of its channels are more than 8 apart.
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 8) {
                ++differ;
                break;
            }
    // The allowance is 320 * 200 / 200 = 320 pixels, half a percent of the picture, for edges that
    // the two contexts may rasterise a little differently.
    EXPECT_LT(differ, kW * kH / 200) << "pixels that differ between the two contexts";
}

}  // namespace
