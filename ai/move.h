#pragma once
// move: a scene-wiring stub; `call()` only leaves a marker in the log. `image` is kept
// for the scenes that set it.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class move : public eng::Component {
public:
    static constexpr const char* kMarker = "move";

    eng::Ref<eng::GameObject> image;

    void call();
};

}  // namespace prowl
