#pragma once
// Layout checks on the shipped screens: which of a screen's visible controls overlap in the
// 1280 x 720 reference layout. A control is a text or a button; a button's own label and
// badges (anything under a button) belong to that button.

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

namespace prowl::test {

inline bool underAButton(const eng::GameObject& o, const eng::GameObject& root) {
    for (const eng::Transform* t = o.transform().parent(); t && &t->gameObject() != &root; t = t->parent())
        if (t->gameObject().getComponent<eng::Button>()) return true;
    return false;
}

inline void collectControls(const eng::GameObject& o, const eng::GameObject& root,
                            std::vector<const eng::GameObject*>& out) {
    if (!o.activeInHierarchy()) return;
    if (&o != &root && o.getComponent<eng::UIRect>() &&
        (o.getComponent<eng::Text>() || o.getComponent<eng::Button>()) && !underAButton(o, root))
        out.push_back(&o);
    for (const eng::Transform* c : o.transform().children()) collectControls(c->gameObject(), root, out);
}

// "A / B" for every two visible controls under `root` whose rectangles share some area.
inline std::vector<std::string> overlappingControls(const eng::GameObject& root) {
    std::vector<const eng::GameObject*> controls;
    collectControls(root, root, controls);
    std::vector<std::string> out;
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const eng::Rect a = controls[i]->getComponent<eng::UIRect>()->canvasRect();
            const eng::Rect b = controls[j]->getComponent<eng::UIRect>()->canvasRect();
            const bool apart =
                a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            if (!apart) out.push_back(controls[i]->path() + " / " + controls[j]->path());
        }
    return out;
}

}  // namespace prowl::test
