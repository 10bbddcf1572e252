// The shipped screens laid out at three window sizes: no two texts or controls overlap on
// the main menu, in the shop, on the level's HUD, or in any panel they can open.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/desktop/FocusNav.h"
#include "app/desktop/UiLayout.h"
#include "app/desktop/UiPass.h"
#include "app/render/Font.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/UI.h"
#include "tests/support/ShippedContent.h"
#include "tests/support/TestWorld.h"

namespace {

const gfx::Font& font() {
    static gfx::Font f;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string why;
        for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"})
            if (std::filesystem::exists(p) && f.load(p, why)) break;
    }
    return f;
}

bool ancestorOf(const eng::GameObject& a, const eng::GameObject& o) {
    for (const eng::Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &a) return true;
    return false;
}

struct Drawn {
    const eng::GameObject* object;
    eng::Rect box;
    bool text;
};

// What a player sees of `items` under `root` (all of them when null): every text where its
// lines land, every control at its rectangle.
std::vector<Drawn> drawn(const std::vector<desk::UiItem>& items, float scale, const eng::GameObject* root) {
    std::vector<Drawn> out;
    for (const desk::UiItem& it : items) {
        if (root && !ancestorOf(*root, *it.object)) continue;
        if (auto* t = it.object->getComponent<eng::Text>(); t && t->enabled() && !t->text.empty()) {
            eng::Rect b = desk::textBox(font(), desk::desktopPrompt(t->text), it.rect,
                                        static_cast<float>(t->fontSize) * scale, t->alignment, true, true);
            if (b.width > 0) out.push_back({it.object, b, true});
        }
        if (desk::isControl(*it.object)) out.push_back({it.object, it.rect, false});
    }
    return out;
}

// "A overlaps B" lines for every pair that covers each other by more than a pixel each way;
// a control and what it holds belong together.
std::string overlaps(const std::vector<Drawn>& d) {
    std::ostringstream out;
    for (size_t i = 0; i < d.size(); ++i)
        for (size_t j = i + 1; j < d.size(); ++j) {
            const Drawn &a = d[i], &b = d[j];
            if (ancestorOf(*a.object, *b.object) || ancestorOf(*b.object, *a.object)) continue;
            const float w = std::min(a.box.x + a.box.width, b.box.x + b.box.width) - std::max(a.box.x, b.box.x);
            const float h = std::min(a.box.y + a.box.height, b.box.y + b.box.height) - std::max(a.box.y, b.box.y);
            if (w > 1 && h > 1)
                out << "  " << a.object->path() << (a.text ? " (text)" : "") << " overlaps " << b.object->path()
                    << (b.text ? " (text)" : "") << "\n";
        }
    return out.str();
}

class ScreenLayout : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    static constexpr int kSizes[][2] = {{1280, 720}, {1024, 768}, {640, 360}};

    void SetUp() override {
        if (!font().ready()) GTEST_SKIP() << "no DejaVu font installed";
        ASSERT_TRUE(eng::test::installShippedContent(tw.world()));
    }

    void open(const std::string& scene, float seconds) {
        std::string err;
        ASSERT_TRUE(tw.world().loadSceneNow(scene, &err)) << err;
        for (float t = 0; t < seconds; t += tw.dt()) tw.step();
    }

    // Overlaps of what is under `root` at every size, with touch controls shown or not.
    std::string check(const std::string& what, const eng::GameObject* root, bool touch) {
        std::string all;
        std::vector<desk::UiItem> items;
        for (const auto& s : kSizes) {
            const desk::CanvasFit fit = desk::fitCanvas(s[0], s[1]);
            desk::collectUi(tw.world(), fit, items, touch);
            std::string o = overlaps(drawn(items, fit.scale, root));
            if (!o.empty())
                all += what + " at " + std::to_string(s[0]) + "x" + std::to_string(s[1]) +
                       (touch ? " with touch controls" : "") + ":\n" + o;
        }
        return all;
    }

    // Every panel the screen can open (an inactive part of a canvas with a text or a control
    // in it, whose parent shows), checked on its own, and the panels inside it in turn.
    std::string checkPanels(eng::GameObject& root) {
        std::string all;
        for (eng::Transform* c : root.transform().children()) {
            eng::GameObject& o = c->gameObject();
            if (o.activeSelf()) {
                all += checkPanels(o);
                continue;
            }
            if (!o.getComponentInChildren<eng::Text>(true) && !o.getComponentInChildren<eng::Button>(true)) continue;
            o.setActive(true);
            all += check(o.name(), &o, false);
            all += checkPanels(o);
            o.setActive(false);
        }
        return all;
    }

    std::string checkScreen(const std::string& what) {
        std::string all = check(what, nullptr, false);
        auto outerCanvas = [](const eng::GameObject& o) {
            if (!o.getComponent<eng::Canvas>()) return false;
            for (const eng::Transform* p = o.transform().parent(); p; p = p->parent())
                if (p->gameObject().getComponent<eng::Canvas>()) return false;
            return true;
        };
        for (const auto& o : tw.world().objects())
            if (o->isLive() && outerCanvas(*o)) {
                if (!o->activeSelf()) {
                    o->setActive(true);
                    all += check(o->name(), o.get(), false) + checkPanels(*o);
                    o->setActive(false);
                } else {
                    all += checkPanels(*o);
                }
            }
        return all;
    }
};

TEST_F(ScreenLayout, MainMenuAndItsPanelsKeepTextsAndControlsApart) {
    open("MainMenu", 0.5f);
    EXPECT_EQ(checkScreen("main menu"), "");
}

TEST_F(ScreenLayout, ShopAndItsPanelsKeepTextsAndControlsApart) {
    open("Shop", 0.5f);
    EXPECT_EQ(checkScreen("shop"), "");
}

TEST_F(ScreenLayout, LevelHudAndEveryPanelKeepTextsAndControlsApart) {
    open("Safari", 1.5f);
    EXPECT_EQ(check("HUD", nullptr, true), "");
    EXPECT_EQ(checkScreen("HUD"), "");
}

}  // namespace
