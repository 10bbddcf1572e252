#pragma once
// Keeps an interface image in step with a scene icon: each frame, for every object
// tagged "Icon" that bears this object's name, the image on this object is shown
// while that icon is active and hidden while it is not. Icons of other names, and
// no icon at all, leave the image as it is.

#include "engine/core/Component.h"

namespace prowl {

class Enabled : public eng::Component {
public:
    static constexpr const char* kIconTag = "Icon";

    void update() override;
};

}  // namespace prowl
