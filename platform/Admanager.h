#pragma once
// Admanager: a scene-carried singleton holder. The first live one stays in `Instance`;
// any later one removes itself (the component only, its object stays). Nothing else
// reads it; it exists so scenes that carry one keep exactly one.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class Admanager : public eng::Component {
public:
    static inline eng::Ref<Admanager> Instance;

    void awake() override;
};

}  // namespace prowl
