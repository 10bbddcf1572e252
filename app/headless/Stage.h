#pragma once
// The staging events of input scripts: they set a situation up through the engine's registry
// (fields, by-name methods, named class statics) rather than through the controls, so any
// registered component can be staged without code of its own here.
//
//   set <path> <Component.field> <value>   a registered field, or "enabled" of any component,
//                                          or object.active / object.tag / object.layer
//   call <path> <Component.method> [arg]   a registered by-name method
//   static <Class.name> <value>            a registered class static
//   place <path> <x> <y> <z> [yaw]         world position (and yaw), colliders following
//   host <callback> [argument]             a message as the host would send it
//   quit                                   ends the run
//
// A path with spaces is written in double quotes. A value is read like the same field in a
// scene file (JSON: 12, true, "text", [1, 2, 3], an enum name, an object path); a value that
// is not JSON is taken as text. An argument of `host` is taken as it stands, or as a JSON
// string when it starts with a quote ("" is the empty argument).
//
// What can be known before the run is checked when the script is read: the component type,
// the field or method, the type of the value or argument, the static. The object a path names
// is looked up when the event is due.

#include <string>
#include <string_view>

#include "app/headless/InputScript.h"

namespace eng {
class World;
}

namespace prowl::headless {

bool isStageVerb(std::string_view verb);
// Fills `e` from the words after the verb; false with `error` (without the line) when the
// event cannot work.
bool parseStage(const std::string& verb, const std::string& rest, InputEvent& e, std::string& error);
// Carries out a staging event; false with `error` when its object or component is not there
// or the value does not fit. Quit is the feed's own business and is not handled here.
bool applyStage(eng::World& w, const InputEvent& e, std::string& error);
// The verb and arguments as a script writes them, for recordings.
std::string stageText(const InputEvent& e);

}  // namespace prowl::headless
