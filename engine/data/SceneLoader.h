#pragma once
// Scenes and templates as JSON, read through the field registry.
//
//   {"objects": [
//      {"name": "Player", "tag": "Player", "layer": 0, "active": true,
//       "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],   // local; Euler degrees
//       "components": [{"type": "StatusC", "health": 100, "mainModel": "Player/Model"}],
//       "children": [{"name": "Model"}]},
//      {"instance": "Wolf", "name": "Wolf2", "position": [3, 0, 4],
//       "set": {"StatusC": {"health": 50}, "Model/ShapeC": {...}}}]}
//
// A component entry may also carry "enabled": false (unless its type has a field of
// that name). Object references in fields are a path within the same file
// ("Player/Model"), a name unique in the file, {"template": "Name"} or null.
//
// Layout under the content root (default "content"): build.json ({"scenes": [...]}),
// resources.json and/or resources/*.json (read in name order; see Resources.h),
// scenes/<Name>.json, templates/<Name>.json
// ({"object": {...}}). Files may contain // comments.
//
// Loading is two-phase: every object and component is created inert, then fields are
// read, so references reach any object of the file. Only a fully read scene replaces
// the running one; on any error the staged objects are discarded and the message
// names the file, the object path, the component and the field.
//
// Scene and template names are plain file names inside their folder (no '/', '\\' or
// ".."), and a scene loads by name only when the build list holds it. Whatever a file
// asks for is bounded by the limits below, so damaged or hostile content is an error
// and never exhausts the stack or memory.

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"

namespace eng {

// What one load may ask for. The game's content stays far below: files under 128 KiB,
// values 16 levels deep, objects 6 deep, templates 3 deep, about a thousand objects a load.
struct ContentLimits {
    static constexpr size_t fileBytes = size_t{16} << 20;  // one JSON file
    // Arrays and objects inside each other; so objects nest at most 31 deep in one file.
    static constexpr int valueDepth = 64;
    static constexpr int templateDepth = 16;   // templates instancing templates...
    static constexpr size_t objects = 100000;  // objects one load creates, templates included
};

namespace detail {
// Throws a DataError naming the first key of `e` that is not in `allowed` (catches typos).
void checkKeys(const Json& e, std::initializer_list<const char*> allowed);
// Throws a DataError when arrays and objects nest deeper than ContentLimits::valueDepth.
void checkDepth(const Json& doc);
// Throws a DataError unless `name` is a plain file name (no folder, "..", or absolute path).
void checkPlainName(const std::string& name, const char* what);
}  // namespace detail

// Parses JSON text (// comments allowed) within ContentLimits; on failure `error` names
// `label` and, where known, the line.
bool parseJsonText(std::string_view text, const std::string& label, Json& out, std::string& error);
// Reads and parses a JSON file the same way; on failure `error` names the file.
bool readJsonFile(const std::filesystem::path& file, Json& out, std::string& error);

// Field values as data, for traces. Null for an unknown field.
Json dumpField(const Component& c, std::string_view field);
// {"type": "StatusC", <field>: <value>, ...} in registration order.
Json dumpComponent(const Component& c);
// A live object tree as scene data that loadSceneFromJson reads back: name, tag, layer,
// active, the local position, rotation (a quaternion, so it reads back exactly) and scale,
// every component with its registered fields and "enabled", the children. References are
// object paths, so they read back when what they name is part of the same data.
Json dumpObject(const GameObject& o);

class SceneFileLoader;

class Content {
public:
    // Also forgets the build list and the cached templates.
    void setRoot(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    bool loadBuildList(std::string& error);
    const std::vector<std::string>& buildList() const { return buildList_; }
    bool loadResources(std::string& error);

    // The inert root of a template of `w`, read on first use and cached while that
    // world keeps it (each world has its own copies, so two worlds may run side by side). Null with `error` set when it
    // cannot be loaded.
    GameObject* templateRoot(World& w, const std::string& name, std::string& error);
    GameObject* templateRoot(const std::string& name, std::string& error) { return templateRoot(world(), name, error); }
    // Defines (or redefines) a template of `w` from a document {"object": {...}}.
    GameObject* loadTemplateFromJson(World& w, const std::string& name, const Json& doc, const std::string& fileLabel,
                                     std::string& error);

    // Reads <root>/scenes/<name>.json and makes it the running scene of `w`; only scenes
    // of the build list load.
    bool loadScene(World& w, const std::string& name, std::string& error);
    bool loadSceneFromJson(World& w, const std::string& sceneName, const Json& doc, const std::string& fileLabel,
                           std::string& error);

    // Makes `w` load scenes through this content, with the current build list.
    void install(World& w);

    std::filesystem::path scenePath(const std::string& name) const;
    std::filesystem::path templatePath(const std::string& name) const;

private:
    friend class SceneFileLoader;
    struct CachedTemplate {
        World* world = nullptr;
        Ref<GameObject> root;
        bool building = false;  // its own file is still being read
        size_t objects = 0;     // objects in its tree
    };
    CachedTemplate* cached(World& w, const std::string& name);

    // One file being read; files read inside it (templates) share its object budget.
    class FileScope {
    public:
        explicit FileScope(Content& c);
        ~FileScope() { --c_.filesOpen_; }
        FileScope(const FileScope&) = delete;
        FileScope& operator=(const FileScope&) = delete;

    private:
        Content& c_;
    };
    // Counts `n` more objects against the budget of the outermost load; throws past it.
    void spend(size_t n);

    std::filesystem::path root_ = "content";
    std::vector<std::string> buildList_;
    std::map<std::pair<const World*, std::string>, CachedTemplate> templates_;
    int filesOpen_ = 0;
    size_t objectsMade_ = 0;
};

Content& content();

}  // namespace eng
