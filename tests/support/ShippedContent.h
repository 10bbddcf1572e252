#pragma once
// The game's own content (content/: the build list and the resources) installed in a test's
// world as the programs install it at boot. Tests run from the source folder.

#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace eng::test {

::testing::AssertionResult installShippedContent(World& w);

}  // namespace eng::test
