#pragma once
// Where the UI toolkit's elements sit in the window, and which control a pointer is on.
//
// The canvas is laid out in reference pixels of 1280x720 and scaled uniformly to fit the
// window (the smaller of the two ratios); the spare room on the longer side widens the
// canvas, so elements anchored to an edge stay on that edge at any aspect ratio.
// Elements are collected in draw order: canvases by sort order (then scene order), each
// one's tree depth first in child order. The last element under the pointer that is a
// raycast target (a Button, or an Image with raycastTarget) takes the pointer.

#include <vector>

#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/ui/UI.h"

namespace desk {

struct CanvasFit {
    float scale = 1;                  // window pixels per reference pixel
    float width = eng::kCanvasWidth;  // canvas size in reference pixels
    float height = eng::kCanvasHeight;
};

CanvasFit fitCanvas(int windowWidth, int windowHeight);

// The element's rectangle in reference pixels of a canvas of `fit`'s size.
eng::Rect canvasRect(const eng::UIRect& r, const CanvasFit& fit);
// The same rectangle in window pixels (origin top left).
eng::Rect windowRect(const eng::UIRect& r, const CanvasFit& fit);

struct UiItem {
    eng::GameObject* object = nullptr;
    eng::Rect rect;  // window pixels
    bool raycastTarget = false;
};

// Every active element under an active canvas, in draw order.
void collectUi(const eng::World& w, const CanvasFit& fit, std::vector<UiItem>& out);

// The topmost raycast target under the point (window pixels), or null.
eng::GameObject* hitTest(const std::vector<UiItem>& items, eng::Vec2 point);

// The object that receives press and release for a hit: the hit itself or the nearest
// ancestor carrying a Button or a component of its own (a hold-to-fill control), so a
// click on a button's label or gauge reaches the button.
eng::GameObject* pointerTarget(eng::GameObject* hit);

// The nearest Button on the object or above it within its canvas, or null.
eng::Button* buttonAbove(eng::GameObject* o);

}  // namespace desk
