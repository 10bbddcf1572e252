/*
 * Loads the build list, then the resources, and installs them only if both succeed; otherwise the
 * loader's error text becomes the assertion's failure message.
 */
#include "tests/support/ShippedContent.h"

#include <string>

#include "engine/data/SceneLoader.h"

namespace eng::test {

::testing::AssertionResult installShippedContent(World& w) {
    Content& c = content();
    c.setRoot("content");
    std::string error;
    if (!c.loadBuildList(error) || !c.loadResources(error)) return ::testing::AssertionFailure() << error;
    c.install(w);
    return ::testing::AssertionSuccess();
}

}  // namespace eng::test
