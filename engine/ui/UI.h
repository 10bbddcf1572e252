#pragma once
// The user-interface toolkit: components on objects under a canvas.
//
// UIRect places an element in reference pixels of a 1280x720 canvas (origin top
// left), anchored to a point of its parent's rectangle; the desktop scales it to the
// window. Text shows a string, Image a sprite with a fill amount kept within 0..1,
// Button calls methods by name on click. Pointer press and release reach every
// component of the control's object (the hold-to-fill buttons listen to them).

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"
#include "engine/data/Resources.h"
#include "engine/gui/Gui.h"

namespace eng {

inline constexpr float kCanvasWidth = 1280.f;
inline constexpr float kCanvasHeight = 720.f;

class UIRect : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};  // point of the parent rectangle, 0..1 from the top left
    Vec2 pivot{0.5f, 0.5f};   // point of this rectangle placed on the anchor
    Vec2 position{0, 0};      // offset from the anchor, reference pixels
    Vec2 size{160, 40};

    // This element's rectangle in reference pixels of the canvas.
    Rect canvasRect() const;
};

class Text : public Component {
public:
    std::string text;
    int fontSize = 24;
    Color color = Color::white();
    int alignment = 1;  // 0 left, 1 centre, 2 right
};

class Image : public Component {
public:
    TextureRef sprite;
    Color color = Color::white();
    bool filled = false;  // draws only fillAmount of its width (radial gauges draw as bars)
    bool raycastTarget = true;

    float fillAmount() const { return fill_; }
    void setFillAmount(float f);
    // Registered under the name "fillAmount"; kept within 0..1 on every write.
    float fill_ = 1.f;
};

enum class ArgType { None, Int, Bool, Float, String };

// One on-click call: a method by name on the components of `target`, with an
// optional argument from the data.
struct ButtonBinding {
    Ref<GameObject> target;
    std::string component;  // empty: every component that has the method
    std::string method;
    ArgType argType = ArgType::None;
    std::string arg;
    Arg argument() const;
};

// A binding to this method name with a bool argument activates or deactivates the
// binding's target object (no component needed).
inline constexpr const char* kSetActiveMethod = "SetActive";

class Button : public Component {
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;

    // Runs the bindings, as a tap on the button does; nothing when not interactable.
    void click();
};

class Canvas : public Component {
public:
    int sortOrder = 0;
};

namespace ui {
// A tap on a control object: press, release, click, as a finger gives them.
void tap(GameObject& control);
void pointerDown(GameObject& control);
void pointerUp(GameObject& control);
// Clicks the button on `control` (if active, interactable); false if there is none.
bool click(GameObject& control);
}  // namespace ui

}  // namespace eng
