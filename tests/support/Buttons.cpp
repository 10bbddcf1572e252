/*
 * Finds a button by scanning the world's Button components for a matching binding, and clicks it
 * through the UI layer.
 */
#include "tests/support/Buttons.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/UI.h"

namespace eng::test {

GameObject* buttonFor(const std::string& method, const std::string& arg) {
    for (Component* c : world().objectsOfType(typeid(Button)))
        for (const ButtonBinding& b : static_cast<Button*>(c)->onClick)
            if (b.method == method && (arg.empty() || b.arg == arg)) return &c->gameObject();
    return nullptr;
}

void click(const std::string& method, const std::string& arg) {
    GameObject* b = buttonFor(method, arg);
    // A failed ASSERT returns from click(), so the null pointer is not dereferenced below; the
    // calling test itself carries on.
    ASSERT_NE(b, nullptr) << method;
    ASSERT_TRUE(ui::click(*b)) << method << " is not clickable";
}

}  // namespace eng::test
