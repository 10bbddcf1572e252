// The game in a real window on a virtual X server (run under xvfb-run), driven the way a
// person drives it: mouse clicks on the buttons they see, keys held, the window losing
// focus and being closed. Screenshots land in PROWL_DESKTOP_SHOTS (the build folder).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/desktop/DesktopApp.h"
#include "app/desktop/FightView.h"
#include "app/desktop/ShapePose.h"
#include "app/desktop/UiPass.h"
#include "app/desktop/WorldRenderer.h"
#include "app/headless/LevelJournal.h"
#include "engine/components/Camera.h"
#include "engine/core/Statics.h"
#include "engine/store/Stores.h"
#include "engine/ui/TouchControl.h"
#include "engine/ui/UI.h"
#include "level/StatusC.h"
#include "level/gameplay.h"
#include "menus/inappurchase.h"

namespace fs = std::filesystem;

namespace {

const std::string kShots = PROWL_DESKTOP_SHOTS;

class Play : public ::testing::Test {
protected:
    fs::path data;
    std::unique_ptr<desk::DesktopApp> app;

    void SetUp() override {
        if (!fs::exists("content/build.json")) GTEST_FAIL() << "run from the repository root (content/build.json)";
        // No sound card here; the dummy driver still exercises the audio path.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        data = fs::temp_directory_path() / ("prowl-desktop-play-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
        eng::Statics::resetAll();
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(data);
    }

    void boot(desk::DesktopOptions o) {
        o.dataDir = data.string();
        o.seed = 7;
        app = std::make_unique<desk::DesktopApp>(o);
        std::string err;
        ASSERT_TRUE(app->boot(err)) << err;
    }

    bool runUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (!app->step()) return done();
        }
        return done();
    }
    std::string scene() { return app->world().activeScene().name; }

    void push(SDL_Event e) {
        Uint32 id = SDL_GetWindowID(app->window());
        switch (e.type) {
            case SDL_MOUSEMOTION: e.motion.windowID = id; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: e.button.windowID = id; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: e.key.windowID = id; break;
            case SDL_WINDOWEVENT: e.window.windowID = id; break;
            default: break;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void mouse(Uint32 type, eng::Vec2 p, uint8_t button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(p.x);
            e.motion.y = static_cast<int>(p.y);
        } else {
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(p.y);
        }
        push(e);
    }
    void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        push(e);
    }
    void windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<uint8_t>(id);
        push(e);
    }
    void click(eng::Vec2 p) {
        mouse(SDL_MOUSEMOTION, p);
        mouse(SDL_MOUSEBUTTONDOWN, p);
        app->step();
        mouse(SDL_MOUSEBUTTONUP, p);
        app->step();
    }

    // The on-screen button whose click calls `method`, if a person could click it now.
    const desk::UiItem* visibleButton(const std::string& method) {
        for (const desk::UiItem& it : app->uiItems()) {
            auto* b = it.object->getComponent<eng::Button>();
            if (!b || !b->interactable) continue;
            bool calls = false;
            for (const auto& bind : b->onClick) calls = calls || bind.method == method;
            if (!calls) continue;
            eng::Vec2 c{it.rect.x + it.rect.width / 2, it.rect.y + it.rect.height / 2};
            if (desk::buttonAbove(desk::hitTest(app->uiItems(), c)) == b) return &it;
        }
        return nullptr;
    }
    bool clickButton(const std::string& method) {
        const desk::UiItem* it = visibleButton(method);
        if (!it) return false;
        click({it->rect.x + it->rect.width / 2, it->rect.y + it->rect.height / 2});
        return true;
    }
    void tap(SDL_Scancode sc) {
        key(sc, true);
        app->step();
        key(sc, false);
        app->step();
    }
    eng::GameObject* focused() { return app->focus().focused(app->uiItems()); }
    static bool calls(const eng::GameObject* o, const std::string& method) {
        auto* b = o ? o->getComponent<eng::Button>() : nullptr;
        if (!b) return false;
        for (const auto& bind : b->onClick)
            if (bind.method == method) return true;
        return false;
    }
    // Tab until the button that calls `method` has the focus.
    bool tabTo(const std::string& method) {
        for (int i = 0; i < 40; ++i) {
            if (calls(focused(), method)) return true;
            tap(SDL_SCANCODE_TAB);
        }
        return calls(focused(), method);
    }
    static bool near(uint32_t px, eng::Color c, int tolerance = 14) {
        auto ch = [&](int shift, float want) {
            return std::abs(int(px >> shift & 255) - int(want * 255 + 0.5f)) <= tolerance;
        };
        return ch(16, c.r) && ch(8, c.g) && ch(0, c.b);
    }
    // A copy at half the size (2x2 pixels averaged), for the pictures the README shows.
    static desk::Capture half(const desk::Capture& c) {
        desk::Capture h;
        h.width = c.width / 2;
        h.height = c.height / 2;
        h.rgba.resize(static_cast<size_t>(h.width) * h.height * 4);
        for (int y = 0; y < h.height; ++y)
            for (int x = 0; x < h.width; ++x)
                for (int k = 0; k < 4; ++k) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += c.rgba[(static_cast<size_t>(2 * y + dy) * c.width + 2 * x + dx) * 4 + k];
                    h.rgba[(static_cast<size_t>(y) * h.width + x) * 4 + k] = static_cast<uint8_t>(sum / 4);
                }
        return h;
    }
    // PROWL_UPDATE_SHOTS=1 refreshes the README's pictures in docs/shots/.
    static void readmeShot(const desk::Capture& c, const std::string& name) {
        const char* update = std::getenv("PROWL_UPDATE_SHOTS");
        if (update && std::string(update) == "1") {
            EXPECT_TRUE(desk::DesktopApp::writePng(half(c), "docs/shots/" + name));
        }
    }

    void pointerAway() { mouse(SDL_MOUSEMOTION, {2, static_cast<float>(app->drawableHeight() - 2)}); }

    // UI elements with a spot that shows nothing but their own colour (nothing drawn later
    // over it): that colour must be on screen there. Returns how many matched, and counts
    // the ones checked.
    int uiPixelsMatch(const desk::Capture& cap, int& checked) {
        checked = 0;
        int ok = 0;
        const auto& items = app->uiItems();
        const float scale = app->canvasFit().scale;
        auto covers = [&](const desk::UiItem& it, eng::Vec2 p) {
            // Only what draws something covers: layout containers are see-through.
            auto* t = it.object->getComponent<eng::Text>();
            auto* im = it.object->getComponent<eng::Image>();
            bool text = t && t->enabled() && !t->text.empty();
            if (!text && !(im && im->enabled() && im->color.a > 0) && !it.object->getComponent<eng::Button>())
                return false;
            float m = 4;
            if (text) m += 0.6f * t->fontSize * scale;
            const eng::Rect& r = it.rect;
            return p.x >= r.x - m && p.x < r.x + r.width + m && p.y >= r.y - m && p.y < r.y + r.height + m;
        };
        for (size_t k = 0; k < items.size(); ++k) {
            const desk::UiItem& it = items[k];
            auto* img = it.object->getComponent<eng::Image>();
            if (!img || !img->enabled()) continue;
            if (auto* t = it.object->getComponent<eng::Text>(); t && !t->text.empty()) continue;
            if (auto* b = it.object->getComponent<eng::Button>(); b && !b->interactable) continue;
            eng::Color c = img->color;
            if (img->sprite)
                c = {c.r * img->sprite->color.r, c.g * img->sprite->color.g, c.b * img->sprite->color.b,
                     c.a * img->sprite->color.a};
            if (c.a < 0.99f || it.rect.width < 12 || it.rect.height < 12) continue;
            std::optional<eng::Vec2> spot;
            for (float fy : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f})
                for (float fx : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
                    if (spot) break;
                    eng::Vec2 p{it.rect.x + it.rect.width * fx, it.rect.y + it.rect.height * fy};
                    if (img->filled && fx > img->fillAmount() - 0.05f) continue;
                    bool hidden = false;
                    for (size_t j = k + 1; j < items.size() && !hidden; ++j) hidden = covers(items[j], p);
                    if (!hidden) spot = p;
                }
            if (!spot) continue;
            ++checked;
            uint32_t px = cap.at(static_cast<int>(spot->x), static_cast<int>(spot->y));
            auto near = [](uint32_t v, float want) { return std::abs(int(v & 255) - int(want * 255 + 0.5f)) <= 10; };
            if (near(px >> 16, c.r) && near(px >> 8, c.g) && near(px, c.b)) ++ok;
            else
                ADD_FAILURE() << it.object->path() << ": pixel " << std::hex << px << " at " << std::dec << spot->x
                              << "," << spot->y << " is not its colour";
        }
        return ok;
    }

    // Share of pixels in the picture that are not the sky colour.
    double notSky(const desk::Capture& cap) {
        eng::Color s = app->renderer().stats().sky;
        int sr = int(s.r * 255 + 0.5f), sg = int(s.g * 255 + 0.5f), sb = int(s.b * 255 + 0.5f);
        size_t n = 0, differ = 0;
        for (int y = 0; y < cap.height; y += 4)
            for (int x = 0; x < cap.width; x += 4, ++n) {
                uint32_t p = cap.at(x, y);
                int d =
                    std::abs(int(p >> 16 & 255) - sr) + std::abs(int(p >> 8 & 255) - sg) + std::abs(int(p & 255) - sb);
                if (d > 24) ++differ;
            }
        return n ? double(differ) / double(n) : 0;
    }
    static size_t colours(const desk::Capture& cap) {
        std::set<uint32_t> seen;
        for (int y = 0; y < cap.height; y += 3)
            for (int x = 0; x < cap.width; x += 3) seen.insert(cap.at(x, y) & 0xF8F8F8);
        return seen.size();
    }
};

eng::GameObject* player() { return eng::findWithTag("Player"); }

void pushTo(SDL_Window* window, SDL_Event e) {
    Uint32 id = SDL_GetWindowID(window);
    e.key.windowID = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP ? id : e.key.windowID;
    if (e.type == SDL_MOUSEMOTION) e.motion.windowID = id;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) e.button.windowID = id;
    SDL_PushEvent(&e);
}

SDL_Event keyEvent(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    return e;
}

SDL_Event dragEvent(eng::Vec2 at, float dx) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(at.x);
    e.motion.y = static_cast<int>(at.y);
    e.motion.xrel = static_cast<int>(dx);
    e.motion.state = SDL_BUTTON_RMASK;
    return e;
}

SDL_Event buttonEvent(eng::Vec2 at, uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    return e;
}

// Degrees from the follow camera's heading to `target` on the ground, seen from the animal,
// positive to the right.
float bearing(const eng::GameObject& animal, eng::Vec3 target) {
    const eng::Camera* cam = eng::Camera::main();
    eng::Vec3 f = cam ? cam->gameObject().transform().forward() : animal.transform().forward();
    eng::Vec3 d = target - animal.transform().position();
    float a = (std::atan2(d.x, d.z) - std::atan2(f.x, f.z)) * 57.2957795f;
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

// The desktop's player, with the keys and the mouse only: turns the view by dragging with
// the right button until it looks towards `target`, then walks there with W, A, S and D
// (which move the animal relative to its own heading). Stops when `done` or after `frames`.
bool walkInto(desk::DesktopApp& app, eng::Vec3 target, const std::function<bool()>& done, int frames) {
    const eng::Vec2 at{app.drawableWidth() * 0.5f, app.drawableHeight() * 0.5f};
    std::map<SDL_Scancode, bool> held;
    auto hold = [&](SDL_Scancode k, bool down) {
        if (held[k] == down) return;
        held[k] = down;
        pushTo(app.window(), keyEvent(k, down));
    };
    pushTo(app.window(), buttonEvent(at, SDL_BUTTON_RIGHT, true));
    float sign = 1, lastError = 1000;
    int i = 0;
    for (; i < frames && !done(); ++i) {
        eng::GameObject* p = player();
        if (!p) {
            app.step();
            continue;
        }
        const float err = bearing(*p, target);
        if (std::fabs(err) < 15 || i > 300) break;
        pushTo(app.window(), dragEvent(at, sign * std::clamp(2 * err, -40.f, 40.f)));
        // Which way a drag turns is the camera's business: learn it from what it did.
        if (i % 20 == 19) {
            if (std::fabs(err) >= lastError - 1) sign = -sign;
            lastError = std::fabs(err);
        }
        app.step();
    }
    pushTo(app.window(), buttonEvent(at, SDL_BUTTON_RIGHT, false));
    for (; i < frames && !done(); ++i) {
        if (eng::GameObject* p = player()) {
            eng::Vec3 d = target - p->transform().position();
            eng::Vec3 local = p->transform().rotation().inverse() * eng::Vec3{d.x, 0, d.z};
            const float len = std::sqrt(local.x * local.x + local.z * local.z) + 1e-3f;
            hold(SDL_SCANCODE_W, local.z > 0.3f * len);
            hold(SDL_SCANCODE_S, local.z < -0.3f * len);
            hold(SDL_SCANCODE_D, local.x > 0.3f * len);
            hold(SDL_SCANCODE_A, local.x < -0.3f * len);
        }
        app.step();
    }
    for (SDL_Scancode k : {SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_A}) hold(k, false);
    app.step();
    return done();
}

bool failurePanelUp() {
    const prowl::gameplay* gp = prowl::gameplay::ins.get();
    return gp && gp->fail && gp->fail->activeInHierarchy();
}

TEST_F(Play, MenuMapShopAndLevelPlayedWithMouseAndKeys) {
    desk::DesktopOptions o;
    o.dt = 1 / 30.f;
    o.videoSeconds = 1;
    boot(o);
    // Real input only means something on a real display server.
    ASSERT_STREQ(app->videoDriver(), "x11");

    // Boot: splash, loader, then the main menu.
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 1200)) << "stuck in " << scene();
    runUntil([] { return false; }, 10);
    pointerAway();
    desk::Capture menu = app->capture(kShots + "/main_menu.png");
    int checked = 0;
    int matched = uiPixelsMatch(menu, checked);
    EXPECT_GE(matched, 2) << "of " << checked << " UI colours checked on the main menu";
    EXPECT_GE(matched * 10, checked * 8);
    EXPECT_GT(colours(menu), 100u);
    EXPECT_GT(app->renderer().stats().shapeParts, 0);

    // The map selection's free map leads on to the skin shop.
    ASSERT_TRUE(clickButton("safari")) << "no safari button on screen";
    ASSERT_TRUE(runUntil([&] { return scene() == "Shop"; }, 30)) << scene();
    EXPECT_EQ(eng::prefs().getString("SceneSelection", ""), "M1");
    runUntil([] { return false; }, 10);
    pointerAway();
    desk::Capture shop = app->capture(kShots + "/shop.png");
    matched = uiPixelsMatch(shop, checked);
    EXPECT_GE(matched, 2) << "of " << checked << " UI colours checked in the shop";
    EXPECT_GT(notSky(shop), 0.3);

    // Browsing animals by their arrows reaches the shop's own state.
    ASSERT_TRUE(clickButton("nexttextures"));
    app->step();
    EXPECT_EQ(eng::prefs().getInt("Player", -1), 1);
    ASSERT_TRUE(clickButton("bcktextures"));
    app->step();
    EXPECT_EQ(eng::prefs().getInt("Player", -1), 0);

    // A rewarded video pays only when watched to the end.
    const int coins = eng::funds().balance("coins");
    const eng::Rect close =
        desk::UiPass::overlayCloseRect(app->drawableWidth(), app->drawableHeight(), app->canvasFit().scale);
    const eng::Vec2 closeAt{close.x + close.width / 2, close.y + close.height / 2};
    ASSERT_TRUE(clickButton("AddCoin"));
    ASSERT_TRUE(app->overlay().active());
    const double heldAt = app->world().time().unscaledTime;
    runUntil([] { return false; }, 5);
    EXPECT_EQ(app->world().time().unscaledTime, heldAt) << "the game runs under the advert";
    app->capture(kShots + "/shop_video.png");
    click(closeAt);
    EXPECT_FALSE(app->overlay().active());
    runUntil([] { return false; }, 3);
    EXPECT_EQ(eng::funds().balance("coins"), coins);
    ASSERT_TRUE(clickButton("AddCoin"));
    runUntil([&] { return app->overlay().watched(); }, 60);
    click(closeAt);
    runUntil([] { return false; }, 3);
    EXPECT_EQ(eng::funds().balance("coins"), coins + 2000);

    // Play: the tap-to-continue screen, then the level slot opens the chosen map.
    ASSERT_TRUE(clickButton("play"));
    ASSERT_TRUE(runUntil([&] { return scene() == "Loading"; }, 30)) << scene();
    ASSERT_TRUE(runUntil([&] { return visibleButton("runscene") != nullptr; }, 700));
    ASSERT_TRUE(clickButton("runscene"));
    ASSERT_TRUE(runUntil([&] { return scene() == "Safari" && player(); }, 60)) << scene();
    runUntil([] { return false; }, 30);
    pointerAway();
    desk::Capture level = app->capture(kShots + "/level.png");
    matched = uiPixelsMatch(level, checked);
    EXPECT_GE(matched, 2) << "of " << checked << " HUD colours checked in the level";
    EXPECT_GT(app->uiItems().size(), 20u) << "the HUD's elements are laid out";
    EXPECT_GE(matched * 10, checked * 8);
    EXPECT_GT(notSky(level), 0.4) << "the ground and creatures cover most of the view";
    EXPECT_GT(app->renderer().stats().shapeParts, 50);
    EXPECT_GE(app->renderer().stats().heightFields + app->renderer().stats().meshes, 1);
    // The player's animal is on screen, not sky.
    ASSERT_TRUE(eng::Camera::main());
    eng::Vec3 sp = eng::Camera::main()->worldToScreenPoint(player()->transform().position());
    ASSERT_GT(sp.z, 0);

    // Walking: W held for a second moves the animal.
    eng::Vec3 before = player()->transform().position();
    key(SDL_SCANCODE_W, true);
    runUntil([] { return false; }, 30);
    key(SDL_SCANCODE_W, false);
    app->step();
    EXPECT_GT(eng::Vec3::distance(before, player()->transform().position()), 1.f);

    // Attack: next to an enemy, the left button held on the world (not on the HUD).
    eng::GameObject* enemy = nullptr;
    for (eng::GameObject* e : app->world().taggedObjects("Enemy"))
        if (e->activeInHierarchy() && e->getComponent<prowl::StatusC>()) enemy = e;
    ASSERT_TRUE(enemy) << "no active enemy in the level";
    eng::Ref<eng::GameObject> target(enemy);
    const int health = enemy->getComponent<prowl::StatusC>()->health;
    eng::Vec2 world{app->drawableWidth() * 0.5f, app->drawableHeight() * 0.55f};
    ASSERT_EQ(desk::hitTest(app->uiItems(), world), nullptr) << "the HUD covers the middle of the screen";
    auto standNext = [&] {
        eng::GameObject* e = target.get();
        if (!e || !player()) return;
        eng::Vec3 ep = e->transform().position();
        eng::Vec3 fwd = e->transform().forward();
        eng::Vec3 at = ep + fwd * 1.8f;
        player()->transform().setPosition({at.x, player()->transform().position().y, at.z});
        player()->transform().lookAt({ep.x, player()->transform().position().y, ep.z});
    };
    standNext();
    mouse(SDL_MOUSEMOTION, world);
    mouse(SDL_MOUSEBUTTONDOWN, world);
    bool sawAttack = false, hurt = false;
    desk::Capture fight;
    for (int i = 0; i < 150 && !hurt; ++i) {
        if (i % 10 == 0) standNext();
        app->step();
        sawAttack = sawAttack || desk::playingAction(*player()).action == desk::Action::Attack;
        eng::GameObject* e = target.get();
        auto* st = e ? e->getComponent<prowl::StatusC>() : nullptr;
        hurt = !st || st->health < health || st->dead;
        if (hurt) fight = app->capture(kShots + "/level_attack.png");
    }
    mouse(SDL_MOUSEBUTTONUP, world);
    app->step();
    EXPECT_TRUE(sawAttack) << "the player's animal never showed an attack";
    EXPECT_TRUE(hurt) << "holding attack next to the enemy did not hurt it";
    EXPECT_FALSE(eng::touch().button("Fire3"));
}

// A mission played in a child process and killed there (SIGKILL) is offered by the next
// start's main menu and resumed on the last frame its journal holds, exactly as it was; the
// player then walks into the bog, and the failure panel's "Watch" plays the last seconds
// again from the follow camera and goes back to the panel with nothing changed.
TEST_F(Play, AKilledMissionIsResumedFromTheMenuAndADeathIsWatchedAgain) {
    namespace hl = prowl::headless;
    const fs::path hashes = data / "child-hashes.txt";
    fs::create_directories(data);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        desk::DesktopOptions o;
        o.dataDir = data.string();
        o.seed = 7;
        o.start = "Safari";
        o.prefs = {{"Level", "3"}, {"StartLevel", "2"}};
        o.dt = 1 / 60.f;
        o.audio = false;
        o.vsync = false;
        desk::DesktopApp a(o);
        std::string err;
        if (!a.boot(err)) ::_exit(3);
        FILE* out = std::fopen(hashes.c_str(), "w");
        // A walk, a turn, then the process is gone between two appends of the journal.
        for (int i = 0; i < 230; ++i) {
            if (i == 20) pushTo(a.window(), keyEvent(SDL_SCANCODE_W, true));
            if (i == 90) pushTo(a.window(), keyEvent(SDL_SCANCODE_D, true));
            if (i == 130) pushTo(a.window(), keyEvent(SDL_SCANCODE_D, false));
            a.step();
            std::fprintf(out, "%lld %llu\n", static_cast<long long>(a.gameFrames()),
                         static_cast<unsigned long long>(hl::stateHash(a.world(), a.gameFrames())));
            std::fflush(out);
        }
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with status " << status;
    std::map<int64_t, std::string> childHash;
    std::ifstream in(hashes);
    for (std::string frame, hash; in >> frame >> hash;) childHash[std::stoll(frame)] = hash;
    ASSERT_GT(childHash.size(), 200u);

    // The next start: the main menu offers the mission, and pressing it builds it again.
    desk::DesktopOptions o;
    o.dt = 1 / 30.f;
    boot(o);
    ASSERT_STREQ(app->videoDriver(), "x11");
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 1200)) << "stuck in " << scene();
    runUntil([] { return false; }, 10);
    pointerAway();
    ASSERT_TRUE(visibleButton("ResumeMission")) << "the main menu does not offer the unfinished mission";
    app->capture(kShots + "/resume_prompt.png");
    ASSERT_TRUE(clickButton("ResumeMission"));
    ASSERT_EQ(scene(), "Safari");
    ASSERT_TRUE(app->heldAfterResume());
    const int64_t resumedAt = app->gameFrames();
    EXPECT_GE(resumedAt, 120) << "the journal is appended to at least every 2 simulated seconds";
    EXPECT_LT(resumedAt, 230);
    ASSERT_TRUE(childHash.count(resumedAt));
    EXPECT_EQ(std::to_string(hl::stateHash(app->world(), resumedAt)), childHash[resumedAt])
        << "the resumed frame is not the one the killed game had";
    const double heldAt = app->world().time().unscaledTime;
    app->capture(kShots + "/resumed.png");
    EXPECT_EQ(app->world().time().unscaledTime, heldAt) << "a resumed mission runs before the player goes on";
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_SPACE, false);
    runUntil([] { return false; }, 3);
    EXPECT_FALSE(app->heldAfterResume());

    // Into the bog: the animal is gone and the failure panel offers the replay.
    std::map<int64_t, eng::Vec3> livePositions;
    ASSERT_TRUE(walkInto(
        *app, {-92, 0, -30},
        [&] {
            if (eng::GameObject* p = player()) livePositions[app->gameFrames()] = p->transform().position();
            return failurePanelUp();
        },
        3000))
        << "the animal never reached the bog";
    ASSERT_TRUE(runUntil([&] { return app->watchOffered(); }, 30));
    pointerAway();
    app->capture(kShots + "/failure_watch.png");
    const int64_t frame = app->gameFrames();
    const std::string before = std::to_string(hl::stateHash(app->world(), frame));
    const eng::Rect watch = app->watchButton();
    click({watch.x + watch.width / 2, watch.y + watch.height / 2});
    ASSERT_TRUE(app->replaying()) << "Watch did not start the replay";
    runUntil([] { return false; }, 200);
    ASSERT_TRUE(app->replaying());
    // What the replay shows is what happened: the animal where it was on that frame.
    desk::Capture replayShot = app->capture(kShots + "/death_replay.png");
    EXPECT_GT(notSky(replayShot), 0.3);
    const int64_t shown = app->replay()->frame();
    const eng::GameObject* replayed = app->replay()->world().findWithTag("Player");
    ASSERT_TRUE(replayed && livePositions.count(shown));
    EXPECT_EQ(replayed->transform().position(), livePositions[shown]) << "frame " << shown;
    ASSERT_TRUE(runUntil([&] { return !app->replaying(); }, 900)) << "the replay never ended";
    EXPECT_EQ(app->gameFrames(), frame) << "the live game ran during the replay";
    EXPECT_EQ(std::to_string(hl::stateHash(app->world(), frame)), before) << "the replay changed the live game";
    EXPECT_TRUE(failurePanelUp());
}

TEST_F(Play, FocusLossHoldsTheGameAndTheMenusQuitKeepsEverything) {
    desk::DesktopOptions o;
    o.start = "MainMenu";
    o.dt = 1 / 60.f;
    o.fpsCap = 200;
    boot(o);
    ASSERT_STREQ(app->videoDriver(), "x11");
    runUntil([] { return false; }, 5);
    eng::prefs().setInt("DesktopMark", 42);

    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    app->step();
    ASSERT_TRUE(app->paused());
    const double t = app->world().time().unscaledTime;
    runUntil([] { return false; }, 10);
    EXPECT_EQ(app->world().time().unscaledTime, t);
    // The preference store is on disk as soon as the window loses focus.
    std::ifstream prefs(data / "prefs.json");
    std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DesktopMark"), std::string::npos) << text;
    desk::Capture paused = app->capture(kShots + "/paused.png");
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    runUntil([] { return false; }, 3);
    EXPECT_FALSE(app->paused());
    EXPECT_GT(app->world().time().unscaledTime, t);

    // A bigger window: elements anchored to the right edge follow it.
    const desk::UiItem* exit = visibleButton("ExitGame");
    ASSERT_TRUE(exit);
    SDL_SetWindowSize(app->window(), 1600, 900);
    ASSERT_TRUE(runUntil([&] { return app->drawableWidth() == 1600; }, 60)) << "window manager ignored the resize";
    app->step();
    EXPECT_FLOAT_EQ(app->canvasFit().scale, 1.25f);
    app->capture(kShots + "/main_menu_1600.png");

    // F1 shows the controls; any click closes them without reaching the menu.
    key(SDL_SCANCODE_F1, true);
    key(SDL_SCANCODE_F1, false);
    app->step();
    EXPECT_TRUE(app->helpShown());
    app->capture(kShots + "/help.png");
    click({5, 5});
    EXPECT_FALSE(app->helpShown());

    // The menu's exit asks first; yes ends the game loop, with the stores saved.
    ASSERT_TRUE(clickButton("ExitGame"));
    runUntil([] { return false; }, 2);
    eng::prefs().setInt("DesktopMark", 43);
    ASSERT_TRUE(clickButton("YesPress")) << "no quit confirmation on screen";
    EXPECT_TRUE(app->quitting());
    EXPECT_FALSE(app->step());
    app->shutdown();
    std::ifstream after(data / "prefs.json");
    std::string saved((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("43"), std::string::npos) << saved;
}

TEST_F(Play, KeyboardOnlyFromBootIntoAFightThatCanBeRead) {
    desk::DesktopOptions o;
    o.dt = 1 / 30.f;
    o.videoSeconds = 1;
    boot(o);
    ASSERT_STREQ(app->videoDriver(), "x11");
    // The splash has one control: Enter presses it without a focus step.
    runUntil([] { return false; }, 5);
    tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 600)) << "stuck in " << scene();
    runUntil([] { return false; }, 10);
    pointerAway();
    desk::Capture menu = app->capture(kShots + "/menu_keyboard.png");
    readmeShot(menu, "menu.png");
    EXPECT_FALSE(app->touchControls());

    // The arrows move the focus ring between the menu's controls; Tab reaches every one.
    tap(SDL_SCANCODE_DOWN);
    eng::GameObject* first = focused();
    ASSERT_TRUE(first) << "an arrow gives the first control the focus";
    tap(SDL_SCANCODE_DOWN);
    tap(SDL_SCANCODE_RIGHT);
    EXPECT_NE(focused(), nullptr);
    desk::Capture ring = app->capture(kShots + "/menu_focus.png");
    eng::Rect fr;
    ASSERT_TRUE(app->focus().ring(app->uiItems(), fr));
    // The ring's yellow stroke lies just outside the focused control.
    const float pad = 4 * app->canvasFit().scale;
    EXPECT_TRUE(
        near(ring.at(static_cast<int>(fr.x + fr.width / 2), static_cast<int>(fr.y - pad)), {1, 0.85f, 0.2f, 1}, 40))
        << std::hex << ring.at(static_cast<int>(fr.x + fr.width / 2), static_cast<int>(fr.y - pad));
    // The locked jungle offers map points for a video: the video screen shows first, and
    // the points show as soon as it has been watched and closed.
    ASSERT_TRUE(tabTo("jungle"));
    tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(tabTo("ifVideoWatched")) << "no points offer";
    tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(app->overlay().active());
    EXPECT_EQ(app->overlay().current()->kind, desk::HostOverlay::Kind::Video);
    EXPECT_EQ(eng::prefs().getInt("Totalscore", 0), 0);
    ASSERT_TRUE(runUntil([&] { return app->overlay().watched(); }, 60));
    tap(SDL_SCANCODE_RETURN);  // Enter closes the video screen
    EXPECT_FALSE(app->overlay().active());
    EXPECT_EQ(eng::prefs().getInt("Totalscore", 0), 1000);
    eng::GameObject* points = app->world().find("ScoreText");
    ASSERT_TRUE(points);
    EXPECT_EQ(points->getComponent<eng::Text>()->text, "1000");
    ASSERT_TRUE(tabTo("safari")) << "Tab never reached the safari map";
    tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(runUntil([&] { return scene() == "Shop"; }, 30)) << scene();
    runUntil([] { return false; }, 10);
    ASSERT_TRUE(tabTo("play"));
    tap(SDL_SCANCODE_SPACE);  // Space presses too where nothing is being played
    ASSERT_TRUE(runUntil([&] { return scene() == "Loading"; }, 30)) << scene();
    ASSERT_TRUE(runUntil([&] { return visibleButton("runscene") != nullptr; }, 700));
    // The prompt names the desktop's keys.
    bool desktopPrompt = false;
    for (const desk::UiItem& it : app->uiItems())
        if (auto* t = it.object->getComponent<eng::Text>(); t && t->text == "Tap to continue")
            desktopPrompt = desk::desktopPrompt(t->text) == "Press Enter or click to continue";
    EXPECT_TRUE(desktopPrompt);
    app->capture(kShots + "/loading_prompt.png");
    tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(runUntil([&] { return scene() == "Safari" && player(); }, 60)) << scene();
    runUntil([] { return false; }, 45);

    // Escape pauses (the level's own pause panel) and resumes; the pause's interstitial is
    // only logged.
    const int skipped = app->overlay().skippedInterstitials();
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app->world().time().timeScale, 0.f);
    EXPECT_FALSE(app->overlay().active()) << "an interstitial covers the pause panel";
    EXPECT_GT(app->overlay().skippedInterstitials(), skipped);
    ASSERT_TRUE(visibleButton("Resume")) << "no pause panel";
    app->capture(kShots + "/level_paused.png");
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app->world().time().timeScale, 1.f);
    EXPECT_FALSE(visibleButton("Resume"));
    // A controller's Start does the same.
    auto start = [&] {
        for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
            push(e);
            app->step();
        }
    };
    start();
    EXPECT_EQ(app->world().time().timeScale, 0.f);
    start();
    EXPECT_EQ(app->world().time().timeScale, 1.f);

    // A fight: next to an enemy, J held (the keyboard's attack).
    eng::GameObject* enemy = nullptr;
    for (eng::GameObject* e : app->world().taggedObjects("Enemy"))
        if (e->activeInHierarchy() && e->getComponent<prowl::StatusC>()) enemy = e;
    ASSERT_TRUE(enemy) << "no active enemy in the level";
    eng::Ref<eng::GameObject> target(enemy);
    auto standNext = [&] {
        eng::GameObject* e = target.get();
        if (!e || !player()) return;
        // A little to the enemy's side, so the animal does not hide it from the camera.
        eng::Vec3 ep = e->transform().position();
        eng::Vec3 at = ep + e->transform().forward() * 1.6f + e->transform().right() * 0.9f;
        player()->transform().setPosition({at.x, player()->transform().position().y, at.z});
        player()->transform().lookAt({ep.x, player()->transform().position().y, ep.z});
    };
    standNext();
    key(SDL_SCANCODE_J, true);
    desk::Capture fight;
    bool shown = false;
    for (int i = 0; i < 240 && !shown; ++i) {
        if (i % 10 == 0) standNext();
        fight = app->capture();
        shown = app->fight().enemyBar().has_value() && !app->fight().markers().empty();
    }
    key(SDL_SCANCODE_J, false);
    ASSERT_TRUE(shown) << "no enemy marker and health bar in the fight";
    app->writePng(fight, kShots + "/fight.png");
    readmeShot(fight, "fight.png");

    // The health bar is on screen in red; at least one marker shows its threat colour.
    const auto& bar = *app->fight().enemyBar();
    const eng::Color red{0.92f, 0.16f, 0.12f, 1}, back{0.3f, 0.05f, 0.05f, 1};
    uint32_t bp = fight.at(static_cast<int>(bar.rect.x + 3), static_cast<int>(bar.rect.y + bar.rect.height / 2));
    EXPECT_TRUE(near(bp, bar.fraction > 0.05f ? red : back)) << std::hex << bp;
    int markers = 0;
    for (const desk::FightView::Marker& m : app->fight().markers()) {
        uint32_t px = fight.at(static_cast<int>(m.at.x), static_cast<int>(m.at.y - m.size));
        if (near(px, desk::FightView::colour(m.kind))) ++markers;
    }
    EXPECT_GE(markers, 1) << "of " << app->fight().markers().size() << " markers";

    // The minimap turns with the view: the enemy ahead of the animal is above its centre.
    ASSERT_TRUE(app->fight().minimap().has_value());
    const auto& map = *app->fight().minimap();
    int ahead = 0, enemies = 0;
    for (const auto& m : map.marks)
        if (m.kind == desk::FightView::MapKind::Enemy) {
            ++enemies;
            if (m.at.y < map.rect.y + map.rect.height * 0.5f) ++ahead;
        }
    EXPECT_GE(enemies, 1);
    EXPECT_GE(ahead, 1);

    // A rock moved between the camera and the animal is drawn see-through, not over it.
    eng::GameObject* rock = app->world().find("Rock1");
    ASSERT_TRUE(rock && eng::Camera::main());
    const eng::Vec3 eye = eng::Camera::main()->transform().position();
    const eng::Vec3 body = player()->transform().position();
    rock->transform().setPosition(eye + (body - eye) * 0.5f - eng::Vec3{0, 0.5f, 0});
    desk::Capture hidden = app->capture(kShots + "/occluder_faded.png");
    EXPECT_GE(app->renderer().stats().faded, 1);

    // A touch shows the touch controls.
    EXPECT_FALSE(visibleButton("Resume"));
    auto touchControlShown = [&] {
        for (const desk::UiItem& it : app->uiItems())
            if (it.object->getComponent<eng::TouchControl>()) return true;
        return false;
    };
    EXPECT_FALSE(touchControlShown());
    auto finger = [&](Uint32 type, SDL_FingerID id, eng::Vec2 p) {
        SDL_Event f{};
        f.type = type;
        f.tfinger.fingerId = id;
        f.tfinger.x = p.x / static_cast<float>(app->drawableWidth());
        f.tfinger.y = p.y / static_cast<float>(app->drawableHeight());
        push(f);
    };
    const eng::Vec2 world{app->drawableWidth() * 0.5f, app->drawableHeight() * 0.55f};
    finger(SDL_FINGERDOWN, 1, world);  // on the world: looks around, attacks nothing
    app->step();
    finger(SDL_FINGERUP, 1, world);
    app->step();
    EXPECT_TRUE(app->touchControls());
    EXPECT_TRUE(touchControlShown());
    EXPECT_FALSE(eng::touch().button("Fire3"));

    // Fingers at once: one holds the attack control while another walks on the arrows and
    // slides from "up" onto "right"; each lets go of its own.
    auto control = [&](const std::string& button, const std::string& axis, float value) {
        for (const desk::UiItem& it : app->uiItems())
            if (auto* c = it.object->getComponent<eng::TouchControl>();
                c && c->button == button && c->axis == axis && (axis.empty() || c->axisValue == value))
                return eng::Vec2{it.rect.x + it.rect.width / 2, it.rect.y + it.rect.height / 2};
        ADD_FAILURE() << "no touch control for " << button << axis << " " << value;
        return eng::Vec2{};
    };
    const eng::Vec2 attack = control("Fire3", "", 0), up = control("", "Vertical", 1),
                    right = control("", "Horizontal", 1);
    finger(SDL_FINGERDOWN, 2, attack);
    finger(SDL_FINGERDOWN, 3, up);
    app->step();
    EXPECT_TRUE(eng::touch().button("Fire3"));
    EXPECT_FLOAT_EQ(eng::touch().axis("Vertical"), 1);
    finger(SDL_FINGERMOTION, 3, (up + right) * 0.5f);
    finger(SDL_FINGERMOTION, 3, right);
    app->step();
    EXPECT_FLOAT_EQ(eng::touch().axis("Vertical"), 0);
    EXPECT_FLOAT_EQ(eng::touch().axis("Horizontal"), 1);
    EXPECT_TRUE(eng::touch().button("Fire3"));
    finger(SDL_FINGERUP, 2, attack);
    app->step();
    EXPECT_FALSE(eng::touch().button("Fire3"));
    EXPECT_FLOAT_EQ(eng::touch().axis("Horizontal"), 1);
    finger(SDL_FINGERUP, 3, right);
    app->step();
    EXPECT_FLOAT_EQ(eng::touch().axis("Horizontal"), 0);
}

}  // namespace
