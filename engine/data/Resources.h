#pragma once
// Resources that data and game code name as strings: animation clips, sound clips,
// textures (sprites), materials, meshes and animation state machines. The manifest
// (content/resources.json) fills the tables once at boot; component fields of these
// types then load from a name, and game code asks `Resources::load<AudioClip>("roar")`.
//
// Manifest:
//   {"clips":    [{"name": "Run", "length": 0.8, "wrap": "loop"}],     // once | loop | clampForever
//    "sounds":   [{"name": "roar", "length": 1.2}],
//    "textures": [{"name": "on", "width": 64, "height": 64, "color": "#ffffff"}],
//    "materials":[{"name": "Water", "colors": {"_Color": [0, 0.4, 0.8, 1]}, "floats": {},
//                  "textures": {"_MainTex": {"offset": [0, 0], "scale": [1, 1]}}}],
//    "meshes":   [{"name": "WaterGrid", "grid": [16, 16, 1.0]}, {"name": "Crate", "box": [1, 1, 1]}],
//    "stateMachines": {"Bear": { ...StateMachineDef::fromJson format... }}}

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/StateMachine.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"
#include "engine/math/Vec.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

struct Texture {
    std::string name;
    int width = 64, height = 64;
    Color color = Color::white();
};
using TextureRef = std::shared_ptr<const Texture>;
using StateMachineRef = std::shared_ptr<const StateMachineDef>;

// The largest mesh a manifest may ask for (content's largest grid is 12 x 12).
struct MeshLimits {
    static constexpr int gridSide = 1024;
    static constexpr int64_t gridCells = 65536;
};

class Resources {
public:
    // Reads a manifest file. All or nothing: on an error nothing is registered and
    // `error` names the file and the entry.
    bool loadManifest(const std::filesystem::path& file, std::string& error);
    bool loadManifestJson(const Json& doc, const std::string& fileLabel, std::string& error);

    // Registration (replaces by name). Clips and sounds go to clips() / audioClips().
    void addTexture(TextureRef t);
    void addMaterial(MaterialRef m);
    void addMesh(const std::string& name, MeshRef m);
    void addStateMachine(const std::string& name, StateMachineRef def);

    // Null when unknown.
    ClipRef findClip(const std::string& name) const { return clips().get(name); }
    AudioClipRef findSound(const std::string& name) const { return audioClips().get(name); }
    TextureRef findTexture(const std::string& name) const;
    MaterialRef findMaterial(const std::string& name) const;
    MeshRef findMesh(const std::string& name) const;
    StateMachineRef findStateMachine(const std::string& name) const;

    // Names of unnamed resource types; empty when the object is not registered here.
    std::string nameOf(const Mesh& m) const;
    std::string nameOf(const StateMachineDef& d) const;

    // Forgets the textures, materials, meshes and state machines (not the clip libraries).
    void clear();

    // For game code: the resource of type R named `name`, or null (with a warning).
    template <class R>
    static auto load(const std::string& name);

private:
    std::map<std::string, TextureRef> textures_;
    std::map<std::string, MaterialRef> materials_;
    std::map<std::string, MeshRef> meshes_;
    std::map<std::string, StateMachineRef> machines_;
};

Resources& resources();

// Each resource type's table: find(name) (null when unknown), nameOf and a kind name for
// messages. The same tables serve component fields of these types (engine/core's
// ResourceKind, filled from these at start-up).
template <class R>
struct ResourceLookup;

namespace detail {
void warnMissingResource(const char* kind, const std::string& name);
}

// --- the lookups ------------------------------------------------------------------

template <>
struct ResourceLookup<AnimationClip> {
    static constexpr const char* kind = "animation clip";
    static ClipRef find(const std::string& n) { return resources().findClip(n); }
    static std::string nameOf(const AnimationClip& c) { return c.name; }
};

template <>
struct ResourceLookup<AudioClip> {
    static constexpr const char* kind = "audio clip";
    static AudioClipRef find(const std::string& n) { return resources().findSound(n); }
    static std::string nameOf(const AudioClip& c) { return c.name; }
};

template <>
struct ResourceLookup<Texture> {
    static constexpr const char* kind = "texture";
    static TextureRef find(const std::string& n) { return resources().findTexture(n); }
    static std::string nameOf(const Texture& t) { return t.name; }
};

template <>
struct ResourceLookup<Material> {
    static constexpr const char* kind = "material";
    static MaterialRef find(const std::string& n) { return resources().findMaterial(n); }
    static std::string nameOf(const Material& m) { return m.name; }
};

template <>
struct ResourceLookup<Mesh> {
    static constexpr const char* kind = "mesh";
    static MeshRef find(const std::string& n) { return resources().findMesh(n); }
    static std::string nameOf(const Mesh& m) { return resources().nameOf(m); }
};

template <>
struct ResourceLookup<StateMachineDef> {
    static constexpr const char* kind = "state machine";
    static StateMachineRef find(const std::string& n) { return resources().findStateMachine(n); }
    static std::string nameOf(const StateMachineDef& d) { return resources().nameOf(d); }
};

template <class R>
auto Resources::load(const std::string& name) {
    auto found = ResourceLookup<std::remove_const_t<R>>::find(name);
    if (!found) detail::warnMissingResource(ResourceLookup<std::remove_const_t<R>>::kind, name);
    return found;
}

}  // namespace eng
