#pragma once
// Moves an object's texture coordinates once, when it is created, by a fixed or a
// random offset, so copies of one prop don't all show the same patch of texture.
// Works on the object's own mesh copy; the shared mesh asset is left alone.

#include "engine/core/Component.h"

namespace prowl {

class ShiftUV : public eng::Component {
public:
    bool random_U = false;
    bool random_V = false;
    float U_Offset = 0;
    float V_Offset = 0;

    void awake() override;
};

}  // namespace prowl
