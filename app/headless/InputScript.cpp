/*
 * Reads input scripts into timed events and carries events out on the input layers, the UI and the
 * world. parseInputScript() checks each line and appends to a list in time order; each frame,
 * beginFrame() must set the clock before applyDue() runs the events that have come due.
 * InputFeed::apply() is where events take effect, whether they come from a script, from other code
 * or from a queued release. When a recording stream is set, it writes what it does as "f<frame>"
 * lines. objectPath() and resolvePath() are inverses and must count same-named objects alike.
 */
#include "app/headless/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/headless/Stage.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"

namespace prowl::headless {

namespace {

using Kind = InputEvent::Kind;

struct Verb {
    const char* word;
    Kind kind;
};
// Verbs followed by a name, or by a name and a number. "key" and the stage verbs have their own
// branches in parseInputScript().
constexpr Verb kVerbs[] = {{"axis", Kind::Axis},        {"press", Kind::Press},  {"release", Kind::Release},
                           {"tap", Kind::Tap},          {"hold", Kind::Hold},    {"click", Kind::Click},
                           {"down", Kind::PointerDown}, {"up", Kind::PointerUp}, {"keyaxis", Kind::KeyAxis}};

// "Name[2]" -> ("Name", 2); a plain name is index 0.
std::pair<std::string, int> splitIndex(const std::string& part) {
    // The shortest indexed form, "a[0]", has four characters, and `open > 0` keeps the name from
    // being empty.
    if (part.size() > 3 && part.back() == ']') {
        size_t open = part.rfind('[');
        if (open != std::string::npos && open > 0) {
            try {
                // stoi stops at the closing bracket. When it throws, as for "Door[x]", the whole
                // text is used as a plain name with index 0.
                return {part.substr(0, open), std::stoi(part.substr(open + 1))};
            } catch (...) {}
        }
    }
    return {part, 0};
}

}  // namespace

// Carriage returns are stripped too, so scripts with Windows line ends parse alike. A blank string
// gives an empty one.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A whole decimal number as written in scripts ("2.5", "-1", "1e3"): no blanks, no hex,
// nothing after it, finite.
bool parseNumber(const std::string& text, double& out) {
    // strtod alone would accept leading blanks, hex, "inf" and "nan", so the characters are
    // checked first.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    // The end check refuses leftovers such as "1e" or "1-2". `out` is written only on success.
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// "f<N>" (a frame number) or "t<S>" (seconds) into `te`.
bool parseWhen(const std::string& when, TimedEvent& te) {
    if (when.size() < 2) return false;
    const std::string number = when.substr(1);
    if (when[0] == 't') return parseNumber(number, te.seconds);
    // Digits only, since from_chars would also take a minus sign. A number too large for int64_t
    // is refused by the error check below.
    if (when[0] != 'f' || number.find_first_not_of("0123456789") != std::string::npos) return false;
    int64_t frame = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frame);
    if (ec != std::errc() || end != number.data() + number.size()) return false;
    // A set `frame` is what marks the event as frame-timed; otherwise `seconds` applies.
    te.frame = frame;
    return true;
}

// Nine significant digits are enough to read any finite float back to the same value: 0.1f becomes
// "0.100000001".
std::string formatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

namespace {

// Whether `s` is well-formed UTF-8 (no stray continuation bytes, overlong forms, surrogates or
// code points past U+10FFFF): names and values of a script end up in traces, logs and
// recordings, which are UTF-8 text.
bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Number of continuation bytes the lead byte announces. A continuation byte in lead
        // position, or a lead of 0xF8 and above, gives -1.
        int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (more < 0 || s.size() - i <= static_cast<size_t>(more)) return false;
        // The mask keeps the payload of the lead byte: 5, 4 or 3 bits for 1, 2 or 3 more bytes.
        // For E2 82 AC this starts at 2, then becomes 0x82 and finally 0x20AC.
        uint32_t cp = more == 0 ? c : c & (0x3Fu >> more);
        for (int k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((b >> 6) != 0x2) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // The smallest code point that needs each length. C0 80 decodes to 0, which is below 0x80
        // and therefore overlong.
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

// Where a line's comment starts: the first '#' outside a double-quoted value (a quoted name
// or text may hold one, as recordings write them), or npos. A value is quoted when a word
// starts with '"'; it ends at the next '"' that no backslash escapes.
size_t commentStart(std::string_view line) {
    // A quote inside a word does not open a value, and a quote that is never closed hides every
    // later '#' on the line.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            quoted = true;
        } else if (c == '#') {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

// Stops at the first bad line with "label:line: reason" in `error`. Events are appended to `out`,
// and those from the lines before the bad one stay there.
bool parseInputScript(std::istream& in, const std::string& label, std::vector<TimedEvent>& out, std::string& error) {
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = label + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Checked before the comment is cut off, so comments must be valid text as well.
        if (!isUtf8(line)) return fail("not UTF-8 text");
        if (std::any_of(line.begin(), line.end(), [](char c) {
                return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7f;
            }))
            return fail("holds a control character");
        if (size_t hash = commentStart(line); hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string when, verb;
        words >> when >> verb;
        TimedEvent te;
        if (!parseWhen(when, te)) return fail("expected f<frame> or t<seconds>, got '" + when + "'");
        if (te.frame && *te.frame < 1) return fail("frame numbers start at 1");
        if (!te.frame && te.seconds < 0) return fail("time must not be negative");
        // The rest of the line: names may hold spaces ("Mouse X", "Pause Panel/Resume"), so a
        // trailing number or direction is split off the end.
        std::string rest;
        std::getline(words, rest);
        rest = trim(rest);
        // "Mouse X 2.5" splits into "Mouse X" and "2.5". A single word goes to `last` and leaves
        // `head` empty, which the callers use to notice a missing part.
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
            // One word alone is a tap, so "key Space" presses and releases. A longer name needs a
            // direction, because its last word is read as one.
            if (name.empty() && !dir.empty()) te.event = {Kind::KeyTap, dir, 0};
            else if (name.empty() || (dir != "down" && dir != "up")) return fail("key wants a name and down or up");
            else te.event = {dir == "down" ? Kind::KeyDown : Kind::KeyUp, name, 0};
        } else if (isStageVerb(verb)) {
            std::string why;
            if (!parseStage(verb, rest, te.event, why)) return fail(why);
        } else {
            const Verb* found = nullptr;
            for (const Verb& v : kVerbs)
                if (verb == v.word) found = &v;
            if (!found) return fail("unknown event '" + verb + "'");
            te.event.kind = found->kind;
            if (found->kind == Kind::Axis || found->kind == Kind::KeyAxis || found->kind == Kind::Hold) {
                std::string number;
                splitLast(te.event.name, number);
                if (te.event.name.empty()) return fail(verb + " wants a name and a number");
                double value = 0;
                // Converting a double beyond the float range is undefined behaviour, so it is
                // refused before the cast.
                if (!parseNumber(number, value) || std::fabs(value) > FLT_MAX)
                    return fail(verb + " wants a number, got '" + number + "'");
                te.event.value = static_cast<float>(value);
                if (found->kind == Kind::Hold && te.event.value < 0) return fail("hold wants a non-negative time");
            } else {
                te.event.name = rest;
            }
            if (te.event.name.empty()) return fail(verb + " wants a name");
        }
        te.event.origin = label + ":" + std::to_string(lineNo);
        // applyDue() stops at the first event that is not due, so an earlier event placed after a
        // later one would run late. Only neighbours on the same clock can be compared; a frame
        // event next to a timed one passes.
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

// Builds the path from the object up to its root. The index counts earlier siblings of the same
// name and is left out when 0, so the third "Door" under "Hall" is "Hall/Door[2]".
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
                // Roots have no parent to list them, so they are counted among the world's live,
                // parentless objects. resolvePath() applies the same conditions in the same order,
                // and changing one alone would make paths point elsewhere.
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

// Walks the path from the root down. Returns null for an empty path or as soon as one part has no
// match.
eng::GameObject* resolvePath(const eng::World& w, const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream s(path);
    while (std::getline(s, part, '/')) parts.push_back(part);
    if (parts.empty()) return nullptr;
    auto [rootName, rootIndex] = splitIndex(parts[0]);
    eng::GameObject* at = nullptr;
    int seen = 0;
    // `seen++` is reached only after the other conditions hold, so it counts matching roots and
    // not all objects.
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

// Does nothing without a recording stream. Empty parts are skipped together with their space.
void InputFeed::write(const char* verb, const std::string& name, const std::string& extra) {
    if (!record_) return;
    *record_ << 'f' << frame_ << ' ' << verb;
    if (!name.empty()) *record_ << ' ' << name;
    if (!extra.empty()) *record_ << ' ' << extra;
    *record_ << '\n';
}

// Keeps the message in error_, which makes applyDue() stop. Events created in code have no origin
// and get no prefix.
bool InputFeed::fail(const InputEvent& e, const std::string& why) {
    error_ = (e.origin.empty() ? std::string() : e.origin + ": ") + why + " (frame " + std::to_string(frame_) + ")";
    return false;
}

// Sets the clock before the queued releases run, because apply() stamps recorded lines with
// frame_.
void InputFeed::beginFrame(int64_t frame, double seconds) {
    frame_ = frame;
    seconds_ = seconds;
    for (size_t i = 0; i < pending_.size();) {
        const PendingRelease& p = pending_[i];
        // A negative time marks a release bound to a frame, as queued by a tap; a hold is bound to
        // seconds.
        bool due = p.seconds >= 0 ? seconds_ + 1e-9 >= p.seconds : frame_ >= p.frame;
        if (due) {
            // `p` refers into pending_, which works because applying a release or a key-up queues
            // nothing. The entry is erased afterwards, and the index then stays put since the next
            // entry has moved into its place.
            apply({p.key ? Kind::KeyUp : Kind::Release, p.name, 0});
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool InputFeed::apply(const InputEvent& e) {
    eng::InputSource& touch = eng::touch();
    switch (e.kind) {
        case Kind::Axis:
        case Kind::KeyAxis: {
            eng::InputSource& layer = e.kind == Kind::Axis ? touch : eng::keys();
            // An unchanged value succeeds without being recorded, so callers may send the same
            // axis on every frame. Buttons and keys below follow the same rule.
            if (layer.axis(e.name) == e.value) return true;
            layer.setAxis(e.name, e.value);
            write(e.kind == Kind::Axis ? "axis" : "keyaxis", e.name, formatFloat(e.value));
            return true;
        }
        case Kind::Press:
            if (touch.button(e.name)) return true;
            touch.press(e.name);
            write("press", e.name);
            return true;
        case Kind::Release:
            if (!touch.button(e.name)) return true;
            touch.release(e.name);
            write("release", e.name);
            return true;
        // Pressed now and released by beginFrame() on the next frame: a tap in frame 10 ends in
        // frame 11. A recording therefore holds a press and a release, not a tap.
        case Kind::Tap:
            apply({Kind::Press, e.name, 0});
            pending_.push_back({e.name, frame_ + 1, -1});
            return true;
        // A hold of 0.5 at second 2 is released in the first frame that reaches 2.5. If two holds
        // of one button overlap, the earlier end lets go and the later one changes nothing.
        case Kind::Hold:
            apply({Kind::Press, e.name, 0});
            pending_.push_back({e.name, 0, seconds_ + e.value});
            return true;
        case Kind::KeyTap:
            apply({Kind::KeyDown, e.name, 0});
            pending_.push_back({e.name, frame_ + 1, -1, true});
            return true;
        case Kind::KeyDown:
        case Kind::KeyUp: {
            bool down = e.kind == Kind::KeyDown;
            if (eng::keys().button(e.name) == down) return true;
            eng::keys().setHeld(e.name, down);
            write("key", e.name, down ? "down" : "up");
            return true;
        }
        case Kind::Click:
        case Kind::PointerDown:
        case Kind::PointerUp: {
            // The path is looked up when the event runs, not when the script is parsed, so it may
            // name an object that appears later.
            eng::GameObject* target = resolvePath(*world_, e.name);
            if (!target) return fail(e, "no object at '" + e.name + "'");
            const char* verb = e.kind == Kind::Click ? "click" : e.kind == Kind::PointerDown ? "down" : "up";
            // Written before it runs: a click may load a scene and change every path.
            write(verb, objectPath(*target));
            if (e.kind == Kind::Click) eng::ui::click(*target);
            else if (e.kind == Kind::PointerDown) eng::ui::pointerDown(*target);
            else eng::ui::pointerUp(*target);
            return true;
        }
        // Only raises a flag; events after it in the same frame still run.
        case Kind::Quit:
            write("quit", "");
            quit_ = true;
            return true;
        case Kind::Set:
        case Kind::Call:
        case Kind::Static:
        case Kind::Place:
        case Kind::Host: {
            // Written first, like a click: what it does may change every path.
            write(stageText(e).c_str(), {});
            std::string why;
            if (!applyStage(*world_, e, why)) return fail(e, why);
            return true;
        }
    }
    return true;
}

bool InputFeed::due(const TimedEvent& te) const {
    // The tolerance absorbs rounding in a summed clock: ten steps of 0.1 add up to slightly less
    // than 1, yet an event at t1 should run then.
    return te.frame ? *te.frame <= frame_ : te.seconds <= seconds_ + 1e-9;
}

// `next` moves past an event before it runs, so one that fails is not tried again. An error,
// including one left from earlier, ends the loop.
void InputFeed::applyDue(std::vector<TimedEvent>& script, size_t& next) {
    while (next < script.size() && error_.empty() && due(script[next])) apply(script[next++].event);
}

// Moves past the due events without running them and without looking at error_.
void InputFeed::skipDue(const std::vector<TimedEvent>& script, size_t& next) const {
    while (next < script.size() && due(script[next])) ++next;
}

}  // namespace prowl::headless
