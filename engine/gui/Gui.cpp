/*
 * Keeps GUI draw commands, screen size and cursor lock state in file-level variables shared
 * through free functions; nothing here draws, it only records for whoever reads drawList.
 */
#include "engine/gui/Gui.h"

#include "engine/core/FieldTypes.h"

namespace eng {

namespace {
std::vector<DrawCommand> gDraw;
int gW = 1280, gH = 720;
CursorLock gLock = CursorLock::None;
}  // namespace

PROWL_RECORD(GuiStyle) {
    r.field<&GuiStyle::fontSize>("fontSize");
    r.field<&GuiStyle::color>("color");
    r.field<&GuiStyle::alignment>("alignment");
    r.field<&GuiStyle::bold>("bold");
}

namespace gui {
void drawTexture(const Rect& r, const TextureRef& texture) {
    gDraw.push_back({DrawCommand::Kind::Texture, r, texture, {}, {}});
}
// Labels carry no texture, and textures carry no text and a default style; the kind tells a reader
// which members matter.
void label(const Rect& r, const std::string& text, const GuiStyle& style) {
    gDraw.push_back({DrawCommand::Kind::Label, r, nullptr, text, style});
}
const std::vector<DrawCommand>& drawList() { return gDraw; }
// Without this call commands from earlier passes stay in the list.
void beginPass() { gDraw.clear(); }
}  // namespace gui

namespace screen {
int width() { return gW; }
int height() { return gH; }
void setSize(int w, int h) {
    gW = w;
    gH = h;
}
}  // namespace screen

namespace cursor {
CursorLock lockState() { return gLock; }
void setLockState(CursorLock s) { gLock = s; }
}  // namespace cursor

}  // namespace eng
