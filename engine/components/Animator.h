#pragma once
// An animation state machine on a model: parameters by name, states played by name,
// layers with weights. Its states and clips come from a definition in the resources.

#include <memory>
#include <optional>

#include "engine/anim/StateMachine.h"
#include "engine/core/Component.h"

namespace eng {

class Animator : public Component {
public:
    std::shared_ptr<const StateMachineDef> controller;
    float speed = 1;

    void awake() override;
    void update() override;

    void setBool(std::string_view n, bool v) { sm().setBool(n, v); }
    bool getBool(std::string_view n) { return sm().getBool(n); }
    void setFloat(std::string_view n, float v) { sm().setFloat(n, v); }
    float getFloat(std::string_view n) { return sm().getFloat(n); }
    void setInteger(std::string_view n, int v) { sm().setInteger(n, v); }
    int getInteger(std::string_view n) { return sm().getInteger(n); }
    void setTrigger(std::string_view n) { sm().setTrigger(n); }
    // Parameters by number (StateMachine::parameterId), for what sets them every frame.
    int parameterId(std::string_view n) { return sm().parameterId(n); }
    void setBool(int id, bool v) { sm().setBool(id, v); }
    void setFloat(int id, float v) { sm().setFloat(id, v); }
    void play(const std::string& state, int layer = -1) { sm().play(state, layer); }
    int layerCount() { return sm().layerCount(); }
    float getLayerWeight(int l) { return sm().layerWeight(l); }
    void setLayerWeight(int l, float w) { sm().setLayerWeight(l, w); }
    const std::string& currentState(int layer = 0) { return sm().currentState(layer); }
    // Length in seconds of the clip playing on `layer` (0 when none).
    float currentClipLength(int layer = 0) { return sm().currentClipLength(layer); }
    StateMachine& sm();
    // The running machine, null before the component first needed it (reading never makes one).
    const StateMachine* machine() const { return sm_ ? &*sm_ : nullptr; }

private:
    std::optional<StateMachine> sm_;  // inside the component, which comes from the pool
};

}  // namespace eng
