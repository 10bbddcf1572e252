/*
 * Checks which scene MapChoice loads on the first step for a stored choice: M2 opens Jungle, while
 * M1, an unknown value and no value at all open Safari. A null entry leaves the preference unset.
 */
#include "menus/MapChoice.h"

#include "engine/store/Stores.h"
#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(MapChoiceTest, OpensTheMapTheStoredChoiceNames) {
    const struct {
        const char* stored;
        const char* opens;
    } cases[] = {{nullptr, "Safari"}, {"M1", "Safari"}, {"M2", "Jungle"}, {"bogus", "Safari"}};
    for (const auto& c : cases) {
        eng::test::TestWorld tw;
        if (c.stored) eng::prefs().setString("SceneSelection", c.stored);
        test::SceneRecorder scenes(tw.world());
        tw.object("Level").addComponent<MapChoice>();
        tw.step();
        EXPECT_EQ(scenes.loaded, std::vector<std::string>{c.opens}) << (c.stored ? c.stored : "none");
    }
}

}  // namespace
}  // namespace prowl
