#pragma once
// Pressing the scene's buttons the way a player (and the headless bot) finds them: by what
// their bindings call.

#include <string>

namespace eng {
class GameObject;
}

namespace eng::test {

// The first button whose binding calls `method` (with `arg`, when one is given); null if none.
GameObject* buttonFor(const std::string& method, const std::string& arg = "");
// Clicks that button; a test failure when there is none or it cannot be clicked.
void click(const std::string& method, const std::string& arg = "");

}  // namespace eng::test
