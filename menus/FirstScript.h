#pragma once
// FirstScript: the persistent first object. The first instance created stores itself in
// the static `instance` and keeps its object across scene loads; later copies (a boot
// scene entered again) leave `instance` alone and go away with their scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class FirstScript : public eng::Component {
public:
    static inline eng::Ref<FirstScript> instance;

    void awake() override;
};

}  // namespace prowl
