/*
 * Turns JSON scene and template files into object trees in a World, and writes live objects back
 * out as JSON of the same shape. Text enters through readJsonFile and parseJsonText, which enforce
 * size and nesting. Content then hands the document to a SceneFileLoader, which builds the
 * objects, queues their field values and reads those once the whole tree stands. An "instance"
 * entry re-enters Content::templateRoot from inside build, so template files are read recursively
 * while sharing one object budget and the template cache. Failures travel as DataError, gaining
 * location prefixes on the way up, until the Content functions turn them into an error string.
 */
#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data/Resources.h"

namespace eng {

using detail::brief;
using detail::checkKeys;

namespace {

// Nested calls build the message from the inside out: a "position" failure inside object 'A' reads
// "object 'A': position: ...". Other exception types pass through without a prefix.
template <class F>
void within(const std::string& where, F&& f) {
    try {
        f();
    } catch (const DataError& e) {
        throw DataError(where + ": " + e.what());
    }
}

std::string objectLabel(const GameObject& o) { return "object '" + o.path() + "'"; }

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
std::string jsonMessage(const std::exception& e) {
    std::string m = e.what();
    if (!m.empty() && m[0] == '[') {
        size_t close = m.find("] ");
        if (close != std::string::npos) m = m.substr(close + 2);
    }
    return m;
}

}  // namespace

namespace detail {
// The caller must already know that `e` is an object: asking an array iterator for key() raises a
// library exception instead of a DataError.
void checkKeys(const Json& e, std::initializer_list<const char*> allowed) {
    for (auto it = e.begin(); it != e.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) throw DataError("unknown key '" + it.key() + "'");
    }
}

// Walks with its own stack, since recursion could overflow on the very nesting it is meant to
// refuse. The document counts as level 1 and scalars count for nothing, so 64 nested arrays pass
// and a 65th throws. Documents given directly to the ...FromJson functions have not been through
// BoundedJsonBuilder, and build() recurses without a check of its own.
void checkDepth(const Json& doc) {
    std::vector<std::pair<const Json*, int>> stack{{&doc, 1}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (!v->is_structured()) continue;
        if (depth > ContentLimits::valueDepth)
            throw DataError("values nest deeper than " + std::to_string(ContentLimits::valueDepth) + " levels");
        for (const Json& child : *v) stack.push_back({&child, depth + 1});
    }
}

void checkPlainName(const std::string& name, const char* what) {
    // The explicit length 3 keeps the NUL in the search set; without it the view would end before
    // that character.
    bool plain = !name.empty() && name != "." && name != ".." &&
                 name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
    if (!plain)
        throw DataError(std::string(what) + " name " + brief(Json(name)) +
                        " is not a plain name (no folders, \"..\" or absolute paths)");
}
}  // namespace detail

// Reads one file's objects into inert trees, then their fields.
class SceneFileLoader final : public LoadContext {
public:
    SceneFileLoader(World& w, Content& c) : w_(w), c_(c) {}

    // Parentless objects in file order. They stay staged until replaceScene takes them, a template
    // keeps its one root, or discardAll drops them.
    std::vector<GameObject*> roots;
    // Called as soon as a root object exists, before its children and fields are read.
    std::function<void(GameObject&)> onRootCreated;

    // Creates or clones one object, attaches it, applies its plain properties, queues its
    // component fields, then recurses into its children. `slot` is the position in the file and
    // labels errors until the object exists; after that objectLabel takes over.
    GameObject& build(const Json& e, Transform* parent, const std::string& slot, const std::string& defaultName) {
        if (!e.is_object()) throw DataError(slot + ": expected an object, got " + brief(e));
        auto str = [&](const char* key, const std::string& fallback) {
            auto it = e.find(key);
            if (it == e.end()) return fallback;
            if (!it->is_string()) throw DataError(slot + ": '" + key + "' must be a string, got " + brief(*it));
            return it->get<std::string>();
        };
        std::string name = str("name", defaultName);

        GameObject* created = nullptr;
        if (e.contains("instance")) {
            std::string tpl = str("instance", "");
            std::string where = slot + " (instance '" + tpl + "')";
            if (tpl.empty()) throw DataError(where + ": empty template name");
            // A template's cache entry is marked `building` from the creation of its root until
            // its file is done. Meeting a marked one here means the chain has come back round: A
            // holds B and B holds A, so reading B finds A still building.
            if (auto* c = c_.cached(w_, tpl); c && c->building)
                throw DataError(where + ": template '" + tpl + "' contains an instance of itself");
            std::string err;
            // May read the template's file right now, running a second loader inside this one.
            GameObject* root = c_.templateRoot(w_, tpl, err);
            if (!root) throw DataError(where + ": " + err);
            within(where, [&] {
                // Looked up again because templateRoot may only just have made the entry. The
                // whole tree is paid for before it is cloned: the first use of a 5-object template
                // costs 10, 5 for building the template and 5 for the copy, and each later use
                // costs 5.
                auto* t = c_.cached(w_, tpl);
                c_.spend(t ? t->objects : 1);
            });
            created = w_.cloneInert(*root);
            if (e.contains("name")) created->setName(name);
        } else {
            within(slot, [&] { c_.spend(1); });
            created = &w_.createInert(name);
        }
        GameObject& o = *created;
        if (parent) {
            o.transform().setParent(parent, false);
        } else {
            // Recorded before anything else of the entry is read, so discardAll can reach a
            // half-built tree when a later step throws.
            roots.push_back(&o);
            if (onRootCreated) onRootCreated(o);
        }
        within(objectLabel(o), [&] { readObject(o, e); });
        // readObject has already refused a "components" value that is not an array. The catch is
        // written out instead of using within() because the parts join with a comma: "object 'A',
        // component X: ...".
        if (auto it = e.find("components"); it != e.end()) {
            for (const Json& c : *it) {
                try {
                    addComponent(o, c);
                } catch (const DataError& err) {
                    throw DataError(objectLabel(o) + ", " + err.what());
                }
            }
        }
        // Runs after the components and before the children. An override can therefore target a
        // component added by this same entry, and its job comes later in the queue, so its value
        // wins; its path cannot reach objects listed under this entry's "children".
        if (auto it = e.find("set"); it != e.end())
            within(objectLabel(o), [&] {
                for (auto s = it->begin(); s != it->end(); ++s) addOverride(o, s.key(), s.value());
            });

        if (auto it = e.find("children"); it != e.end()) {
            if (!it->is_array()) throw DataError(objectLabel(o) + ": 'children' must be an array");
            for (size_t i = 0; i < it->size(); ++i)
                build((*it)[i], &o.transform(), objectLabel(o) + ", children[" + std::to_string(i) + "]", "GameObject");
        }
        return o;
    }

    // Second phase: every object exists, so references resolve anywhere in the file.
    void readFields() {
        // all_ must be complete before the first field is read, because resolveObject searches it.
        // Run this once, after the last build().
        for (GameObject* r : roots) collect(*r);
        for (const Job& j : jobs_) {
            const TypeInfo& t = *j.comp->typeInfo();
            std::string where = objectLabel(j.comp->gameObject()) + ", component " + t.name;
            void* self = j.comp->registrySelf();
            for (auto it = j.fields->begin(); it != j.fields->end(); ++it) {
                const std::string& key = it.key();
                // addComponent has already used these two keys. In a "set" override they get no
                // such treatment and must be registered fields like the others.
                if (j.entry && (key == "type" || (key == "enabled" && !t.field("enabled")))) continue;
                const FieldInfo* f = t.field(key);
                std::string fw = where + ", field '" + key + "'";
                if (!f) throw DataError(fw + ": no such field");
                // The loader passes itself as the LoadContext, which gives field readers access to
                // resolveObject and resolveTemplate.
                within(fw, [&] { f->type->read(f->access(self), it.value(), *this); });
            }
        }
    }

    // Objects of the file, those of its instances included (after readFields).
    size_t objectCount() const { return all_.size(); }

    // Ends the loader's use: jobs_ and all_ still point at the discarded objects.
    void discardAll() {
        for (GameObject* r : roots) w_.discard(*r);
        roots.clear();
    }

    // Splits at the first slash, so "Player/Model" looks for objects named Player and then for
    // Model below each. Roots are tried first, and a single match there wins even if nested
    // objects share the name. Several matches in one pass throw instead of picking one; no match
    // in either pass gives null.
    GameObject* resolveObject(const std::string& path) override {
        size_t slash = path.find('/');
        std::string head = path.substr(0, slash);
        auto search = [&](bool rootsOnly) {
            std::vector<GameObject*> found;
            for (GameObject* o : all_) {
                if (o->name() != head || (rootsOnly && o->transform().parent())) continue;
                if (slash == std::string::npos) {
                    found.push_back(o);
                } else if (Transform* t = o->transform().find(std::string_view(path).substr(slash + 1))) {
                    found.push_back(&t->gameObject());
                }
            }
            return found;
        };
        for (bool rootsOnly : {true, false}) {
            std::vector<GameObject*> found = search(rootsOnly);
            if (found.size() == 1) return found[0];
            if (found.size() > 1)
                throw DataError("'" + path + "' matches " + std::to_string(found.size()) +
                                " objects in this file; use a longer path");
        }
        return nullptr;
    }

    // Can load a template file in the middle of the field phase. Unlike an instance in build(), a
    // template still being built is accepted here, so its fields may refer to the template itself.
    GameObject* resolveTemplate(const std::string& name) override {
        std::string err;
        GameObject* r = c_.templateRoot(w_, name, err);
        if (!r) throw DataError(err);
        return r;
    }

private:
    struct Job {
        Component* comp;
        // Points into the caller's document, which must stay alive and unchanged until readFields
        // is done.
        const Json* fields;
        bool entry;  // a component entry (has "type"), not a "set" override
    };

    // Applies just the keys that are present, so an instance keeps its template's values for the
    // rest. "set" is accepted on instances alone.
    void readObject(GameObject& o, const Json& e) {
        bool instance = e.contains("instance");
        if (instance)
            checkKeys(e, {"instance", "name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                          "children", "set"});
        else
            checkKeys(e, {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"});
        // Returns false and leaves `value` untouched when the key is absent, which is why each
        // setter below runs only on true.
        auto read = [&](const char* key, auto& value) {
            auto it = e.find(key);
            if (it == e.end()) return false;
            within(key, [&] { detail::readScalar(value, *it); });
            return true;
        };
        std::string tag;
        if (read("tag", tag)) o.setTag(tag.empty() ? "Untagged" : tag);
        int layer = 0;
        if (read("layer", layer)) o.setLayer(layer);
        bool active = true;
        if (read("active", active)) o.setActive(active);
        Vec3 v;
        if (read("position", v)) o.transform().setLocalPosition(v);
        Quat q;
        if (read("rotation", q)) o.transform().setLocalRotation(q);
        if (read("scale", v)) o.transform().setLocalScale(v);

        // Checked here so that build() can iterate both values without testing their type again.
        if (auto it = e.find("components"); it != e.end() && !it->is_array())
            throw DataError("'components' must be an array");
        if (auto it = e.find("set"); it != e.end() && !it->is_object())
            throw DataError("'set' must be an object of component: fields");
    }

    void addComponent(GameObject& o, const Json& c) {
        if (!c.is_object()) throw DataError("component entry: expected an object, got " + brief(c));
        auto t = c.find("type");
        // The message in build() already names the object, so these errors start at the component
        // entry.
        if (t == c.end() || !t->is_string()) throw DataError("component entry without a \"type\" name");
        std::string typeName = t->get<std::string>();
        const TypeInfo* info = Registry::get().find(typeName);
        if (!info || !info->isComponent || !info->create)
            throw DataError("component " + typeName + ": no such component type");
        // Inert, so adding runs no lifecycle hook; fields are read in the second phase.
        Component& comp = o.addComponent(*info);
        // Without a registered "enabled" field the flag belongs to the component itself and is set
        // at once. With one, the key is left for readFields.
        if (auto en = c.find("enabled"); en != c.end() && !info->field("enabled")) {
            bool enabled = true;
            within("component " + typeName + ", enabled", [&] { detail::readScalar(enabled, *en); });
            comp.setEnabled(enabled);
        }
        jobs_.push_back({&comp, &c, true});
    }

    // Splits at the last slash: "Model/ShapeC" means the ShapeC on child Model, "A/B/ShapeC" the
    // one on A/B, and a bare "StatusC" the one on the instance's own root. The target must exist
    // already; the fields are only queued.
    void addOverride(GameObject& o, const std::string& key, const Json& fields) {
        size_t slash = key.rfind('/');
        std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
        GameObject* target = &o;
        if (slash != std::string::npos) {
            Transform* t = o.transform().find(key.substr(0, slash));
            if (!t) throw DataError("set '" + key + "': no child '" + key.substr(0, slash) + "'");
            target = &t->gameObject();
        }
        Component* comp = target->getComponent(std::string_view(typeName));
        if (!comp) throw DataError("set '" + key + "': " + objectLabel(*target) + " has no component " + typeName);
        if (!fields.is_object()) throw DataError("set '" + key + "': expected an object of fields");
        jobs_.push_back({comp, &fields, false});
    }

    // Lists parents before their children and walks the live tree, not the JSON, so objects that
    // came with a cloned template are included.
    void collect(GameObject& o) {
        all_.push_back(&o);
        for (Transform* c : o.transform().children()) collect(c->gameObject());
    }

    World& w_;
    Content& c_;
    // Replayed in the order queued, so the last value given for a field stands.
    std::vector<Job> jobs_;
    std::vector<GameObject*> all_;
};

// --- files ------------------------------------------------------------------------

namespace {

// The library's tree builder, refusing values nested past the limit as they are read (a
// file of "[[[[..." would otherwise build a tree far larger than itself) and keeping the
// position of a failure, which its range errors do not report.
class BoundedJsonBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // The `true` makes the base throw on errors instead of flagging a discarded result; the catch
    // blocks in parseJsonText depend on it.
    explicit BoundedJsonBuilder(Json& root) : Base(root, true) {}

    // sax_parse calls the handler through its concrete type, so hiding the base's functions is
    // enough to intercept them. The check comes before the base adds the container to the tree.
    bool start_object(std::size_t n) { return enter() && Base::start_object(n); }
    bool end_object() { return --depth_, Base::end_object(); }
    bool start_array(std::size_t n) { return enter() && Base::start_array(n); }
    bool end_array() { return --depth_, Base::end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        // Must be stored before the base call, which throws.
        failedAt = position;
        return Base::parse_error(position, token, ex);
    }

    std::size_t failedAt = 0;

private:
    bool enter() {
        // 64 containers may be open at once; opening the 65th throws. Siblings do not add up,
        // because each end call lowers the count again.
        if (++depth_ > ContentLimits::valueDepth)
            throw DataError("values nest deeper than " + std::to_string(ContentLimits::valueDepth) + " levels");
        return true;
    }
    int depth_ = 0;
};

}  // namespace

// `out` changes only on success, and `error` only on failure, so callers that want it empty clear
// it themselves.
bool parseJsonText(std::string_view text, const std::string& label, Json& out, std::string& error) {
    if (text.size() > ContentLimits::fileBytes) {
        error = label + ": " + std::to_string(text.size()) + " bytes; a file holds at most " +
                std::to_string(ContentLimits::fileBytes);
        return false;
    }
    Json parsed;
    BoundedJsonBuilder builder(parsed);
    try {
        // The two flags demand that nothing follows the value and allow comments in the text.
        Json::sax_parse(text, &builder, Json::input_format_t::json, true, true);
    } catch (const Json::parse_error& e) {
        error = label + ": " + jsonMessage(e);  // names the line and column itself
        return false;
    } catch (const Json::exception& e) {
        size_t line =
            1 + static_cast<size_t>(std::count(
                    text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(builder.failedAt, text.size())),
                    '\n'));
        error = label + ": line " + std::to_string(line) + ": " + jsonMessage(e);
        return false;
    } catch (const DataError& e) {
        error = label + ": " + e.what();
        return false;
    }
    out = std::move(parsed);
    return true;
}

bool readJsonFile(const std::filesystem::path& file, Json& out, std::string& error) {
    const std::string label = file.generic_string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = label + ": cannot open the file";
        return false;
    }
    // In pieces, stopping just past the limit, so an oversized file is refused without reading it all.
    std::string text;
    char piece[1 << 16];
    // A file of exactly the limit takes one more pass, which finds its end, and is accepted. A
    // larger one leaves the loop with more than fileBytes in `text`, which parseJsonText refuses.
    while (text.size() <= ContentLimits::fileBytes) {
        in.read(piece, sizeof piece);
        // Appended before the stream is tested, since the last, short read delivers data and sets
        // the fail state together.
        text.append(piece, static_cast<size_t>(in.gcount()));
        if (!in) break;
    }
    // Reaching the end also fails the stream; only bad() means a real read error.
    if (in.bad()) {
        error = label + ": cannot read the file";
        return false;
    }
    return parseJsonText(text, label, out, error);
}

// --- dumps ------------------------------------------------------------------------

Json dumpField(const Component& c, std::string_view field) {
    const TypeInfo* t = c.typeInfo();
    const FieldInfo* f = t ? t->field(field) : nullptr;
    if (!f) return Json();
    return f->type->write(f->access(const_cast<Component&>(c).registrySelf()));
}

Json dumpComponent(const Component& c) {
    Json j = Json::object();
    const TypeInfo* t = c.typeInfo();
    // A component without type information gives an empty object, which dumpObject takes as a sign
    // to leave it out.
    if (!t) return j;
    j["type"] = t->name;
    void* self = const_cast<Component&>(c).registrySelf();
    for (const FieldInfo& f : t->fields) j[f.name] = f.type->write(f.access(self));
    return j;
}

Json dumpObject(const GameObject& o) {
    const Transform& t = o.transform();
    const Vec3 p = t.localPosition(), s = t.localScale();
    const Quat q = t.localRotation();
    // A list of pairs that each start with a string becomes a JSON object, while the lists of
    // plain numbers become arrays. Template instances are written out in full, as ordinary
    // objects.
    Json j = {{"name", o.name()},
              {"tag", o.tag()},
              {"layer", o.layer()},
              {"active", o.activeSelf()},
              {"position", {p.x, p.y, p.z}},
              {"rotation", {q.x, q.y, q.z, q.w}},
              {"scale", {s.x, s.y, s.z}}};
    Json components = Json::array();
    for (const auto& c : o.components()) {
        Json entry = dumpComponent(*c);
        if (entry.empty()) continue;
        // The counterpart of addComponent: a type with its own "enabled" field has already had it
        // written by dumpComponent.
        if (!c->typeInfo()->field("enabled")) entry["enabled"] = c->enabled();
        components.push_back(std::move(entry));
    }
    j["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* c : t.children()) children.push_back(dumpObject(c->gameObject()));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

// --- content ----------------------------------------------------------------------

Content& content() {
    static Content c;
    return c;
}

// With the build list empty, loadScene refuses each name until loadBuildList succeeds for the new
// root.
void Content::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    buildList_.clear();
    templates_.clear();
}

std::filesystem::path Content::scenePath(const std::string& name) const { return root_ / "scenes" / (name + ".json"); }

std::filesystem::path Content::templatePath(const std::string& name) const {
    return root_ / "templates" / (name + ".json");
}

// Names are gathered aside and moved in at the end, so a bad file leaves the previous list in
// force. Keys other than "scenes" are ignored.
bool Content::loadBuildList(std::string& error) {
    std::filesystem::path file = root_ / "build.json";
    Json doc;
    if (!readJsonFile(file, doc, error)) return false;
    std::vector<std::string> names;
    auto bad = [&](const std::string& why) {
        error = file.generic_string() + ": " + why;
        return false;
    };
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        return bad("expected {\"scenes\": [names...]}");
    for (const Json& s : doc["scenes"]) {
        if (!s.is_string() || s.get<std::string>().empty())
            return bad("scene names must be non-empty strings, got " + brief(s));
        try {
            detail::checkPlainName(s.get<std::string>(), "scene");
        } catch (const DataError& e) {
            return bad(e.what());
        }
        names.push_back(s.get<std::string>());
    }
    buildList_ = std::move(names);
    error.clear();
    return true;
}

bool Content::loadResources(std::string& error) {
    // resources.json first, then every manifest under resources/ in name order, so each
    // area of the game (menus, animals, levels) keeps its own file.
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(root_ / "resources.json")) files.push_back(root_ / "resources.json");
    std::error_code ec;
    if (std::filesystem::is_directory(root_ / "resources", ec)) {
        std::vector<std::filesystem::path> more;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "resources", ec))
            if (entry.path().extension() == ".json") more.push_back(entry.path());
        // Directory iteration has no defined order; sorting makes the manifests load in the same
        // order everywhere.
        std::sort(more.begin(), more.end());
        files.insert(files.end(), more.begin(), more.end());
    }
    if (files.empty()) {
        error = (root_ / "resources.json").generic_string() + ": no resource manifest found";
        return false;
    }
    // Stops at the first failure, when the manifests before it have already been loaded.
    for (const auto& file : files)
        if (!resources().loadManifest(file, error)) return false;
    return true;
}

Content::FileScope::FileScope(Content& c) : c_(c) {
    // Only the outermost file resets the count. A template read inside a scene finds filesOpen_ at
    // 1 or more and goes on spending from the scene's budget.
    if (c_.filesOpen_ == 0) c_.objectsMade_ = 0;
    ++c_.filesOpen_;
}

void Content::spend(size_t n) {
    // Compares with what is left instead of adding, so a huge `n` cannot wrap around. With 99,990
    // spent, 10 more pass and 11 throw, leaving the count as it was.
    if (n > ContentLimits::objects - std::min(objectsMade_, ContentLimits::objects))
        throw DataError("more than " + std::to_string(ContentLimits::objects) +
                        " objects in one load (templates included)");
    objectsMade_ += n;
}

Content::CachedTemplate* Content::cached(World& w, const std::string& name) {
    auto it = templates_.find({&w, name});
    if (it == templates_.end()) return nullptr;
    // An entry whose root object is gone counts as missing and is removed, so the next request
    // reads the template afresh.
    if (!it->second.root) {
        templates_.erase(it);
        return nullptr;
    }
    return &it->second;
}

// The cache comes first, so a known template costs no file access and skips the depth test. A root
// that is still being built is returned as well.
GameObject* Content::templateRoot(World& w, const std::string& name, std::string& error) {
    if (CachedTemplate* c = cached(w, name)) return c->root.get();
    if (name.empty()) {
        error = "empty template name";
        return nullptr;
    }
    try {
        detail::checkPlainName(name, "template");
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
    // Each template read inside another file is one level deeper.
    if (filesOpen_ > ContentLimits::templateDepth) {
        error = "template '" + name + "': templates nest deeper than " + std::to_string(ContentLimits::templateDepth) +
                " levels";
        return nullptr;
    }
    std::filesystem::path file = templatePath(name);
    Json doc;
    if (!std::filesystem::exists(file)) {
        error = "no template '" + name + "' (" + file.generic_string() + " does not exist)";
        return nullptr;
    }
    if (!readJsonFile(file, doc, error)) return nullptr;
    return loadTemplateFromJson(w, name, doc, file.generic_string(), error);
}

GameObject* Content::loadTemplateFromJson(World& w, const std::string& name, const Json& doc,
                                          const std::string& fileLabel, std::string& error) {
    FileScope scope(*this);
    SceneFileLoader loader(w, *this);
    // Registered before the fields are read, so the template's own objects (and the
    // templates it uses) may refer back to it.
    // Copies kept for worlds that are gone are dropped on the way.
    std::erase_if(templates_, [](const auto& entry) { return !entry.second.root && !entry.second.building; });
    loader.onRootCreated = [&](GameObject& r) { templates_[{&w, name}] = {&w, Ref<GameObject>(&r), true}; };
    try {
        detail::checkPlainName(name, "template");
        // Must precede build(), whose recursion relies on the bounded depth.
        detail::checkDepth(doc);
        if (!doc.is_object() || !doc.contains("object")) throw DataError("a template is {\"object\": {...}}");
        checkKeys(doc, {"object"});
        loader.build(doc["object"], nullptr, "object", name);
        loader.readFields();
    } catch (const std::exception& e) {
        loader.discardAll();
        // The entry would otherwise keep the name tied to a discarded root.
        templates_.erase({&w, name});
        error = fileLabel + ": " + (dynamic_cast<const DataError*>(&e) ? std::string(e.what()) : jsonMessage(e));
        return nullptr;
    }
    // Finds the entry that onRootCreated made. Instances of this template are refused until the
    // flag drops, and the object count is valid only after readFields.
    CachedTemplate& t = templates_[{&w, name}];
    t.building = false;
    t.objects = loader.objectCount();
    error.clear();
    // build() ran once without a parent, so there is exactly one root.
    return loader.roots.front();
}

bool Content::loadScene(World& w, const std::string& name, std::string& error) {
    // The gate applies to loading by name; loadSceneFromJson does not consult the list. Listed
    // names have passed checkPlainName, so the path stays inside the scenes folder.
    if (std::find(buildList_.begin(), buildList_.end(), name) == buildList_.end()) {
        error = "scene '" + name + "' is not in the build list (" + (root_ / "build.json").generic_string() + ")";
        return false;
    }
    std::filesystem::path file = scenePath(name);
    Json doc;
    if (!readJsonFile(file, doc, error)) return false;
    return loadSceneFromJson(w, name, doc, file.generic_string(), error);
}

bool Content::loadSceneFromJson(World& w, const std::string& sceneName, const Json& doc, const std::string& fileLabel,
                                std::string& error) {
    FileScope scope(*this);
    SceneFileLoader loader(w, *this);
    try {
        detail::checkDepth(doc);
        if (!doc.is_object()) throw DataError("a scene is {\"objects\": [...]}");
        checkKeys(doc, {"objects"});
        // A document without "objects" is valid and yields an empty scene.
        if (doc.contains("objects")) {
            const Json& objects = doc["objects"];
            if (!objects.is_array()) throw DataError("'objects' must be an array");
            for (size_t i = 0; i < objects.size(); ++i)
                loader.build(objects[i], nullptr, "objects[" + std::to_string(i) + "]", "GameObject");
        }
        loader.readFields();
    } catch (const std::exception& e) {
        // Nothing of the file reaches the running scene.
        loader.discardAll();
        error = fileLabel + ": " + (dynamic_cast<const DataError*>(&e) ? std::string(e.what()) : jsonMessage(e));
        return false;
    }
    // The one step that touches the running scene, reached only when the whole file has been read.
    w.replaceScene(sceneName, loader.roots);
    error.clear();
    return true;
}

// The callback captures this Content, which must outlive its use by `w`. Load the build list
// first, as it is handed over here.
void Content::install(World& w) {
    w.setSceneLoader(
        [this](World& target, const std::string& name, std::string& err) { return loadScene(target, name, err); });
    w.setBuildList(buildList_);
}

}  // namespace eng
