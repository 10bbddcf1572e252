// Scenes and templates as the loader reads them, with the game's components registered and
// the game's own content (templates, resources) behind them. A document with "object" is
// read as a template, anything else as a scene.

#include <cstdio>
#include <cstdlib>

#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prowl::fuzz::quietLog();
    eng::Content& c = eng::content();
    c.setRoot(PROWL_SOURCE_DIR "/content");
    std::string error;
    if (!c.loadBuildList(error) || !c.loadResources(error)) {
        std::fprintf(stderr, "fuzz scene: %s\n", error.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prowl::fuzz::launchState();
    eng::World w;
    eng::Json doc;
    std::string error;
    if (!eng::parseJsonText(prowl::fuzz::text(data, size), "fuzz.json", doc, error)) return 0;
    if (doc.is_object() && doc.contains("object")) {
        eng::content().loadTemplateFromJson(w, "FuzzTemplate", doc, "fuzz.json", error);
    } else if (eng::content().loadSceneFromJson(w, "Fuzz", doc, "fuzz.json", error)) {
        w.frame(1.f / 60.f);  // start() of what was loaded
    }
    return 0;
}
