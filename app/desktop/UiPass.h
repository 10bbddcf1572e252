#pragma once
// Draws everything flat over the world through one 2D draw list: the UI toolkit's elements
// at their laid-out rectangles, the GUI pass's draw list (damage popups, the enemy-health
// bar), and the desktop's own screens (advert overlays, the help overlay, the on-screen
// pad, the paused notice), in the order they are asked for. Only drawing happens here;
// which control a pointer is on is decided by UiLayout and the desktop.

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/HostOverlay.h"
#include "app/desktop/TouchPad.h"
#include "app/desktop/UiLayout.h"
#include "app/render/DrawList.h"
#include "app/render/Font.h"
#include "engine/gui/Gui.h"

namespace gfx {
class Renderer2D;
}

namespace desk {

class UiPass {
public:
    UiPass();
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // Needs a current GL context. Without a font file the UI still draws, without text.
    bool init(std::string& error);
    void shutdown();

    // A frame of width x height pixels.
    void begin(int width, int height);
    // `hovered` / `pressed`: the controls under the pointer and held by it (may be null).
    void drawUi(const std::vector<UiItem>& items, float scale, const eng::GameObject* hovered,
                const eng::GameObject* pressed);
    void drawGui(const std::vector<eng::DrawCommand>& commands);
    void drawPad(const TouchPad& pad);
    // The advert screen on top of the overlay; returns its close button (window pixels).
    eng::Rect drawOverlay(const HostOverlay& overlay, int width, int height, float scale);
    void drawHelp(int width, int height, float scale);
    void drawPaused(int width, int height, float scale);
    void drawNotice(const std::string& text, int width, int height, float scale);
    void end();

    // The close button of an advert screen, for hit tests before drawing.
    static eng::Rect overlayCloseRect(int width, int height, float scale);

    // Draw calls of the last frame's UI.
    int drawCalls() const;
    const gfx::Font& font() const { return font_; }

private:
    void text(const std::string& s, eng::Rect r, float size, eng::Color c, int hAlign, bool vCentre, bool wrap);

    gfx::Font font_;
    gfx::DrawList list_;
    std::unique_ptr<gfx::Renderer2D> gpu_;
    int width_ = 0, height_ = 0;
};

}  // namespace desk
