#pragma once
// Traces: JSON lines of chosen state, for following a run from outside.
//
//   --watch "Snake.StatusC.health,static.gameplay.Isdead,count.ragdol*" --trace run.jsonl
//
// Items, separated by commas (docs/runner.md has one example of each):
//   <object>.<Component>.<name>   a registered field or property of the component, or its
//                                 "enabled" flag
//   <object>.object.<name>        the object itself: tag, layer, name, path, active (in the
//                                 hierarchy), activeSelf, position, rotation (Euler degrees),
//                                 components (each type with its enabled flag); the older
//                                 spelling <object>.transform.<name> reads the same
//   static.<Class>.<name>         a registered class static
//   count.<pattern>               live objects whose name matches (* and ? as wildcards)
//   active.<pattern>              the same, active in the hierarchy only
//   audio                         sounds started since the previous line: source path, clip,
//                                 volume, one-shot or not
//   gui                           the draw list of the last GUI pass
//   ui                            the canvas rectangle of every UI element on screen, by path
// The object is a name (the first active object of that name) or an input-script path
// ("LevelCore/Canvas/Success"). One line per traced frame: {"frame": N, "time": seconds,
// "scene": name, "<item>": value, ...}, with null where the object or component is not there
// at that moment. Component types, their fields and properties, and statics are checked when
// the list is read.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {
class World;
}

namespace prowl::headless {

class Trace {
public:
    // False with `error` set when an item names no known form, type, field or static.
    bool watch(const std::string& fields, std::string& error);
    void setEvery(int frames) { every_ = frames < 1 ? 1 : frames; }
    // Called after every frame: gathers what happened in it, and writes a line on traced frames.
    void write(std::ostream& out, const eng::World& w, int64_t frame, double time);
    // The items' values now into `line`, as write() puts them (sounds: none gathered).
    void addFields(nlohmann::json& line, const eng::World& w) const;
    bool empty() const { return items_.empty(); }

private:
    enum class Form { Field, Object, Static, Count, ActiveCount, Audio, Gui, Ui };
    struct Item {
        Form form = Form::Field;
        std::string label, object, component, field;
    };
    nlohmann::json value(const Item& it, const eng::World& w) const;
    void gatherAudio(const eng::World& w);

    std::vector<Item> items_;
    int every_ = 1;
    bool audio_ = false;
    nlohmann::json sounds_ = nlohmann::json::array();   // started since the last line
    std::unordered_map<uint64_t, uint64_t> playsSeen_;  // per audio source (life id)
};

}  // namespace prowl::headless
