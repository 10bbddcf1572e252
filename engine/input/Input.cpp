/*
 * Holds axis values and button states by name and answers edge queries against one shared frame
 * number. Feeding a press or release stamps the button with the coming frame, and buttonDown() and
 * buttonUp() compare that stamp with the current frame, so edges expire without being reset.
 * setAxis() may press or release too, and state() and setState() carry the whole source out and in
 * as JSON.
 */
#include "engine/input/Input.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace eng {

namespace {
// Shared by every source, so one setFrame() call moves touch() and keys() together.
int64_t gFrame = 0;
}

void InputSource::setFrame(int64_t frame) { gFrame = frame; }
int64_t InputSource::frame() { return gFrame; }

float InputSource::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.f : it->second;
}

const InputSource::Button* InputSource::findButton(std::string_view name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : &it->second;
}

InputSource::Button& InputSource::buttonRef(std::string_view name) {
    // The transparent hash lets a string_view be looked up directly; a std::string is built only
    // for a new name.
    auto it = buttons_.find(name);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Button{}).first;
    return it->second;
}

bool InputSource::button(std::string_view name) const {
    const Button* b = findButton(name);
    return b && b->held;
}

bool InputSource::buttonDown(std::string_view name) const {
    const Button* b = findButton(name);
    return b && b->downFrame == gFrame;
}

bool InputSource::buttonUp(std::string_view name) const {
    const Button* b = findButton(name);
    return b && b->upFrame == gFrame;
}

void InputSource::setAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    float old = it == axes_.end() ? 0.f : it->second;
    if (it == axes_.end()) axes_.emplace(std::string(name), value);
    else it->second = value;
    if (axesDriveButtons_ && (name == "Horizontal" || name == "Vertical")) {
        // Only leaving or reaching exactly 0 makes an edge: 0 to 0.3 presses, 0.3 to -0.5 changes
        // nothing, -0.5 to 0 releases.
        bool was = old != 0.f, now = value != 0.f;
        if (now && !was) press(name);
        if (!now && was) release(name);
    }
}

void InputSource::press(std::string_view name) {
    Button& b = buttonRef(name);
    // A repeated press while held must not renew the down edge.
    if (b.held) return;
    b.held = true;
    // Pressed while the frame is 41, the button reads as down in frame 42 only; a release before
    // then puts its up edge on 42 too.
    b.downFrame = gFrame + 1;
}

void InputSource::release(std::string_view name) {
    Button& b = buttonRef(name);
    if (!b.held) return;
    b.held = false;
    b.upFrame = gFrame + 1;
}

void InputSource::clear() {
    for (auto& [n, v] : axes_) v = 0.f;
    // Edges go too: a new world restarts the frame count and would replay stale ones.
    for (auto& [n, b] : buttons_) b = Button{};
}

nlohmann::json InputSource::state() const {
    nlohmann::json axes = nlohmann::json::object(), buttons = nlohmann::json::object();
    for (const auto& [name, value] : axes_) axes[name] = value;
    // The stamps are absolute frame numbers, so a saved edge shows again only when the frame count
    // matches it.
    for (const auto& [name, b] : buttons_) buttons[name] = {b.held, b.downFrame, b.upFrame};
    return {{"axes", axes}, {"buttons", buttons}};
}

bool InputSource::setState(const nlohmann::json& state, std::string& problem) {
    // find() on a JSON value that is not an object gives end(), so the lookups may precede the
    // is_object() check.
    auto axes = state.find("axes");
    auto buttons = state.find("buttons");
    if (!state.is_object() || axes == state.end() || !axes->is_object() || buttons == state.end() ||
        !buttons->is_object()) {
        problem = "input state wants {\"axes\": {...}, \"buttons\": {...}}";
        return false;
    }
    // Both maps are filled aside, so a bad entry found halfway has changed nothing yet.
    decltype(axes_) newAxes;
    decltype(buttons_) newButtons;
    for (const auto& [name, v] : axes->items()) {
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            problem = "input axis \"" + name + "\" is not a number";
            return false;
        }
        newAxes.emplace(name, v.get<float>());
    }
    for (const auto& [name, v] : buttons->items()) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_boolean() || !v[1].is_number_integer() ||
            !v[2].is_number_integer()) {
            problem = "input button \"" + name + "\" wants [held, down frame, up frame]";
            return false;
        }
        newButtons.emplace(name, Button{v[0].get<bool>(), v[1].get<int64_t>(), v[2].get<int64_t>()});
    }
    axes_ = std::move(newAxes);
    buttons_ = std::move(newButtons);
    return true;
}

InputSource& touch() {
    static InputSource s(true);
    return s;
}

InputSource& keys() {
    static InputSource s(false);
    return s;
}

}  // namespace eng
