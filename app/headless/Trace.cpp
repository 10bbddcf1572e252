/*
 * Writes chosen values of a running world as lines of JSON, one for each traced frame. watch()
 * turns a comma-separated list into items and checks their names against the registry and the
 * statics, so value() can look them up later without reporting errors. Sounds are the exception to
 * plain sampling: write() collects them even on frames that get no line, and holds them until the
 * next line takes them. It should therefore be called for each frame, not just the traced ones.
 * addFields() gives the same values for a line of the caller's own and leaves the collected sounds
 * alone.
 */
#include "app/headless/Trace.h"

#include <array>
#include <ostream>
#include <sstream>
#include <string_view>

#include "app/headless/InputScript.h"
#include "engine/components/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/ui/UI.h"

namespace prowl::headless {

namespace {

using Json = nlohmann::json;

// Has to agree with objectField, which treats a name it does not test for as "components": a name
// added here alone would pass watch() and then trace the component list.
constexpr std::array<std::string_view, 9> kObjectFields = {"tag",        "layer",    "name",     "path",      "active",
                                                           "activeSelf", "position", "rotation", "components"};

Json vec(eng::Vec3 v) { return Json::array({v.x, v.y, v.z}); }
Json rect(const eng::Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }

// The object itself, read as the pseudo-component "object".
Json objectField(const eng::GameObject& o, const std::string& field) {
    if (field == "tag") return o.tag();
    if (field == "layer") return o.layer();
    if (field == "name") return o.name();
    if (field == "path") return objectPath(o);
    if (field == "active") return o.activeInHierarchy();
    if (field == "activeSelf") return o.activeSelf();
    if (field == "position") return vec(o.transform().position());
    if (field == "rotation") return vec(o.transform().eulerAngles());
    // What is left is "components": type name to enabled flag. Two components of one type share a
    // key, and the later one's flag stays.
    Json all = Json::object();
    for (const auto& c : o.components())
        if (c->typeInfo()) all[c->typeInfo()->name] = c->enabled();
    return all;
}

// Shell-style wildcards: '*' any run of characters, '?' any one.
bool matches(std::string_view pattern, std::string_view name) {
    // star is the place of the last '*' met and resume the place in the name where its run
    // currently ends. Only the last star is ever retried, so no recursion is needed.
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // A mismatch lets the last star swallow one more character and tries again behind it.
            // For "*ab" against "aab", the first try fails at the second a; resume goes from 0 to
            // 1 and "ab" then matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so only trailing stars, skipped above, may be left over: "ab*" matches
    // "ab" and "ab?" does not.
    return p == pattern.size();
}

// Slot in the upper half and generation in the lower: slot 3, generation 2 gives 0x300000002. The
// same slot with another generation is another key, so its play count starts afresh.
uint64_t lifeKey(eng::LifeId id) { return (uint64_t(id.slot) << 32) | id.gen; }

}  // namespace

// Appends to the items already watched. When an item is refused, those before it in the list have
// already been added.
bool Trace::watch(const std::string& fields, std::string& error) {
    std::istringstream list(fields);
    std::string item;
    auto refuse = [&](const std::string& why) {
        error = "--watch " + item + ": " + why;
        return false;
    };
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        Item it;
        it.label = item;
        auto after = [&](std::string_view prefix) { return item.substr(prefix.size()); };
        // The fixed words and prefixes are tested before the general object form, so an object
        // called "static", "count" or "active" cannot be named at the start of an item.
        if (item == "audio" || item == "gui" || item == "ui") {
            it.form = item == "audio" ? Form::Audio : item == "gui" ? Form::Gui : Form::Ui;
            audio_ = audio_ || it.form == Form::Audio;
        } else if (item.rfind("static.", 0) == 0) {
            std::string rest = after("static.");
            size_t dot = rest.find('.');
            it.form = Form::Static;
            // static.Game.coins gives class Game and name coins. Without a second dot the whole
            // rest becomes the class and the name stays empty, which leaves the refusal to the
            // lookup below.
            it.component = rest.substr(0, dot);
            it.field = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
            if (!eng::Statics::find(it.component, it.field)) {
                std::string known;
                for (const auto& s : eng::Statics::fields())
                    if (s.owner == it.component) known += (known.empty() ? "" : ", ") + s.name;
                return refuse("no such static (" + it.component + " has: " + (known.empty() ? "none" : known) + ")");
            }
        } else if (item.rfind("count.", 0) == 0 || item.rfind("active.", 0) == 0) {
            bool active = item[0] == 'a';
            it.form = active ? Form::ActiveCount : Form::Count;
            it.object = after(active ? "active." : "count.");
            if (it.object.empty()) return refuse("wants a name pattern");
        } else {
            // The last two dots do the splitting, so an object's name may hold dots itself:
            // Enemy.01.Health.hp is object Enemy.01, component Health, field hp.
            size_t last = item.rfind('.');
            size_t middle = last == std::string::npos || last == 0 ? std::string::npos : item.rfind('.', last - 1);
            if (middle == std::string::npos || middle == 0 || last + 1 == item.size() || middle + 1 == last)
                return refuse("wants object.Component.field, static.Class.name, count.pattern, active.pattern, "
                              "audio, gui or ui");
            it.object = item.substr(0, middle);
            it.component = item.substr(middle + 1, last - middle - 1);
            it.field = item.substr(last + 1);
            if (it.component == "object" || it.component == "transform") {
                it.form = Form::Object;
                bool known = false;
                for (std::string_view f : kObjectFields) known = known || f == it.field;
                if (!known)
                    return refuse("an object has tag, layer, name, path, active, activeSelf, position, rotation, "
                                  "components");
            } else {
                const eng::TypeInfo* t = eng::Registry::get().find(it.component);
                if (!t || !t->isComponent) return refuse("unknown component type '" + it.component + "'");
                // The same three sources in the same order as in value(), whose final step takes a
                // name that is neither field nor property to be "enabled".
                if (!t->field(it.field) && !t->property(it.field) && it.field != "enabled") {
                    std::string known;
                    for (const auto& f : t->fields) known += f.name + ", ";
                    for (const auto& p : t->properties) known += p.name + ", ";
                    return refuse(it.component + " has no field or property '" + it.field + "' (" + known + "enabled)");
                }
            }
        }
        items_.push_back(std::move(it));
    }
    // Reached for an empty list or one of commas only, since empty items are skipped rather than
    // refused.
    if (items_.empty()) {
        error = "--watch names no field";
        return false;
    }
    return true;
}

Json Trace::value(const Item& it, const eng::World& w) const {
    switch (it.form) {
        // The result is used without a null test because watch() accepted the item only after
        // finding this static.
        case Form::Static: return eng::Statics::find(it.component, it.field)->read();
        case Form::Count:
        case Form::ActiveCount: {
            int n = 0;
            for (const auto& o : w.objects())
                if (o->isLive() && (it.form == Form::Count || o->activeInHierarchy()) && matches(it.object, o->name()))
                    ++n;
            return n;
        }
        case Form::Audio: return sounds_;
        case Form::Gui: {
            Json list = Json::array();
            for (const eng::DrawCommand& d : eng::gui::drawList()) {
                if (d.kind == eng::DrawCommand::Kind::Label)
                    list.push_back({{"label", d.text}, {"rect", rect(d.rect)}});
                else list.push_back({{"texture", d.texture ? Json(d.texture->name) : Json()}, {"rect", rect(d.rect)}});
            }
            return list;
        }
        case Form::Ui: {
            Json screen = Json::object();
            // Keyed by object path, so rectangles of objects with the same path share one entry
            // and the later one stays.
            for (const eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::UIRect))))
                if (c->isActiveAndEnabled())
                    screen[objectPath(c->gameObject())] = rect(static_cast<const eng::UIRect*>(c)->canvasRect());
            return screen;
        }
        case Form::Object:
        case Form::Field: break;
    }
    // A name without a slash is searched for anywhere in the world, while a path is followed from
    // the scene root. A missing object or component gives null, so the key stays in the line while
    // the object is gone.
    eng::GameObject* o = it.object.find('/') == std::string::npos ? w.find(it.object) : resolvePath(w, it.object);
    if (!o) return nullptr;
    if (it.form == Form::Object) return objectField(*o, it.field);
    eng::Component* c = o->getComponent(std::string_view(it.component));
    if (!c) return nullptr;
    const eng::TypeInfo* t = c->typeInfo();
    if (const eng::FieldInfo* f = t->field(it.field)) return f->type->write(f->access(c->registrySelf()));
    if (const eng::PropertyInfo* p = t->property(it.field)) return p->read(c->registrySelf());
    return c->enabled();
}

void Trace::gatherAudio(const eng::World& w) {
    for (const eng::Component* c : w.objectsOfType(std::type_index(typeid(eng::AudioSource)))) {
        const eng::AudioPlayer& player = static_cast<const eng::AudioSource*>(c)->player();
        // A source met for the first time starts at 0, so the plays it already has are reported as
        // new.
        uint64_t& seen = playsSeen_[lifeKey(c->life())];
        uint64_t fresh = player.playCount() - seen;
        seen = player.playCount();
        const auto& events = player.events();
        // Takes the newest events, at most as many as are kept. With 7 plays, 4 of them seen and 5
        // events held, fresh is 3 and the loop starts at index 2; with only 2 events held it
        // starts at 0.
        size_t first = events.size() - std::min<size_t>(events.size(), static_cast<size_t>(fresh));
        for (size_t i = first; i < events.size(); ++i)
            sounds_.push_back({{"source", objectPath(c->gameObject())},
                               {"clip", events[i].clip},
                               {"volume", events[i].volume},
                               {"oneShot", events[i].oneShot}});
    }
}

// Audio stays an empty list here, because the collected sounds belong to the next line of write()
// and this method neither reports nor clears them.
void Trace::addFields(Json& line, const eng::World& w) const {
    for (const Item& it : items_) line[it.label] = it.form == Form::Audio ? Json::array() : value(it, w);
}

void Trace::write(std::ostream& out, const eng::World& w, int64_t frame, double time) {
    if (items_.empty()) return;
    // Comes before the frame test on purpose: with every_ at 3, a sound started on frame 4 is
    // collected then and appears in the line of frame 6.
    if (audio_) gatherAudio(w);
    if (frame % every_ != 0) return;
    Json line = {{"frame", frame}, {"time", time}, {"scene", w.activeScene().name}};
    for (const Item& it : items_) line[it.label] = value(it, w);
    // The replace handler puts a substitute character for invalid UTF-8 in names or texts, where
    // the default setting would throw and end the trace. The indent of -1 keeps each record on one
    // line.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    // Cleared only once a line has carried the sounds, so none is reported twice and skipped
    // frames lose none.
    sounds_ = Json::array();
}

}  // namespace prowl::headless
