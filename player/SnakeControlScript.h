#pragma once
// SnakeControlScript: drives a snake model's Animator straight from the engine's own input
// (not the touch layer) every physics step: "Speed" and "Direction" from the axes and one
// bool per action button. It moves nothing itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/components/Animator.h"
#include "engine/components/Physics.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

// 32-bit FNV-1a: a stable hash of an animator state path.
constexpr int stateHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char ch : s) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return static_cast<int>(h);
}

class SnakeControlScript : public eng::Component {
public:
    static constexpr const char* kButtons[] = {"StrifeL", "StrifeR", "Running", "TurnL",
                                               "TurnR",   "Jump1",   "Strike",  "Flex"};

    float animSpeed = 1;
    float lookSmoother = 3;
    eng::Ref<eng::Animator> anim;
    std::string currentBaseState;  // the layer-0 state, refreshed every physics step
    eng::Ref<eng::CapsuleCollider> col;
    static inline int idleState = stateHash("Base Layer.Idle");

    void start() override;
    void fixedUpdate() override;
};

}  // namespace prowl
