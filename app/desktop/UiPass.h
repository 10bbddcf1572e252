#pragma once
// Draws everything flat over the world through Dear ImGui's draw lists: the UI toolkit's
// elements at their laid-out rectangles, the GUI pass's draw list (damage popups, the
// enemy-health bar), and the desktop's own screens (advert overlays, the help overlay,
// the on-screen pad, the paused notice, the journal's progress and buttons). Only drawing happens here; which control a
// pointer is on is decided by UiLayout and the desktop.

#include <SDL.h>

#include <string>
#include <vector>

#include "app/desktop/HostOverlay.h"
#include "app/desktop/TouchPad.h"
#include "app/desktop/UiLayout.h"
#include "engine/gui/Gui.h"

struct ImFont;
struct ImDrawList;

namespace desk {

class UiPass {
public:
    bool init(SDL_Window* window, void* glContext, std::string& error);
    void shutdown();

    void begin();
    // `hovered` / `pressed`: the controls under the pointer and held by it (may be null).
    void drawUi(const std::vector<UiItem>& items, float scale, const eng::GameObject* hovered,
                const eng::GameObject* pressed);
    void drawGui(const std::vector<eng::DrawCommand>& commands);
    void drawPad(const TouchPad& pad);
    // The advert screen on top of the overlay; returns its close button (window pixels).
    eng::Rect drawOverlay(const HostOverlay& overlay, int width, int height, float scale);
    void drawHelp(int width, int height, float scale);
    // The game held: "Paused" and a line saying what lets it go on.
    void drawPaused(int width, int height, float scale,
                    const std::string& detail = "The game goes on when the window has focus again.");
    // A screen over everything with a title and a bar filled to `fraction` (0..1).
    void drawProgress(const std::string& title, float fraction, int width, int height, float scale);
    // A button of the desktop's own at `r` (window pixels), brighter under the pointer.
    void drawButton(const eng::Rect& r, const std::string& label, bool hovered, float scale);
    void drawNotice(const std::string& text, int width, int height, float scale);
    void end();

    // The close button of an advert screen, for hit tests before drawing.
    static eng::Rect overlayCloseRect(int width, int height, float scale);

private:
    void text(ImDrawList* dl, const std::string& s, eng::Rect r, float size, eng::Color c, int hAlign, bool vCentre,
              bool wrap);
    ImFont* font_ = nullptr;
    bool ready_ = false;
};

}  // namespace desk
