/*
 * Drives the main menu through the methods its buttons call and checks the effects on the scene,
 * the sound, the host and the loaded scene. MainMenu installs a simulated host and wires a guimenu
 * to plain objects before the first step, in which the menu resets the time scale, hides the quit
 * panel and picks the buttons for the stored channel. The tests also use state shared outside the
 * world, such as the listener volume and the texture resources, so they set it explicitly first.
 */
#include "menus/guimenu.h"

#include "engine/audio/Listener.h"
#include "engine/data/Resources.h"
#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

struct MainMenu {
    eng::SimulatedHost* host = nullptr;
    guimenu* menu = nullptr;
    eng::GameObject* kefu = nullptr;
    eng::GameObject* more = nullptr;
    eng::GameObject* yinsi = nullptr;

    explicit MainMenu(eng::test::TestWorld& tw) {
        auto h = std::make_unique<eng::SimulatedHost>();
        // Kept as a raw pointer because setHost takes over ownership on the next line.
        host = h.get();
        eng::setHost(std::move(h));
        kefu = &tw.object("KeFu");
        more = &tw.object("MoreGame");
        yinsi = &tw.object("YinSi");
        // These start hidden, so a visible one shows that the menu switched it on for the channel.
        for (auto* o : {kefu, more, yinsi}) o->setActive(false);
        auto& quit = tw.object("QuitMenu");
        auto& main = tw.object("MainPanel");
        auto& play = tw.object("Play").addComponent<eng::Button>();
        auto& volume = tw.object("Volume").addComponent<eng::Button>();
        // The image sits on the button's own object; triggerAudio() swaps its sprite.
        volume.gameObject().addComponent<eng::Image>();
        menu = &tw.object("Menu").addComponent<guimenu>();
        menu->kefuobj = kefu;
        menu->moregameobj = more;
        menu->yinsiobj = yinsi;
        menu->quitMenu = &quit;
        menu->Mainmenu = &main;
        menu->play = &play;
        menu->volumeBtn = &volume;
    }
};

TEST(guimenuTest, StartRunsAtNormalSpeedHidesQuitAndShowsTheChannelsButtons) {
    struct Case {
        const char* channel;
        bool kefu, more, yinsi;
    };
    // Vivo gets two of the three buttons, without MoreGame; Oppo gets all three. An unknown or
    // empty channel gets none.
    const Case cases[] = {
        {"Vivo", true, false, true},
        {"Oppo", true, true, true},
        {"Other", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        eng::test::TestWorld tw;
        eng::prefs().setString(keys::VersionNum, c.channel);
        tw.world().time().timeScale = 0;  // arriving from a paused level
        MainMenu m(tw);
        tw.step();
        EXPECT_EQ(tw.world().time().timeScale, 1.f);
        EXPECT_FALSE(m.menu->quitMenu->activeSelf());
        EXPECT_EQ(m.kefu->activeSelf(), c.kefu);
        EXPECT_EQ(m.more->activeSelf(), c.more);
        EXPECT_EQ(m.yinsi->activeSelf(), c.yinsi);
    }
}

TEST(guimenuTest, SoundButtonTogglesVolumeAndSprite) {
    eng::test::TestWorld tw;
    // The sprites are looked up by the names on and off, so textures registered earlier must not
    // take part.
    eng::resources().clear();
    eng::resources().addTexture(std::make_shared<eng::Texture>(eng::Texture{.name = "on"}));
    eng::resources().addTexture(std::make_shared<eng::Texture>(eng::Texture{.name = "off"}));
    eng::Listener::setVolume(1);
    MainMenu m(tw);
    tw.step();
    auto* image = m.menu->volumeBtn->getComponent<eng::Image>();

    // The sprite shows the new state: volume 1 drops to 0 with the off picture, and the next press
    // reverses both.
    m.menu->triggerAudio();
    EXPECT_EQ(eng::Listener::volume(), 0.f);
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->name, "off");
    m.menu->triggerAudio();
    EXPECT_EQ(eng::Listener::volume(), 1.f);
    EXPECT_EQ(image->sprite->name, "on");

    // Without the sprites the volume still toggles and the picture stays.
    eng::resources().clear();
    m.menu->triggerAudio();
    // The volume changes even though the sprite lookup fails. The image keeps its old on picture,
    // and the log names the missing one.
    EXPECT_EQ(eng::Listener::volume(), 0.f);
    EXPECT_EQ(image->sprite->name, "on");
    EXPECT_TRUE(tw.log().contains("'off'"));
    // The listener volume is static, so it is put back for whatever runs next.
    eng::Listener::setVolume(1);
}

TEST(guimenuTest, ButtonsReachTheHostThePlaySceneAndTheQuitHook) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    MainMenu m(tw);
    tw.step();
    // OppoNt and MoreGame lead to the same host method.
    const std::pair<void (guimenu::*)(), const char*> calls[] = {
        {&guimenu::KeFU, "KeFu"},       {&guimenu::yinsi, "YinSiXieYi"},          {&guimenu::MoreGame, "MoreGame"},
        {&guimenu::OppoNt, "MoreGame"}, {&guimenu::ExitGame, "KroToAndroidExit"},
    };
    for (auto [method, hostMethod] : calls) {
        // Counting from here leaves out calls made during start-up and proves that each button
        // makes exactly one.
        size_t before = m.host->calls().size();
        (m.menu->*method)();
        ASSERT_EQ(m.host->calls().size(), before + 1) << hostMethod;
        EXPECT_EQ(m.host->calls().back().method, hostMethod);
    }

    int quits = 0;
    m.menu->YesPress();
    // Without a hook YesPress() leaves only a log entry; with one set, it runs the hook once per
    // press.
    EXPECT_TRUE(tw.log().contains("quit"));
    guimenu::onQuit = [&] { ++quits; };
    m.menu->YesPress();
    EXPECT_EQ(quits, 1);

    // All three start in the opposite of the state expected after NoPress(), so each check shows a
    // real change.
    m.menu->quitMenu->setActive(true);
    m.menu->Mainmenu->setActive(false);
    m.menu->play->setEnabled(false);
    m.menu->NoPress();
    EXPECT_FALSE(m.menu->quitMenu->activeSelf());
    EXPECT_TRUE(m.menu->Mainmenu->activeSelf());
    EXPECT_TRUE(m.menu->play->enabled());

    m.menu->PlayGame();
    tw.step();
    // PlayGame() loads build index 2, which is Level in the recorder's list.
    EXPECT_EQ(scenes.loaded, std::vector<std::string>{test::kBuildList[2]});
}

}  // namespace
}  // namespace prowl
