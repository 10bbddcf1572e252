#pragma once
// Locks the pointer cursor when its object starts (levels played with a mouse).

#include "engine/core/Component.h"

namespace prowl {

class LockMouseC : public eng::Component {
public:
    void start() override;
};

}  // namespace prowl
