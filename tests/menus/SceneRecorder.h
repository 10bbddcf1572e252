#pragma once
// Scene loads for menu tests: a build list of stand-in scenes and a loader that records
// which scenes the screens asked for (each becomes an empty scene).

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace prowl::test {

// Build indices the menus use: 1 main menu, 2 the level, 4 after the tap screen.
inline const std::vector<std::string> kBuildList = {
    "Boot", "MainMenu", "Level", "Sample", "AfterTap", "Tutorial", "Loading", "LoadingBeforeMenu", "Safari", "Jungle"};

struct SceneRecorder {
    std::vector<std::string> loaded;

    explicit SceneRecorder(eng::World& w) {
        w.setBuildList(kBuildList);
        w.setSceneLoader([this](eng::World& world, const std::string& name, std::string&) {
            loaded.push_back(name);
            world.replaceScene(name, {});
            return true;
        });
    }
};

}  // namespace prowl::test
