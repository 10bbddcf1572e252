#pragma once
// Field traces: JSON lines of chosen registered fields, for following a run from outside.
//
//   --watch "Player.StatusC.health,Snake.CharacterMotorC.grounded" --trace run.jsonl
//
// Each item is <object>.<component type>.<field>; the object is a name (the first live
// object of that name) or an input-script path ("LevelCore/Canvas/Success"). One line per
// traced frame: {"frame": N, "time": seconds, "scene": name, "<item>": value, ...}, with
// null where the object, component or field is not there at that moment. The component name
// "transform" reads the object's world "position", "rotation" (Euler degrees) or "active".

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace prowl::headless {

class Trace {
public:
    // False with `error` set when an item is not of the form object.component.field.
    bool watch(const std::string& fields, std::string& error);
    void setEvery(int frames) { every_ = frames < 1 ? 1 : frames; }
    void write(std::ostream& out, const eng::World& w, int64_t frame, double time) const;
    // The watched items' values into `line`, as write() puts them.
    void addFields(nlohmann::json& line, const eng::World& w) const;
    bool empty() const { return items_.empty(); }

private:
    struct Item {
        std::string label, object, component, field;
    };
    std::vector<Item> items_;
    int every_ = 1;
};

}  // namespace prowl::headless
