#pragma once
// indexinfo: a link component of the level scene. At start it finds the mission
// controller and the skin shop so panels wired to this object reach both. Its per-frame
// step and its two buttons do nothing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace prowl {

class gameplay;

class indexinfo : public eng::Component {
public:
    int Indexno = 0;
    int Textureno = 0;
    eng::Ref<gameplay> gp;
    // The skin shop ("inappurchase"); held as its base so this link does not depend on
    // the shop's header.
    eng::Ref<eng::Component> inapp;

    void start() override;
    void button1() {}
    void button2() {}
};

}  // namespace prowl
