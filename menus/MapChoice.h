#pragma once
// MapChoice: the level slot of the build list. The map selection stores "M1" (safari) or
// "M2" (jungle) under "SceneSelection" and every path into play opens the same build number;
// this component, on that scene, opens the map scene the choice names when it starts.
// Anything but "M2" opens the safari map, so a fresh install plays the free map. No statics.

#include <string>

#include "engine/core/Component.h"

namespace prowl {

class MapChoice : public eng::Component {
public:
    std::string safariScene = "Safari";
    std::string jungleScene = "Jungle";

    void start() override;
    // The scene the stored choice names.
    std::string chosenScene() const;
};

}  // namespace prowl
