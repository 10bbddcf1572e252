#pragma once
// The immediate-mode GUI pass. Components draw textures and labels in screen pixels
// (origin top left) during onGUI; the pass records them as a draw list that the
// desktop front end renders and tests read. Also the screen size and cursor lock.

#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "engine/math/Vec.h"

namespace eng {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Text style of a label; designer data.
struct GuiStyle {
    int fontSize = 14;
    Color color = Color::white();
    int alignment = 0;  // 0 upper left, 1 centre, 2 upper right
    bool bold = false;
};

struct DrawCommand {
    enum class Kind { Texture, Label } kind = Kind::Texture;
    Rect rect;
    TextureRef texture;
    std::string text;
    GuiStyle style;
};

namespace gui {
void drawTexture(const Rect& r, const TextureRef& texture);
void label(const Rect& r, const std::string& text, const GuiStyle& style = {});
// The commands of the last GUI pass (cleared at the start of each pass).
const std::vector<DrawCommand>& drawList();
void beginPass();
}  // namespace gui

namespace screen {
int width();
int height();
void setSize(int w, int h);
}  // namespace screen

enum class CursorLock { None, Locked };
namespace cursor {
CursorLock lockState();
void setLockState(CursorLock s);
}  // namespace cursor

}  // namespace eng
