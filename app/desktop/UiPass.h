#pragma once
// Draws everything flat over the world through one 2D draw list: the UI toolkit's elements
// at their laid-out rectangles, the GUI pass's draw list (damage popups, the enemy-health
// bar), and the desktop's own screens (advert overlays, the help overlay, the on-screen
// pad, the paused notice, the level journal's progress and buttons), in the order they are
// asked for. Only drawing happens here;
// which control a pointer is on is decided by UiLayout and the desktop.

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/FightView.h"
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

// A line of text as UiPass places it: its bytes and its top-left corner, in pixels.
struct PlacedLine {
    size_t begin = 0, end = 0;
    eng::Vec2 at;
    float width = 0;
};
// Lines of `s` at `size` pixels in `r`: broken at newlines, wrapped to the width with
// `wrap`, each aligned by its measured width (0 left, 1 centre, 2 right), the block
// centred in the height with `vCentre`.
std::vector<PlacedLine> placeText(const gfx::Font& font, const std::string& s, const eng::Rect& r, float size,
                                  int hAlign, bool vCentre, bool wrap);
// The box the placed lines cover (empty text: a zero rectangle).
eng::Rect textBox(const gfx::Font& font, const std::string& s, const eng::Rect& r, float size, int hAlign, bool vCentre,
                  bool wrap);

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
    // `hovered`: the button under the mouse (may be null); `pressed`: the buttons held by a
    // pointer, a finger or a key. With `desktopPrompts`, touch prompts read as the desktop's
    // (desktopPrompt).
    void drawUi(const std::vector<UiItem>& items, float scale, const eng::GameObject* hovered,
                const std::vector<const eng::GameObject*>& pressed, bool desktopPrompts = true);
    // The GUI pass; with `fight`, damage numbers take its colours and sizes.
    void drawGui(const std::vector<eng::DrawCommand>& commands, const FightView* fight = nullptr, float scale = 1);
    // Over the world, under the UI: the creature markers and the enemy bar.
    void drawFightMarks(const FightView& fight, float scale);
    // Over the UI: the minimap's contents, the hit flash and the attacker cue.
    void drawFightHud(const FightView& fight, int width, int height, float scale);
    void drawFocusRing(const eng::Rect& r, float scale);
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

    // Draw calls of the last frame's UI.
    int drawCalls() const;
    const gfx::Font& font() const { return font_; }

private:
    void text(const std::string& s, eng::Rect r, float size, eng::Color c, int hAlign, bool vCentre, bool wrap);
    // Icons drawn on controls whose image carries none: the sound toggle's speaker.
    void controlIcon(const eng::GameObject& o, const eng::Rect& r, float scale);

    gfx::Font font_;
    gfx::DrawList list_;
    std::unique_ptr<gfx::Renderer2D> gpu_;
    int width_ = 0, height_ = 0;
};

}  // namespace desk
