#pragma once
// An animation state machine on a model: parameters by name, states played by name,
// layers with weights. Its states and clips come from a definition in the resources.

#include <memory>

#include "engine/anim/StateMachine.h"
#include "engine/core/Component.h"

namespace eng {

class Animator : public Component {
public:
    std::shared_ptr<const StateMachineDef> controller;
    float speed = 1;

    void awake() override;
    void update() override;

    void setBool(const std::string& n, bool v) { sm().setBool(n, v); }
    bool getBool(const std::string& n) { return sm().getBool(n); }
    void setFloat(const std::string& n, float v) { sm().setFloat(n, v); }
    float getFloat(const std::string& n) { return sm().getFloat(n); }
    void setInteger(const std::string& n, int v) { sm().setInteger(n, v); }
    int getInteger(const std::string& n) { return sm().getInteger(n); }
    void setTrigger(const std::string& n) { sm().setTrigger(n); }
    void play(const std::string& state, int layer = -1) { sm().play(state, layer); }
    int layerCount() { return sm().layerCount(); }
    float getLayerWeight(int l) { return sm().layerWeight(l); }
    void setLayerWeight(int l, float w) { sm().setLayerWeight(l, w); }
    const std::string& currentState(int layer = 0) { return sm().currentState(layer); }
    // Length in seconds of the clip playing on `layer` (0 when none).
    float currentClipLength(int layer = 0) { return sm().currentClipLength(layer); }
    StateMachine& sm();
    // The running machine, null before the component first needed it (reading never makes one).
    const StateMachine* machine() const { return sm_.get(); }

private:
    std::unique_ptr<StateMachine> sm_;
};

}  // namespace eng
