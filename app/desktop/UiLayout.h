#pragma once
// Where the UI toolkit's elements sit in the window, and which control a pointer is on.
//
// The canvas is laid out in reference pixels of 1280x720 and scaled uniformly to fit the
// window (the smaller of the two ratios); the spare room on the longer side widens the
// canvas, so elements anchored to an edge stay on that edge at any aspect ratio. A canvas
// object's own rectangle, and a container of exactly the reference size centred on its
// parent, fill their parent: they stand for "the whole screen", so what is anchored inside
// them reaches the window edges too.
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

// True for a canvas object's rectangle and for a centred container of the reference size.
bool fillsParent(const eng::UIRect& r);
// The element's rectangle in reference pixels of a canvas of `fit`'s size.
eng::Rect canvasRect(const eng::UIRect& r, const CanvasFit& fit);
// The same rectangle in window pixels (origin top left).
eng::Rect windowRect(const eng::UIRect& r, const CanvasFit& fit);

struct UiItem {
    eng::GameObject* object = nullptr;
    eng::Rect rect;  // window pixels
    bool raycastTarget = false;
};

// Every active element under an active canvas, in draw order. Without `touchControls`
// the on-screen touch controls (TouchControl) and what they hold are left out: they are
// neither drawn nor hit.
void collectUi(const eng::World& w, const CanvasFit& fit, std::vector<UiItem>& out, bool touchControls = true);

// The topmost raycast target under the point (window pixels), or null.
eng::GameObject* hitTest(const std::vector<UiItem>& items, eng::Vec2 point);

// The object that receives press and release for a hit: the hit itself or the nearest
// ancestor carrying a Button or a component of its own (a hold-to-fill control), so a
// click on a button's label or gauge reaches the button.
eng::GameObject* pointerTarget(eng::GameObject* hit);

// True for an object a press does something on: an enabled, interactable Button, a
// hold-to-fill button or a touch control.
bool isControl(const eng::GameObject& o);

// The nearest Button on the object or above it within its canvas, or null.
eng::Button* buttonAbove(eng::GameObject* o);

}  // namespace desk
