/*
 * Checks which skin's MeshParticleEffect gets refreshed when SetPlayerSkin starts with a stored
 * SetTexture index. The index is copied to choice even when no such skin exists; an index past the
 * list only logs an error.
 */
#include "menus/SetPlayerSkin.h"

#include "effects/MeshParticleEffect.h"
#include "engine/components/Rendering.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

TEST(SetPlayerSkinTest, RefreshesTheEffectOnTheChosenSkinOnly) {
    struct Case {
        int stored;
        int refreshedSkin;  // -1: none
        bool error;
    };
    // Index 0 is valid but refreshes nothing, 2 refreshes the last of the three skins, and 5 is
    // out of range.
    for (const Case& c : {Case{0, -1, false}, Case{2, 2, false}, Case{5, -1, true}}) {
        SCOPED_TRACE(c.stored);
        eng::test::TestWorld tw;
        eng::prefs().setInt(keys::SetTexture, c.stored);
        std::vector<MeshParticleEffect*> effects;
        auto& level = tw.object("Player").addComponent<SetPlayerSkin>();
        for (int i = 0; i < 3; ++i) {
            auto& skin = tw.object("Skin" + std::to_string(i));
            effects.push_back(&skin.addComponent<MeshParticleEffect>());
            level.Skins.emplace_back(&skin);
        }
        // The skin's look changes after the effect first bound itself.
        auto& body = tw.object("Body");
        body.addComponent<eng::Renderer>();
        // The renderer joins skin 2 after its effect was created, so it appears among the effect's
        // sources only if that effect is refreshed: one source for choice 2, none otherwise.
        body.transform().setParent(&level.Skins[2]->transform());

        tw.step();
        EXPECT_EQ(level.choice, c.stored);
        for (int i = 0; i < 3; ++i) {
            bool refreshed = i == c.refreshedSkin;
            EXPECT_EQ(effects[size_t(i)]->refreshCount, refreshed ? 1 : 0) << i;
        }
        EXPECT_EQ(effects[2]->sources.size(), c.refreshedSkin == 2 ? 1u : 0u);
        EXPECT_EQ(tw.log().contains(eng::LogLevel::Error, "no skin object at index 5"), c.error);
    }
}

}  // namespace
}  // namespace prowl
