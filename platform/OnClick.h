#pragma once
// OnClick: a button target whose OnBtnClick does nothing; scenes keep buttons wired to it.

#include "engine/core/Component.h"

namespace prowl {

class OnClick : public eng::Component {
public:
    void OnBtnClick() {}
};

}  // namespace prowl
