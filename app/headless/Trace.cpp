#include "app/headless/Trace.h"

#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless/InputScript.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"

namespace prowl::headless {

namespace {

// The object itself under the pseudo-component "transform": world position, Euler angles,
// whether it is active.
nlohmann::json transformField(const eng::GameObject& o, const std::string& field) {
    auto vec = [](eng::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); };
    if (field == "position") return vec(o.transform().position());
    if (field == "rotation") return vec(o.transform().eulerAngles());
    if (field == "active") return o.activeInHierarchy();
    return nullptr;
}

}  // namespace

bool Trace::watch(const std::string& fields, std::string& error) {
    std::istringstream list(fields);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        size_t last = item.rfind('.');
        size_t middle = last == std::string::npos || last == 0 ? std::string::npos : item.rfind('.', last - 1);
        if (middle == std::string::npos || middle == 0 || last + 1 == item.size() || middle + 1 == last) {
            error = "--watch wants object.component.field, got '" + item + "'";
            return false;
        }
        items_.push_back(
            {item, item.substr(0, middle), item.substr(middle + 1, last - middle - 1), item.substr(last + 1)});
    }
    if (items_.empty()) {
        error = "--watch names no field";
        return false;
    }
    return true;
}

void Trace::write(std::ostream& out, const eng::World& w, int64_t frame, double time) const {
    if (items_.empty() || frame % every_ != 0) return;
    nlohmann::json line = {{"frame", frame}, {"time", time}, {"scene", w.activeScene().name}};
    addFields(line, w);
    out << line.dump() << '\n';
}

void Trace::addFields(nlohmann::json& line, const eng::World& w) const {
    for (const Item& it : items_) {
        eng::GameObject* o = it.object.find('/') == std::string::npos ? w.find(it.object) : resolvePath(w, it.object);
        if (o && it.component == "transform") {
            line[it.label] = transformField(*o, it.field);
            continue;
        }
        eng::Component* c = o ? o->getComponent(std::string_view(it.component)) : nullptr;
        line[it.label] = c ? eng::dumpField(*c, it.field) : nlohmann::json();
    }
}

}  // namespace prowl::headless
