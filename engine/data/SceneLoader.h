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

namespace detail {
// Throws a DataError naming the first key of `e` that is not in `allowed` (catches typos).
void checkKeys(const Json& e, std::initializer_list<const char*> allowed);
}  // namespace detail

// Reads and parses a JSON file; on failure `error` names the file (and line/column).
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

    // Reads <root>/scenes/<name>.json and makes it the running scene of `w`.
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
    };
    CachedTemplate* cached(World& w, const std::string& name);

    std::filesystem::path root_ = "content";
    std::vector<std::string> buildList_;
    std::map<std::pair<const World*, std::string>, CachedTemplate> templates_;
};

Content& content();

}  // namespace eng
