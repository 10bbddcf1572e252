#include "app/headless/InputScript.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"

namespace prowl::headless {

namespace {

using Kind = InputEvent::Kind;

struct Verb {
    const char* word;
    Kind kind;
};
constexpr Verb kVerbs[] = {{"axis", Kind::Axis},        {"press", Kind::Press}, {"release", Kind::Release},
                           {"tap", Kind::Tap},          {"hold", Kind::Hold},   {"click", Kind::Click},
                           {"down", Kind::PointerDown}, {"up", Kind::PointerUp}};

// "Name[2]" -> ("Name", 2); a plain name is index 0.
std::pair<std::string, int> splitIndex(const std::string& part) {
    if (part.size() > 3 && part.back() == ']') {
        size_t open = part.rfind('[');
        if (open != std::string::npos && open > 0) {
            try {
                return {part.substr(0, open), std::stoi(part.substr(open + 1))};
            } catch (...) {}
        }
    }
    return {part, 0};
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string formatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

bool parseInputScript(std::istream& in, const std::string& label, std::vector<TimedEvent>& out, std::string& error) {
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = label + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string when, verb;
        words >> when >> verb;
        TimedEvent te;
        try {
            size_t used = 0;
            if (when.size() > 1 && when[0] == 'f') {
                te.frame = std::stoll(when.substr(1), &used);
                if (*te.frame < 1) return fail("frame numbers start at 1");
            } else if (when.size() > 1 && when[0] == 't') {
                te.seconds = std::stod(when.substr(1), &used);
                if (!(te.seconds >= 0)) return fail("time must not be negative");
            }
            if (used != when.size() - 1) throw std::invalid_argument(when);
        } catch (const std::exception&) {
            return fail("expected f<frame> or t<seconds>, got '" + when + "'");
        }
        // The rest of the line: names may hold spaces ("Mouse X", "Pause Panel/Resume"), so a
        // trailing number or direction is split off the end.
        std::string rest;
        std::getline(words, rest);
        rest = trim(rest);
        auto splitLast = [&](std::string& head, std::string& last) {
            size_t space = rest.find_last_of(" \t");
            if (space == std::string::npos) {
                head.clear();
                last = rest;
            } else {
                head = trim(rest.substr(0, space));
                last = rest.substr(space + 1);
            }
        };
        if (verb == "key") {
            std::string name, dir;
            splitLast(name, dir);
            std::optional<float> value;
            if (dir != "down" && dir != "up") {
                try {
                    size_t used = 0;
                    float v = std::stof(dir, &used);
                    if (used == dir.size() && std::isfinite(v)) value = v;
                } catch (const std::exception&) {}
            }
            if (name.empty() || (dir != "down" && dir != "up" && !value))
                return fail("key wants a name and down, up or an axis value");
            if (value) te.event = {Kind::KeyAxis, name, *value};
            else te.event = {dir == "down" ? Kind::KeyDown : Kind::KeyUp, name, 0};
        } else {
            const Verb* found = nullptr;
            for (const Verb& v : kVerbs)
                if (verb == v.word) found = &v;
            if (!found) return fail("unknown event '" + verb + "'");
            te.event.kind = found->kind;
            if (found->kind == Kind::Axis || found->kind == Kind::Hold) {
                std::string number;
                splitLast(te.event.name, number);
                if (te.event.name.empty()) return fail(verb + " wants a name and a number");
                try {
                    size_t used = 0;
                    te.event.value = std::stof(number, &used);
                    if (used != number.size() || !std::isfinite(te.event.value)) throw std::invalid_argument(number);
                } catch (const std::exception&) {
                    return fail(verb + " wants a number, got '" + number + "'");
                }
                if (found->kind == Kind::Hold && te.event.value < 0) return fail("hold wants a non-negative time");
            } else {
                te.event.name = rest;
            }
            if (te.event.name.empty()) return fail(verb + " wants a name");
        }
        if (!out.empty()) {
            const TimedEvent& last = out.back();
            bool backwards = te.frame && last.frame     ? *te.frame < *last.frame
                             : !te.frame && !last.frame ? te.seconds < last.seconds
                                                        : false;
            if (backwards) return fail("events must be in time order");
        }
        out.push_back(std::move(te));
    }
    return true;
}

std::string objectPath(const eng::GameObject& o) {
    auto indexAmongSiblings = [&](const eng::GameObject& x) {
        int k = 0;
        if (const eng::Transform* parent = x.transform().parent()) {
            for (const eng::Transform* c : parent->children()) {
                if (&c->gameObject() == &x) break;
                if (c->gameObject().name() == x.name()) ++k;
            }
        } else {
            for (const auto& other : eng::world().objects()) {
                if (other.get() == &x) break;
                if (other->isLive() && !other->transform().parent() && other->name() == x.name()) ++k;
            }
        }
        return k;
    };
    std::string path;
    for (const eng::GameObject* x = &o; x;
         x = x->transform().parent() ? &x->transform().parent()->gameObject() : nullptr) {
        int k = indexAmongSiblings(*x);
        std::string part = k ? x->name() + "[" + std::to_string(k) + "]" : x->name();
        path = path.empty() ? part : part + "/" + path;
    }
    return path;
}

eng::GameObject* resolvePath(const eng::World& w, const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream s(path);
    while (std::getline(s, part, '/')) parts.push_back(part);
    if (parts.empty()) return nullptr;
    auto [rootName, rootIndex] = splitIndex(parts[0]);
    eng::GameObject* at = nullptr;
    int seen = 0;
    for (const auto& o : w.objects())
        if (o->isLive() && !o->transform().parent() && o->name() == rootName && seen++ == rootIndex) {
            at = o.get();
            break;
        }
    for (size_t i = 1; at && i < parts.size(); ++i) {
        auto [name, index] = splitIndex(parts[i]);
        eng::GameObject* next = nullptr;
        int n = 0;
        for (eng::Transform* c : at->transform().children())
            if (c->gameObject().name() == name && n++ == index) {
                next = &c->gameObject();
                break;
            }
        at = next;
    }
    return at;
}

void InputFeed::write(const char* verb, const std::string& name, const std::string& extra) {
    if (!record_) return;
    *record_ << 'f' << frame_ << ' ' << verb << ' ' << name;
    if (!extra.empty()) *record_ << ' ' << extra;
    *record_ << '\n';
}

void InputFeed::beginFrame(int64_t frame, double seconds) {
    frame_ = frame;
    seconds_ = seconds;
    for (size_t i = 0; i < pending_.size();) {
        const Pending& p = pending_[i];
        bool due = p.seconds >= 0 ? seconds_ + 1e-9 >= p.seconds : frame_ >= p.frame;
        if (due) {
            apply({Kind::Release, p.name, 0});
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void InputFeed::apply(const InputEvent& e) {
    eng::InputSource& touch = eng::touch();
    switch (e.kind) {
        case Kind::Axis:
            if (touch.axis(e.name) == e.value) return;
            touch.setAxis(e.name, e.value);
            write("axis", e.name, formatFloat(e.value));
            return;
        case Kind::Press:
            if (touch.button(e.name)) return;
            touch.press(e.name);
            write("press", e.name);
            return;
        case Kind::Release:
            if (!touch.button(e.name)) return;
            touch.release(e.name);
            write("release", e.name);
            return;
        case Kind::Tap:
            apply({Kind::Press, e.name, 0});
            pending_.push_back({e.name, frame_ + 1, -1});
            return;
        case Kind::Hold:
            apply({Kind::Press, e.name, 0});
            pending_.push_back({e.name, 0, seconds_ + e.value});
            return;
        case Kind::KeyDown:
        case Kind::KeyUp: {
            bool down = e.kind == Kind::KeyDown;
            if (eng::keys().button(e.name) == down) return;
            eng::keys().setHeld(e.name, down);
            write("key", e.name, down ? "down" : "up");
            return;
        }
        case Kind::KeyAxis:
            if (eng::keys().axis(e.name) == e.value) return;
            eng::keys().setAxis(e.name, e.value);
            write("key", e.name, formatFloat(e.value));
            return;
        case Kind::Click:
        case Kind::PointerDown:
        case Kind::PointerUp: {
            eng::GameObject* target = resolvePath(*world_, e.name);
            if (!target) {
                eng::Log::warning("input: no object at '" + e.name + "'");
                return;
            }
            const char* verb = e.kind == Kind::Click ? "click" : e.kind == Kind::PointerDown ? "down" : "up";
            // Written before it runs: a click may load a scene and change every path.
            write(verb, objectPath(*target));
            if (e.kind == Kind::Click) eng::ui::click(*target);
            else if (e.kind == Kind::PointerDown) eng::ui::pointerDown(*target);
            else eng::ui::pointerUp(*target);
            return;
        }
    }
}

bool InputFeed::due(const TimedEvent& te) const {
    return te.frame ? *te.frame <= frame_ : te.seconds <= seconds_ + 1e-9;
}

void InputFeed::applyDue(std::vector<TimedEvent>& script, size_t& next) {
    while (next < script.size() && due(script[next])) apply(script[next++].event);
}

void InputFeed::skipDue(const std::vector<TimedEvent>& script, size_t& next) const {
    while (next < script.size() && due(script[next])) ++next;
}

}  // namespace prowl::headless
