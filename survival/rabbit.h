#pragma once
// rabbit: shows the rabbit body once the shared flag `on` is raised (nothing in the game
// raises it yet; scene scripts may).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class rabbit : public eng::Component {
public:
    static inline bool on = false;

    eng::Ref<eng::GameObject> rabbitRag;

    void update() override;
};

}  // namespace prowl
