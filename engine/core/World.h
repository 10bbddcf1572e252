#pragma once
// The running game: every object, the frame loop, and the systems that take part in
// each frame. A new world has none; programs install the engine's with
// installEngineSystems (engine/EngineSystems.h).
//
// One world exists at a time (tests make their own); game code reaches it through
// the free functions at the bottom (find, spawn, destroy, time...).
//
// Frame order, one call of frame(dt):
//   0. the frame count advances and systems' beginFrame runs: the engine's input system makes the
//      press and release edges fed before this call (by the front end, the bot, a script)
//      the edges of this frame, seen alike by every step below;
//   1. Start for components that are active and enabled and have not started;
//   2. fixed steps while scaled time has accumulated >= fixedDeltaTime:
//      fixedUpdate, then each system's physics step (bodies, then trigger events);
//   3. systems' beforeUpdate (host messages to "AndroidObj"), then update;
//   4. timed sequences whose wait is over resume;
//   5. lateUpdate; the GUI pass (onGUI, recorded as a draw list);
//   6. end of frame: due delayed destroys, scheduled destroys, systems' endFrame
//      (store flush), then a pending scene switch.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace eng {

class World;

// Lets the name and tag indexes be searched with a string_view without a copy. Names
// and tags are short and looked up every frame, so a simple inline hash (FNV-1a).
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
        uint64_t h = 14695981039346656037ull;
        for (char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// An engine service that takes part in the frame (physics, input, GUI, host...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void beginFrame(World&) {}
    virtual void physicsStep(World&, float) {}
    virtual void beforeUpdate(World&) {}
    virtual void beforeGui(World&) {}
    virtual void endFrame(World&) {}
    virtual void onSceneUnloaded(World&) {}
};

struct SceneInfo {
    int id = 0;
    std::string name;
    int buildIndex = -1;
};

// A scene load requested with activation held back.
struct AsyncLoad {
    std::string scene;
    bool allowSceneActivation = true;
    bool isDone = false;
    float progress = 0;
    bool failed = false;
    int framesLeft = 1;  // frames the load pretends to take
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();

    // --- objects ---
    // A new live object in the active scene (active, at the origin).
    GameObject& createObject(std::string name);
    // A new inert object (template or staging); nothing finds or updates it.
    GameObject& createInert(std::string name);
    // Makes an inert tree live in the active scene: indexes, then Awake/OnEnable.
    void commit(GameObject& root);
    // Copies an object tree (usually a template) with every component and field value;
    // references that point inside the tree are remapped to the copy. The copy is live
    // and has had Awake, so the caller can configure it before its Start.
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& original);
    // The same copy left inert (no indexes, no lifecycle): loaders place template
    // instances in a staged scene and commit them with the rest of it.
    GameObject* cloneInert(const GameObject& original);
    // Removes an object (with its children) or a component at the end of the frame.
    void destroy(GameObject* o, float delaySeconds = 0);
    void destroy(Component* c);
    void dontDestroyOnLoad(GameObject* o);

    GameObject* find(std::string_view name) const;
    // A live object by its path from the scene root ("Canvas/Menu/Play", as
    // GameObject::path() gives it): the first live root of that name, then children by name.
    GameObject* findPath(std::string_view path) const;
    GameObject* findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    const std::vector<GameObject*>& taggedObjects(std::string_view tag) const;
    // The same list, made (empty) when no object has had the tag yet: the one list for the tag
    // for the world's whole life, so a caller that reads it every frame can keep it.
    const std::vector<GameObject*>& tagIndex(std::string_view tag);
    // Changes whenever an object of any world joins or leaves a tag list, gains or loses a
    // component, or turns active or inactive (never repeats, even across worlds): a caller
    // that keeps what it worked out from the tag lists and the objects' components knows
    // when to look at them again.
    static uint64_t structureVersion();
    static void structureChanged();
    Component* findObjectOfType(std::type_index t) const;
    const std::vector<Component*>& objectsOfType(std::type_index t) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t liveObjectCount() const;

    // --- frame ---
    void frame(float unscaledDelta);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    RoutineScheduler& routines() { return routines_; }

    // --- scenes ---
    void setSceneLoader(std::function<bool(World&, const std::string&, std::string&)> loader);
    void setBuildList(std::vector<std::string> names);
    const std::vector<std::string>& buildList() const { return buildList_; }
    int buildIndexOf(std::string_view name) const;
    // Loads a scene at the end of this frame; false (with an error logged) when the
    // name is not in the build list.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    // Loads the named scene now (used at boot and by tests); false on a bad file.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
    const SceneInfo& activeScene() const { return scene_; }
    const std::string& lastLoadError() const { return lastLoadError_; }
    // Replaces the running scene (all but the objects kept across loads) by these
    // inert roots, which become live in the new scene. Used by scene loaders.
    void replaceScene(std::string name, const std::vector<GameObject*>& roots);
    // Deletes an inert tree at once (a staged scene that failed to load).
    void discard(GameObject& inertRoot);
    // An empty scene with this name (tests build their objects into it).
    void newScene(std::string name);

    // --- systems ---
    template <class S>
    S* system() const {
        for (const auto& s : systems_)
            if (auto* p = dynamic_cast<S*>(s.get())) return p;
        return nullptr;
    }
    // Systems run in the order they were added.
    WorldSystem& addSystem(std::unique_ptr<WorldSystem> s);

    // Called by objects and components when their state changes.
    void onTagChanged(GameObject& o, const std::string& oldTag);
    void onNameChanged(GameObject& o, const std::string& oldName);
    void onComponentAdded(GameObject& o, Component& c);
    void onActiveChanged(GameObject& o);
    void onEnabledChanged(Component& c);
    void queueStart(Component& c);

private:
    friend class GameObject;
    void index(GameObject& o);
    void unindex(GameObject& o);
    void indexComponent(Component& c);
    void unindexComponent(Component& c);
    void liveTree(GameObject& o);
    void awakeTree(GameObject& o);
    void activate(GameObject& o);
    void deactivate(GameObject& o);
    void runStarts();
    void runHook(int slot);
    void fixedSteps();
    void endOfFrame();
    void destroyNow(GameObject& o);
    void destroyComponentNow(Component& c);
    void compact();
    void switchScene(const std::string& name);
    void unloadSceneObjects();
    GameObject* cloneTree(const GameObject& src, Transform* parent, CloneContext& ctx);

    Time time_;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // Tags are never taken out of the index (only objects are), so each tag's list lives as
    // long as the world (tagIndex).
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>> byTag_;
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, std::vector<Component*>> byType_;
    std::vector<Component*> hooks_[4];
    std::vector<Component*> startQueue_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    std::vector<GameObject*> destroyingObjects_;  // the queue being worked through
    std::vector<Component*> destroyingComponents_;
    struct Delayed {
        Ref<GameObject> object;
        double due;
    };
    std::vector<Delayed> delayed_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;
    CloneContext clone_;  // reused by every copy of a tree
    bool cloning_ = false;
    bool needsCompact_ = false;
    bool inFrame_ = false;

    std::function<bool(World&, const std::string&, std::string&)> sceneLoader_;
    std::vector<std::string> buildList_;
    SceneInfo scene_;
    int nextSceneId_ = 1;
    std::string pendingScene_;
    std::shared_ptr<AsyncLoad> asyncLoad_;
    std::string lastLoadError_;
    World* previous_ = nullptr;
};

// --- the current world, for game code ---
World& world();
inline GameObject* find(std::string_view name) { return world().find(name); }
inline GameObject* findWithTag(std::string_view tag) { return world().findWithTag(tag); }
inline void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) { world().findAllWithTag(tag, out); }
template <class T>
T* findObjectOfType() {
    return static_cast<T*>(world().findObjectOfType(std::type_index(typeid(T))));
}
template <class T>
void findObjectsOfType(std::vector<T*>& out) {
    for (Component* c : world().objectsOfType(std::type_index(typeid(T))))
        if (c->gameObject().activeInHierarchy()) out.push_back(static_cast<T*>(c));
}
inline GameObject* instantiate(const GameObject* original, Vec3 position, Quat rotation, Transform* parent = nullptr) {
    return original ? world().instantiate(*original, position, rotation, parent) : nullptr;
}
inline GameObject* instantiate(const GameObject* original) {
    return original ? world().instantiate(*original) : nullptr;
}
inline void destroy(GameObject* o, float delay = 0) { world().destroy(o, delay); }
inline void destroy(Component* c) { world().destroy(c); }

}  // namespace eng
