// The engine's frame services and the order they are installed in.
#include "engine/EngineSystems.h"

#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/host/HostActivity.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"

namespace eng {

namespace {

// Input edges belong to the frame that is starting.
class InputSystem final : public WorldSystem {
public:
    void beginFrame(World& w) override { InputSource::setFrame(w.time().frameCount); }
};

// Messages from the host activity go, by name, to the object "AndroidObj", and there only to
// the host receiver that accepts that name.
class HostSystem final : public WorldSystem {
public:
    void beforeUpdate(World& w) override {
        host().update(w.time().unscaledTime);
        for (const HostMessage& m : host().takeMessages()) {
            GameObject* target = w.find("AndroidObj");
            if (!target) {
                Log::warning("host message " + m.method + " has no receiver AndroidObj");
                continue;
            }
            const TypeInfo* receiver = nullptr;
            for (const auto& c : target->components()) {
                auto* r = dynamic_cast<const HostReceiver*>(c.get());
                if (r && c->typeInfo() && r->acceptsHostMessage(m.method)) {
                    receiver = c->typeInfo();
                    break;
                }
            }
            if (!receiver || target->sendMessage(m.method, m.argument, receiver->name) == 0)
                Log::warning("AndroidObj takes no host message " + m.method + "; dropped");
        }
    }
};

class GuiSystem final : public WorldSystem {
public:
    void beforeGui(World&) override { gui::beginPass(); }
};

// Preference and coin writes are coalesced to one file write per frame at most.
class StoreSystem final : public WorldSystem {
public:
    void endFrame(World&) override { flushStores(); }
};

}  // namespace

void installEngineSystems(World& w) {
    w.addSystem(std::make_unique<InputSystem>());
    w.addSystem(std::make_unique<HostSystem>());
    installPhysics(w);
    w.addSystem(std::make_unique<GuiSystem>());
    w.addSystem(std::make_unique<StoreSystem>());
}

}  // namespace eng
