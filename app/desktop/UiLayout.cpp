/*
 * Turns the UI tree into a flat list of window rectangles and answers pointer questions from it.
 * collectUi takes the scale from fitCanvas, walks the canvases and stores a rectangle per element;
 * hitTest reads that list backwards, so what is drawn last wins. pointerTarget and buttonAbove
 * then climb from the hit through its parents. The list holds raw object pointers and rectangles
 * of one moment, so it must be collected again once the tree or the window changes.
 */
#include "app/desktop/UiLayout.h"

#include <algorithm>
#include <typeindex>

#include "engine/ui/TouchControl.h"
#include "player/HoldToFillButton.h"

namespace desk {

// Sizes below 1 count as 1, which keeps the scale above zero for the divisions. A 1600x720 window
// has ratios 1.25 and 1, so the scale is 1 and the canvas 1600x720.
CanvasFit fitCanvas(int windowWidth, int windowHeight) {
    CanvasFit f;
    float w = std::max(1, windowWidth), h = std::max(1, windowHeight);
    f.scale = std::min(w / eng::kCanvasWidth, h / eng::kCanvasHeight);
    f.width = w / f.scale;
    f.height = h / f.scale;
    return f;
}

bool fillsParent(const eng::UIRect& r) {
    if (r.getComponent<eng::Canvas>()) return true;
    return r.size.x == eng::kCanvasWidth && r.size.y == eng::kCanvasHeight && r.anchor == eng::Vec2{0.5f, 0.5f} &&
           r.pivot == eng::Vec2{0.5f, 0.5f} && r.position == eng::Vec2{0, 0};
}

eng::Rect canvasRect(const eng::UIRect& r, const CanvasFit& fit) {
    eng::Rect parent{0, 0, fit.width, fit.height};
    // A direct parent without a UIRect is not searched past: the element is then placed against
    // the whole canvas.
    if (eng::Transform* p = r.transform().parent())
        if (auto* pr = p->gameObject().getComponent<eng::UIRect>()) parent = canvasRect(*pr, fit);
    if (fillsParent(r)) return parent;
    // In a 1600x720 parent, anchor and pivot {1, 0}, position {-20, 20} and size 100x50 give the
    // corner (1480, 20).
    float ax = parent.x + r.anchor.x * parent.width + r.position.x;
    float ay = parent.y + r.anchor.y * parent.height + r.position.y;
    return {ax - r.pivot.x * r.size.x, ay - r.pivot.y * r.size.y, r.size.x, r.size.y};
}

eng::Rect windowRect(const eng::UIRect& r, const CanvasFit& fit) {
    eng::Rect c = canvasRect(r, fit);
    return {c.x * fit.scale, c.y * fit.scale, c.width * fit.scale, c.height * fit.scale};
}

namespace {

void walk(eng::GameObject& o, const CanvasFit& fit, bool touchControls, std::vector<UiItem>& out) {
    if (!o.activeInHierarchy()) return;
    if (!touchControls && o.getComponent<eng::TouchControl>()) return;
    if (auto* r = o.getComponent<eng::UIRect>()) {
        UiItem it;
        it.object = &o;
        it.rect = windowRect(*r, fit);
        auto* img = o.getComponent<eng::Image>();
        auto* btn = o.getComponent<eng::Button>();
        it.raycastTarget = (btn && btn->enabled()) || (img && img->enabled() && img->raycastTarget);
        out.push_back(it);
    }
    for (eng::Transform* c : o.transform().children()) walk(c->gameObject(), fit, touchControls, out);
}

bool hasCanvasAncestor(const eng::GameObject& o) {
    for (eng::Transform* p = o.transform().parent(); p; p = p->parent())
        if (p->gameObject().getComponent<eng::Canvas>()) return true;
    return false;
}

}  // namespace

void collectUi(const eng::World& w, const CanvasFit& fit, std::vector<UiItem>& out, bool touchControls) {
    out.clear();
    std::vector<eng::Canvas*> roots;
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::Canvas)))) {
        auto* cv = static_cast<eng::Canvas*>(c);
        // A nested canvas is reached by the walk of the one above it; as a root too, its elements
        // would be listed twice.
        if (!cv->isActiveAndEnabled() || hasCanvasAncestor(cv->gameObject())) continue;
        roots.push_back(cv);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const eng::Canvas* a, const eng::Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (eng::Canvas* cv : roots) walk(cv->gameObject(), fit, touchControls, out);
}

eng::GameObject* hitTest(const std::vector<UiItem>& items, eng::Vec2 p) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->raycastTarget) continue;
        const eng::Rect& r = it->rect;
        // The right and bottom edges are excluded, so two elements sharing an edge don't both
        // claim a point on it.
        if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) return it->object;
    }
    return nullptr;
}

namespace {

bool isDisplayOnly(const eng::Component& c) {
    return dynamic_cast<const eng::UIRect*>(&c) || dynamic_cast<const eng::Image*>(&c) ||
           dynamic_cast<const eng::Text*>(&c) || dynamic_cast<const eng::Canvas*>(&c);
}

}  // namespace

eng::GameObject* pointerTarget(eng::GameObject* hit) {
    for (eng::GameObject* o = hit; o;) {
        // Tested before the components, so a canvas ends the climb and the original hit is
        // returned.
        if (o->getComponent<eng::Canvas>()) break;
        for (const auto& c : o->components())
            if (!isDisplayOnly(*c)) return o;
        eng::Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return hit;
}

bool isControl(const eng::GameObject& o) {
    // An enabled Button settles the answer alone; a disabled one leaves it to the other two
    // components.
    if (auto* b = o.getComponent<eng::Button>(); b && b->enabled()) return b->interactable;
    auto on = [](const eng::Component* c) { return c && c->enabled(); };
    return on(o.getComponent<eng::TouchControl>()) || on(o.getComponent<prowl::HoldToFillButton>());
}

eng::Button* buttonAbove(eng::GameObject* o) {
    while (o) {
        if (auto* b = o->getComponent<eng::Button>()) return b;
        if (o->getComponent<eng::Canvas>()) return nullptr;
        eng::Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace desk
