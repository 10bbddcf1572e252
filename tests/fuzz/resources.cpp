// Resource manifests: clips, sounds, textures, materials, meshes and state machines.

#include "engine/data/Resources.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/data/SceneLoader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prowl::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // These two registries are global; entries left by an earlier input would make a finding
    // depend on more than its own file.
    eng::clips().clear();
    eng::audioClips().clear();
    eng::Resources r;
    eng::Json doc;
    std::string error;
    if (!eng::parseJsonText(prowl::fuzz::text(data, size), "fuzz.json", doc, error)) return 0;
    // The error is not looked at: a refused manifest is a normal end of a run.
    r.loadManifestJson(doc, "fuzz.json", error);
    return 0;
}
