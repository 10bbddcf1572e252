/*
 * Turns the laid-out UI items into a list of controls a press would reach, and picks from it the
 * one that keys act on. The list is built afresh from the items given on each query, so a covered
 * control drops out by itself; what lasts between calls is the focused object and whether its ring
 * shows. Moving and pressing use reading order, while backing out goes topmost first.
 */
#include "app/desktop/FocusNav.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace desk {

namespace {

eng::Vec2 centre(const eng::Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

// Controls a press would reach now, topmost first.
std::vector<Focusable> visibleControls(const std::vector<UiItem>& items) {
    // Later items lie on top, so the walk goes backwards. A covered graphic does not mark its
    // control as seen, so another graphic of the same control can still qualify it.
    std::vector<Focusable> out;
    std::set<const eng::GameObject*> seen;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->raycastTarget || it->rect.width <= 0 || it->rect.height <= 0) continue;
        eng::GameObject* control = pointerTarget(it->object);
        if (!isControl(*control) || seen.count(control)) continue;
        if (eng::GameObject* hit = hitTest(items, centre(it->rect)); !hit || pointerTarget(hit) != control) continue;
        seen.insert(control);
        // The graphic hit may belong to a child, so the control's own rectangle is used when it is
        // among the items.
        eng::Rect r = it->rect;
        if (control != it->object)
            for (const UiItem& c : items)
                if (c.object == control) r = c.rect;
        out.push_back({control, r});
    }
    return out;
}

bool isAncestor(const eng::GameObject& a, const eng::GameObject& o) {
    for (eng::Transform* p = o.transform().parent(); p; p = p->parent())
        if (&p->gameObject() == &a) return true;
    return false;
}

// Methods whose buttons leave what is open without doing anything else.
bool backMethod(const std::string& m) {
    static const std::set<std::string> kBack = {"Resume",   "CloseTips", "NowatchVideo",      "NoWatchVideo",
                                                "BuyLater", "NoPress",   "ifVideoNotWatched", "close"};
    return kBack.count(m) > 0;
}

// One binding that does anything else, such as hiding a panel the button does not sit in, rules
// the button out; so does an empty click list.
bool backsOut(const eng::Button& b) {
    if (b.onClick.empty()) return false;
    for (const eng::ButtonBinding& bind : b.onClick) {
        if (bind.method == eng::kSetActiveMethod) {
            const eng::GameObject* t = bind.target.get();
            if (bind.arg != "false" || !t || !isAncestor(*t, b.gameObject())) return false;
        } else if (!backMethod(bind.method)) {
            return false;
        }
    }
    return true;
}

bool calls(const eng::Button& b, const std::string& method) {
    for (const eng::ButtonBinding& bind : b.onClick)
        if (bind.method == method) return true;
    return false;
}

}  // namespace

std::vector<Focusable> focusables(const std::vector<UiItem>& items) {
    std::vector<Focusable> v = visibleControls(items);
    std::stable_sort(v.begin(), v.end(), [](const Focusable& a, const Focusable& b) { return a.rect.y < b.rect.y; });
    // Rows: a control whose centre is level with the row's first one joins that row.
    std::vector<Focusable> out;
    // Level means centres less than half the smaller height apart: heights 40 and 20 with centres
    // at 100 and 109 share a row (9 < 10), at 111 they do not.
    for (size_t i = 0; i < v.size();) {
        const float cy = centre(v[i].rect).y, h = v[i].rect.height;
        size_t j = i;
        while (j < v.size() && std::fabs(centre(v[j].rect).y - cy) < 0.5f * std::min(h, v[j].rect.height)) ++j;
        // A zero height fails its own test, as 0 < 0 is false; taking that one control as a row
        // keeps the loop advancing.
        if (j == i) j = i + 1;
        std::stable_sort(v.begin() + static_cast<long>(i), v.begin() + static_cast<long>(j),
                         [](const Focusable& a, const Focusable& b) { return a.rect.x < b.rect.x; });
        out.insert(out.end(), v.begin() + static_cast<long>(i), v.begin() + static_cast<long>(j));
        i = j;
    }
    return out;
}

eng::GameObject* FocusNav::focused(const std::vector<UiItem>& items) const {
    eng::GameObject* f = focus_.get();
    if (!f) return nullptr;
    for (const Focusable& c : focusables(items))
        if (c.control == f) return f;
    return nullptr;
}

bool FocusNav::ring(const std::vector<UiItem>& items, eng::Rect& out) const {
    if (!ring_) return false;
    eng::GameObject* f = focus_.get();
    if (!f) return false;
    for (const Focusable& c : focusables(items))
        if (c.control == f) {
            out = c.rect;
            return true;
        }
    return false;
}

void FocusNav::move(const std::vector<UiItem>& items, NavMove m) {
    const std::vector<Focusable> all = focusables(items);
    ring_ = true;
    if (all.empty()) {
        focus_ = {};
        return;
    }
    auto at = std::find_if(all.begin(), all.end(), [&](const Focusable& c) { return c.control == focus_.get(); });
    if (at == all.end()) {
        focus_ = (m == NavMove::Previous ? all.back() : all.front()).control;
        return;
    }
    const size_t i = static_cast<size_t>(at - all.begin());
    if (m == NavMove::Next || m == NavMove::Previous) {
        // Adding n before taking 1 away keeps the unsigned index from going below zero: with 4
        // controls, Previous from 0 gives 3.
        size_t n = all.size();
        focus_ = all[m == NavMove::Next ? (i + 1) % n : (i + n - 1) % n].control;
        return;
    }
    const eng::Vec2 dir = m == NavMove::Left    ? eng::Vec2{-1, 0}
                          : m == NavMove::Right ? eng::Vec2{1, 0}
                          : m == NavMove::Up    ? eng::Vec2{0, -1}
                                                : eng::Vec2{0, 1};
    const eng::Vec2 from = centre(at->rect);
    const Focusable* best = nullptr;
    float bestScore = 0;
    // Straying sideways costs double: a control 100 to the right scores 100, one 60 right and 30
    // down scores 120 and loses. With no centre more than a pixel ahead, the focus stays.
    for (const Focusable& c : all) {
        if (c.control == at->control) continue;
        eng::Vec2 d = centre(c.rect) - from;
        float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = &c;
            bestScore = score;
        }
    }
    if (best) focus_ = best->control;
}

eng::GameObject* FocusNav::pressTarget(const std::vector<UiItem>& items) {
    if (eng::GameObject* f = focused(items)) return f;
    const std::vector<Focusable> all = focusables(items);
    if (all.size() == 1) {
        focus_ = all.front().control;
        return all.front().control;
    }
    // The first press puts the focus on the first control, and a second one acts on it.
    move(items, NavMove::Next);
    return nullptr;
}

eng::GameObject* backControl(const std::vector<UiItem>& items) {
    const std::vector<Focusable> controls = visibleControls(items);
    // All controls are tried as closing buttons before a pause button is looked for, so an open
    // panel is closed first.
    for (const Focusable& c : controls)
        if (auto* b = c.control->getComponent<eng::Button>(); b && backsOut(*b)) return c.control;
    for (const Focusable& c : controls)
        if (auto* b = c.control->getComponent<eng::Button>(); b && calls(*b, "exit")) return c.control;
    return nullptr;
}

bool paysUnwatchedVideo(const eng::Button& b) {
    return calls(b, "ifVideoWatched") || calls(b, "WatchVideoForReviveAndReward");
}

const std::string& desktopPrompt(const std::string& text) {
    static const std::map<std::string, std::string> kPrompts = {
        {"Tap to continue", "Press Enter or click to continue"},
    };
    // The result refers to the table or to the caller's own string, so that string must outlive
    // its use.
    auto it = kPrompts.find(text);
    return it == kPrompts.end() ? text : it->second;
}

}  // namespace desk
