/*
 * Turns a JSON manifest into shared engine resources and keeps the tables that find them again by
 * name. Loading has two stages: every entry is parsed and checked into local lists, where a
 * problem throws, and only when the whole document has passed are the lists registered, so a bad
 * manifest changes nothing. Errors gather their location as they pass outward through nested
 * helpers and end as one message with the file label in front. Separately, start-up code connects
 * the lookups by name to component fields, so those fields resolve against the same tables.
 */
#include "engine/data/Resources.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/FieldTypes.h"
#include "engine/data/SceneLoader.h"
#include "engine/log/Log.h"

namespace eng {

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and char may be signed, so each
    // byte goes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Runs `f`, prefixing any DataError with where it happened.
template <class F>
void within(const std::string& where, F&& f) {
    try {
        f();
    } catch (const DataError& e) {
        // Nested calls build the path from the inside out: a bad length in the first clip passes
        // through "length" and then through the entry's label, giving "clips[0] 'Run': length:
        // ...".
        throw DataError(where + ": " + e.what());
    }
}

// The result is a reference into doc, or to one shared empty array when the key is absent, so doc
// must outlive it. An absent section therefore loops zero times, while a present one that is not
// an array is an error.
const Json& list(const Json& doc, const char* key) {
    static const Json empty = Json::array();
    if (!doc.contains(key)) return empty;
    const Json& l = doc[key];
    if (!l.is_array()) throw DataError(std::string("\"") + key + "\" must be an array");
    return l;
}

// Callers run this before checkKeys and the field reads, so those can rely on the entry being an
// object.
std::string entryName(const Json& e) {
    if (!e.is_object()) detail::typeError("an object", e);
    auto it = e.find("name");
    if (it == e.end() || !it->is_string() || it->get<std::string>().empty())
        throw DataError("needs a non-empty \"name\"");
    return it->get<std::string>();
}

// Runs as an argument, before within has entered its try block, so it must cope with malformed
// entries: without a string name the label is just "clips[2]", with one it is "clips[2] 'Run'".
std::string label(const char* key, size_t i, const Json& e) {
    std::string s = std::string(key) + "[" + std::to_string(i) + "]";
    if (e.is_object() && e.contains("name") && e["name"].is_string()) s += " '" + e["name"].get<std::string>() + "'";
    return s;
}

using detail::checkKeys;

// The fallback covers only an absent key. A key that is present but unreadable throws, with the
// key in the message, instead of quietly becoming the default.
template <class T>
T readOr(const Json& e, const char* key, T fallback) {
    auto it = e.find(key);
    if (it == e.end()) return fallback;
    T v = fallback;
    within(key, [&] { detail::readScalar(v, *it); });
    return v;
}

AnimationClip::Wrap readWrap(const Json& e) {
    auto it = e.find("wrap");
    if (it == e.end()) return AnimationClip::Wrap::Loop;
    if (it->is_string()) {
        // Matching ignores case, so the documented "clampForever" is compared as "clampforever".
        // Unknown words and values that are not strings both fall through to the throw.
        std::string w = lower(it->get<std::string>());
        if (w == "once") return AnimationClip::Wrap::Once;
        if (w == "loop") return AnimationClip::Wrap::Loop;
        if (w == "clampforever") return AnimationClip::Wrap::ClampForever;
    }
    throw DataError("wrap: expected \"once\", \"loop\" or \"clampForever\", got " + detail::brief(*it));
}

MeshRef readMesh(const Json& e) {
    bool grid = e.contains("grid"), box = e.contains("box");
    // The two flags are equal when both shapes are given and also when neither is, so one test
    // refuses both cases.
    if (grid == box) throw DataError("needs exactly one of \"grid\": [cols, rows, cellSize] or \"box\": [x, y, z]");
    if (box) {
        Vec3 size;
        within("box", [&] { detail::readScalar(size, e["box"]); });
        return std::make_shared<Mesh>(Mesh::makeBox(size));
    }
    const Json& g = e["grid"];
    if (!g.is_array() || g.size() != 3)
        throw DataError("grid: expected [cols, rows, cellSize], got " + detail::brief(g));
    int cols = 0, rows = 0;
    float cell = 0;
    within("grid", [&] {
        detail::readScalar(cols, g[0]);
        detail::readScalar(rows, g[1]);
        detail::readScalar(cell, g[2]);
    });
    // Sizes are checked before makeGrid builds anything. Each side may reach 1024, but the total
    // limit bites sooner: 1024 x 64 is exactly 65536 cells and passes, 1024 x 65 is 66560 and is
    // refused. The product is taken in 64 bits so that it cannot overflow.
    if (cols < 1 || rows < 1 || cols > MeshLimits::gridSide || rows > MeshLimits::gridSide ||
        static_cast<int64_t>(cols) * rows > MeshLimits::gridCells)
        throw DataError("grid: " + std::to_string(cols) + " x " + std::to_string(rows) + " cells; at most " +
                        std::to_string(MeshLimits::gridSide) + " on a side and " +
                        std::to_string(MeshLimits::gridCells) + " in all");
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero and negatives.
    if (!(cell > 0)) throw DataError("grid: the cell size must be positive");
    return std::make_shared<Mesh>(Mesh::makeGrid(cols, rows, cell));
}

// Calls f(name, value) for each property of the object under `key` (none when absent).
template <class F>
void forEachProperty(const Json& e, const char* key, F&& f) {
    auto it = e.find(key);
    if (it == e.end()) return;
    if (!it->is_object()) throw DataError(std::string(key) + ": expected an object of properties");
    for (auto p = it->begin(); p != it->end(); ++p)
        within(std::string(key) + "." + p.key(), [&] { f(p.key(), p.value()); });
}

MaterialRef readMaterial(const Json& e, const std::string& name) {
    auto m = makeMaterial(name);
    // Indexing with [] creates the property and readScalar then fills it in place. If the read
    // throws, the half-filled material is dropped with m and never reaches the tables.
    forEachProperty(e, "colors",
                    [&](const std::string& prop, const Json& v) { detail::readScalar(m->colors[prop], v); });
    forEachProperty(e, "floats",
                    [&](const std::string& prop, const Json& v) { detail::readScalar(m->floats[prop], v); });
    forEachProperty(e, "textures", [&](const std::string& slot, const Json& v) {
        if (!v.is_object()) detail::typeError("{\"offset\": [x, y], \"scale\": [x, y]}", v);
        checkKeys(v, {"offset", "scale"});
        // A slot that is listed gets both an offset and a scale, with (0, 0) and (1, 1) standing
        // in for whichever is left out.
        m->textureOffsets[slot] = readOr(v, "offset", Vec2{0, 0});
        m->textureScales[slot] = readOr(v, "scale", Vec2{1, 1});
    });
    return m;
}

// fromJson takes clip lengths from clips(); clips of this same manifest are not
// registered yet, so give states without their own "length" the staged clip's length.
void applyStagedClipLengths(StateMachineDef& def, const Json& j, const std::map<std::string, ClipRef>& staged) {
    // Layers and states in def are matched to the JSON by position, so j must be the same document
    // that def was parsed from.
    const Json& layers = j["layers"];
    for (size_t li = 0; li < def.layers.size() && li < layers.size(); ++li) {
        const Json& states = layers[li]["states"];
        for (size_t si = 0; si < def.layers[li].states.size() && si < states.size(); ++si) {
            StateDef& s = def.layers[li].states[si];
            if (!s.clip || states[si].contains("length")) continue;
            auto it = staged.find(s.clip->name);
            // The state gets a new clip, with the staged length but its own name and wrap, so the
            // staged clip is left as it was. With "Run" staged at 0.8, a state that uses "Run" and
            // gives no length becomes 0.8 long.
            if (it != staged.end()) s.clip = makeClip(s.clip->name, it->second->length, s.clip->wrap);
        }
    }
}

}  // namespace

namespace detail {
// Only Resources::load calls this; the find methods return null silently, so code that merely
// probes for a name logs nothing.
void warnMissingResource(const char* kind, const std::string& name) {
    Log::warning(std::string("no ") + kind + " named '" + name + "'");
}
}  // namespace detail

Resources& resources() {
    // Built on first use, so code that runs during static initialization can already call this.
    static Resources r;
    return r;
}

namespace {

// Component fields of type std::shared_ptr<R> read and write through these tables. A
// resource handed out writable serves read-only fields too.
template <class R>
void serveFields() {
    using Lookup = ResourceLookup<std::remove_const_t<R>>;
    // The lookup is found with const stripped from R, while the field keeps R as written. A
    // Material found as writable thus converts to a const pointer for a read-only field.
    ResourceKind<R>::name = Lookup::kind;
    ResourceKind<R>::find = [](const std::string& n) -> std::shared_ptr<R> { return Lookup::find(n); };
    ResourceKind<R>::nameOf = [](const R& r) { return Lookup::nameOf(r); };
}

// The constant exists for its initializer, which fills the field tables during static
// initialization. The stored functions search only when called, so the resource tables may still
// be empty at this point.
const bool kResourceFields = [] {
    serveFields<const AnimationClip>();
    serveFields<const AudioClip>();
    serveFields<const Texture>();
    serveFields<Material>();
    // Materials and meshes are registered twice because a field may hold either a writable or a
    // read-only pointer, and each is a separate ResourceKind.
    serveFields<const Material>();
    serveFields<Mesh>();
    serveFields<const Mesh>();
    serveFields<const StateMachineDef>();
    return true;
}();

}  // namespace

bool Resources::loadManifest(const std::filesystem::path& file, std::string& error) {
    Json doc;
    if (!readJsonFile(file, doc, error)) return false;
    return loadManifestJson(doc, file.generic_string(), error);
}

bool Resources::loadManifestJson(const Json& doc, const std::string& fileLabel, std::string& error) {
    std::vector<ClipRef> clipList;
    std::map<std::string, ClipRef> stagedClips;
    std::vector<AudioClipRef> sounds;
    std::vector<TextureRef> textures;
    std::vector<MaterialRef> materials;
    std::vector<std::pair<std::string, MeshRef>> meshes;
    std::vector<std::pair<std::string, StateMachineRef>> machines;
    try {
        // Depth is checked before anything else walks the document.
        detail::checkDepth(doc);
        if (!doc.is_object()) throw DataError("the manifest must be a JSON object");
        checkKeys(doc, {"clips", "sounds", "textures", "materials", "meshes", "stateMachines"});

        const Json& cl = list(doc, "clips");
        for (size_t i = 0; i < cl.size(); ++i)
            within(label("clips", i, cl[i]), [&] {
                std::string name = entryName(cl[i]);
                checkKeys(cl[i], {"name", "length", "wrap"});
                float length = readOr(cl[i], "length", 1.f);
                if (length < 0) throw DataError("length must not be negative");
                clipList.push_back(makeClip(name, length, readWrap(cl[i])));
                // Kept by name for the state machines below, which is why clips are parsed first.
                // When a name repeats, the later entry wins here.
                stagedClips[name] = clipList.back();
            });

        const Json& sl = list(doc, "sounds");
        for (size_t i = 0; i < sl.size(); ++i)
            within(label("sounds", i, sl[i]), [&] {
                std::string name = entryName(sl[i]);
                checkKeys(sl[i], {"name", "length"});
                float length = readOr(sl[i], "length", 1.f);
                if (length < 0) throw DataError("length must not be negative");
                sounds.push_back(makeAudioClip(name, length));
            });

        const Json& tl = list(doc, "textures");
        for (size_t i = 0; i < tl.size(); ++i)
            within(label("textures", i, tl[i]), [&] {
                // Starts from the struct's defaults, so an entry with only a name gives a 64 x 64
                // white texture.
                Texture t;
                t.name = entryName(tl[i]);
                checkKeys(tl[i], {"name", "width", "height", "color"});
                t.width = readOr(tl[i], "width", t.width);
                t.height = readOr(tl[i], "height", t.height);
                if (t.width <= 0 || t.height <= 0) throw DataError("width and height must be positive");
                t.color = readOr(tl[i], "color", t.color);
                textures.push_back(std::make_shared<const Texture>(std::move(t)));
            });

        const Json& ml = list(doc, "materials");
        for (size_t i = 0; i < ml.size(); ++i)
            within(label("materials", i, ml[i]), [&] {
                std::string name = entryName(ml[i]);
                checkKeys(ml[i], {"name", "colors", "floats", "textures"});
                materials.push_back(readMaterial(ml[i], name));
            });

        const Json& mesh = list(doc, "meshes");
        for (size_t i = 0; i < mesh.size(); ++i)
            within(label("meshes", i, mesh[i]), [&] {
                std::string name = entryName(mesh[i]);
                checkKeys(mesh[i], {"name", "grid", "box"});
                meshes.emplace_back(name, readMesh(mesh[i]));
            });

        if (doc.contains("stateMachines")) {
            const Json& sm = doc["stateMachines"];
            if (!sm.is_object()) throw DataError("\"stateMachines\" must be an object of name: definition");
            for (auto& [name, def] : sm.items()) {
                std::string err;
                auto parsed = StateMachineDef::fromJson(def, err);
                // fromJson reports failure through a null result and err, so it is turned into an
                // exception here to take the same way out as other errors.
                if (!parsed) throw DataError("stateMachines '" + name + "': " + err);
                // Must happen while the definition is still writable: the next line stores it as a
                // pointer to const.
                applyStagedClipLengths(*parsed, def, stagedClips);
                machines.emplace_back(name, std::move(parsed));
            }
        }
    } catch (const std::exception& e) {
        // Catches more than DataError, so an exception from the JSON library also ends as a false
        // return; within adds no location to those.
        error = fileLabel + ": " + e.what();
        return false;
    }
    // From here on nothing is validated any more. Entries are added in manifest order, so for a
    // repeated name the later one replaces the earlier.
    for (auto& c : clipList) clips().add(c);
    for (auto& s : sounds) audioClips().add(s);
    for (auto& t : textures) addTexture(t);
    for (auto& m : materials) addMaterial(m);
    for (auto& [n, m] : meshes) addMesh(n, m);
    for (auto& [n, d] : machines) addStateMachine(n, d);
    error.clear();
    return true;
}

void Resources::addTexture(TextureRef t) {
    // std::move is only a cast, so t->name is still readable as the key; t is emptied when the
    // assignment itself runs. Whoever holds a replaced texture keeps it alive through their own
    // pointer.
    if (t) textures_[t->name] = std::move(t);
}

void Resources::addMaterial(MaterialRef m) {
    if (m) materials_[m->name] = std::move(m);
}

void Resources::addMesh(const std::string& name, MeshRef m) {
    if (m) meshes_[name] = std::move(m);
}

void Resources::addStateMachine(const std::string& name, StateMachineRef def) {
    if (def) machines_[name] = std::move(def);
}

template <class M>
static auto findIn(const M& m, const std::string& name) -> typename M::mapped_type {
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

TextureRef Resources::findTexture(const std::string& name) const { return findIn(textures_, name); }
MaterialRef Resources::findMaterial(const std::string& name) const { return findIn(materials_, name); }
MeshRef Resources::findMesh(const std::string& name) const { return findIn(meshes_, name); }
StateMachineRef Resources::findStateMachine(const std::string& name) const { return findIn(machines_, name); }

// Meshes carry no name, so the table is searched by address, in time proportional to its size. A
// mesh registered under two names reports the one that sorts first, and one whose entry was
// replaced reports an empty name.
std::string Resources::nameOf(const Mesh& m) const {
    for (const auto& [n, p] : meshes_)
        if (p.get() == &m) return n;
    return {};
}

std::string Resources::nameOf(const StateMachineDef& d) const {
    for (const auto& [n, p] : machines_)
        if (p.get() == &d) return n;
    return {};
}

// Resources still held elsewhere survive this, but meshes and state machines among them lose their
// names, since nameOf finds those through the tables.
void Resources::clear() {
    textures_.clear();
    materials_.clear();
    meshes_.clear();
    machines_.clear();
}

}  // namespace eng
