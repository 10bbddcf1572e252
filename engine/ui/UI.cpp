/*
 * Registers the UI components' fields, works out element rectangles and carries pointer input to
 * components and buttons. A tap goes through pointerDown, pointerUp and click, and Button::click
 * then sends each binding's method to its target by name. Handlers may destroy the very object
 * being handled, so the functions in ui check its LifeId before touching it again.
 */
#include "engine/ui/UI.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"

namespace eng {

PROWL_COMPONENT(UIRect) {
    r.field<&UIRect::anchor>("anchor");
    r.field<&UIRect::pivot>("pivot");
    r.field<&UIRect::position>("position");
    r.field<&UIRect::size>("size");
    // Where the element is on the reference canvas: [x, y, width, height].
    r.property("canvasRect", [](const UIRect& u) -> Json {
        Rect c = u.canvasRect();
        return Json::array({c.x, c.y, c.width, c.height});
    });
}

PROWL_COMPONENT(Text) {
    r.field<&Text::text>("text");
    r.field<&Text::fontSize>("fontSize");
    r.field<&Text::color>("color");
    r.field<&Text::alignment>("alignment");
}

PROWL_COMPONENT(Image) {
    r.field<&Image::sprite>("sprite");
    r.field<&Image::color>("color");
    r.field<&Image::filled>("filled");
    r.field<&Image::raycastTarget>("raycastTarget");
    r.field<&Image::fill_>("fillAmount");
}

// The names are matched to the enumerators by position, so both lists must keep the same order.
static const bool kArgTypeNames = (registerEnum<ArgType>({"None", "Int", "Bool", "Float", "String"}), true);

PROWL_RECORD(ButtonBinding) {
    r.field<&ButtonBinding::target>("target");
    r.field<&ButtonBinding::component>("component");
    r.field<&ButtonBinding::method>("method");
    r.field<&ButtonBinding::argType>("argType");
    r.field<&ButtonBinding::arg>("arg");
}

PROWL_COMPONENT(Button) {
    r.field<&Button::interactable>("interactable");
    r.field<&Button::onClick>("onClick");
    r.method<&Button::click>("click");
}

PROWL_COMPONENT(Canvas) { r.field<&Canvas::sortOrder>("sortOrder"); }

// Works up through the parents recursively, so a moved parent carries its children along. A parent
// object without a UIRect ends the climb, and the whole canvas is used instead. With the default
// anchor, pivot and size and no parent, the anchor point is (640, 360) and the result is {560,
// 340, 160, 40}.
Rect UIRect::canvasRect() const {
    Rect parent{0, 0, kCanvasWidth, kCanvasHeight};
    if (Transform* p = transform().parent())
        if (auto* pr = p->gameObject().getComponent<UIRect>()) parent = pr->canvasRect();
    float ax = parent.x + anchor.x * parent.width + position.x;
    float ay = parent.y + anchor.y * parent.height + position.y;
    return {ax - pivot.x * size.x, ay - pivot.y * size.y, size.x, size.y};
}

void Image::setFillAmount(float f) { fill_ = mathf::clamp01(f); }

// Text such as "abc" for an Int, or a number too large for it, makes std::stoi throw; that is
// logged and gives an empty Arg, and the caller still sends the message. Bool never fails: text
// other than "true" or "1" is false.
Arg ButtonBinding::argument() const {
    try {
        switch (argType) {
            case ArgType::None: return {};
            case ArgType::Int: return std::stoi(arg);
            case ArgType::Bool: return arg == "true" || arg == "1";
            case ArgType::Float: return std::stof(arg);
            case ArgType::String: return arg;
        }
    } catch (...) {
        Log::error("button argument '" + arg + "' does not fit its type");
    }
    return {};
}

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Copy: a handler may load a scene or change this button's bindings.
    std::vector<ButtonBinding> calls = onClick;
    for (const ButtonBinding& b : calls) {
        GameObject* t = b.target.get();
        if (!t) continue;
        // "SetActive" with a bool shows or hides the target object itself, so a screen can
        // open and close its panels without a component written for it.
        if (b.method == kSetActiveMethod && (b.component.empty() || b.component == "GameObject")) {
            t->setActive(b.argType == ArgType::Bool && (b.arg == "true" || b.arg == "1"));
            continue;
        }
        int hits = t->sendMessage(b.method, b.argument(), b.component);
        if (hits == 0) Log::warning("button '" + name() + "': no method '" + b.method + "' on '" + t->name() + "'");
    }
}

namespace ui {

// Walks by index and reads the size anew each round, because a hook may add or remove components,
// which would invalidate iterators. The life id is taken up front, since after a hook the object
// itself may be gone. Active state is checked at each component's turn, so one hook can switch off
// those after it.
static void each(GameObject& o, void (Component::*hook)()) {
    LifeId life = o.life();
    for (size_t i = 0; i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        if (c->isActiveAndEnabled()) (c->*hook)();
        if (!LifeTable::global().alive(life)) return;
    }
}

void pointerDown(GameObject& control) {
    if (control.activeInHierarchy()) each(control, &Component::onPointerDown);
}

// An object hidden since the press gets no pointer-up; components that hold state must let go in
// onDisable, as TouchControl does.
void pointerUp(GameObject& control) {
    if (control.activeInHierarchy()) each(control, &Component::onPointerUp);
}

bool click(GameObject& control) {
    if (!control.activeInHierarchy()) return false;
    Button* b = control.getComponent<Button>();
    if (!b || !b->interactable || !b->enabled()) return false;
    b->click();
    // True means the button was clicked, even if no binding found its method.
    return true;
}

void tap(GameObject& control) {
    LifeId life = control.life();
    pointerDown(control);
    // Checked between the steps because the press or release handlers may destroy the control.
    if (LifeTable::global().alive(life)) pointerUp(control);
    if (LifeTable::global().alive(life)) click(control);
}

}  // namespace ui
}  // namespace eng
