/*
 * Checks the skin shop: browsing animals, choosing and buying skins, earning coins and coping with
 * incomplete scene data. playerNo and textureNo hold the current selection, and prices and skin
 * objects are looked up with them in playerData. Ownership is a preference stored under the skin
 * object's name, while coins live in the funds store. Button methods change the selection at once,
 * but the arrows and the stored selection follow on the next step, so tests step before checking
 * those.
 */
#include "menus/inappurchase.h"

#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/menus/SceneRecorder.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

// The name doubles as the ownership key: A0S2 is the third skin of the first animal, and a stored
// 1 under it means owned.
std::string skinName(int animal, int skin) { return "A" + std::to_string(animal) + "S" + std::to_string(skin); }

// A shop with `animals` animals of three skins each, priced 0, 500 and 1000 coins.
struct Shop {
    eng::SimulatedHost* host = nullptr;
    inappurchase* shop = nullptr;
    eng::GameObject* back = nullptr;
    eng::GameObject* next = nullptr;
    eng::Text* coins = nullptr;
    eng::Text* price = nullptr;

    // Everything is wired before the first step, so a test can still damage the scene data or
    // store preferences before the shop starts.
    explicit Shop(eng::test::TestWorld& tw, int animals = 3) {
        auto h = std::make_unique<eng::SimulatedHost>();
        host = h.get();
        eng::setHost(std::move(h));
        auto& shopObj = tw.object("Shop");
        shop = &shopObj.addComponent<inappurchase>();
        shop->NotEnough = &tw.object("NotEnough");
        shop->NotEnough->setActive(false);
        shop->buyy = &tw.object("Buy");
        shop->BuyPnl = &tw.object("BuyPanel");
        shop->playbtn = &tw.object("PlayButton");
        shop->playbtn->setActive(false);
        back = &tw.object("Back");
        next = &tw.object("Next");
        // The order matters: entry 0 is the back arrow and entry 1 the next arrow.
        shop->otherThings = {back, next};
        coins = &tw.object("Coins").addComponent<eng::Text>();
        price = &tw.object("Price").addComponent<eng::Text>();
        shop->scoretxt = coins;
        shop->Playerprice = price;
        shop->playerData.assign(static_cast<size_t>(animals), {});
        shop->PlayerSets.clear();
        shop->TexturePnls.clear();
        for (int a = 0; a < animals; ++a) {
            auto& set = tw.object("Set" + std::to_string(a));
            auto& panel = tw.object("Panel" + std::to_string(a));
            // Sets, panels and skins all start hidden, so whatever is visible later was switched
            // on by the shop.
            set.setActive(false);
            panel.setActive(false);
            shop->PlayerSets.emplace_back(&set);
            shop->TexturePnls.emplace_back(&panel);
            for (int s = 0; s < 3; ++s) {
                auto& skin = tw.object(skinName(a, s));
                skin.transform().setParent(&set.transform());
                skin.setActive(false);
                shop->playerData[static_cast<size_t>(a)].player.emplace_back(&skin);
                shop->playerData[static_cast<size_t>(a)].prices.push_back(s * 500);
            }
        }
    }

    eng::GameObject& skin(int a, int s) const { return *shop->playerData[size_t(a)].player[size_t(s)]; }
    bool active(const eng::Ref<eng::GameObject>& o) const { return o->activeSelf(); }
    int interstitials() const {
        int n = 0;
        // The comparison adds 1 for a matching call and 0 for another.
        for (const auto& c : host->calls()) n += c.method == "ChaPing";
        return n;
    }
};

// A skin that was never stored reads as 0, the same as one that was locked again.
int owned(const std::string& name) { return eng::prefs().getInt(name); }

TEST(inappurchaseTest, FirstStartShowsTheFirstAnimalsFirstSkinOwned) {
    eng::test::TestWorld tw;
    eng::funds().add(keys::Coins, 750);
    Shop s(tw);
    tw.step();
    EXPECT_EQ(s.shop->playerNo, 0);
    EXPECT_EQ(s.shop->textureNo, 0);
    EXPECT_TRUE(s.skin(0, 0).activeInHierarchy());
    EXPECT_TRUE(s.active(s.shop->PlayerSets[0]));
    EXPECT_TRUE(s.active(s.shop->TexturePnls[0]));
    EXPECT_EQ(owned("A0S0"), 1);
    EXPECT_TRUE(s.active(s.shop->playbtn));
    EXPECT_FALSE(s.active(s.shop->buyy));
    EXPECT_EQ(s.coins->text, "750");
    EXPECT_FALSE(s.back->activeSelf());
    EXPECT_TRUE(s.next->activeSelf());
    // The default of -1 tells a stored 0 apart from a missing key.
    EXPECT_EQ(eng::prefs().getInt(keys::Player, -1), 0);
    EXPECT_EQ(eng::prefs().getInt(keys::SetTexture, -1), 0);
}

TEST(inappurchaseTest, BrowsingStopsAtBothEndsAndTheStoreFollowsTheScreen) {
    eng::test::TestWorld tw;
    Shop s(tw);
    tw.step();
    // Already at the first animal, so the call leaves the selection alone.
    s.shop->bcktextures();
    EXPECT_EQ(s.shop->playerNo, 0);

    s.shop->ChooseTexture(1);
    // Changing the animal also resets the skin: index 1 chosen above becomes 0.
    s.shop->nexttextures();
    EXPECT_EQ(s.shop->playerNo, 1);
    EXPECT_EQ(s.shop->textureNo, 0);
    EXPECT_TRUE(s.active(s.shop->PlayerSets[1]));
    EXPECT_FALSE(s.active(s.shop->PlayerSets[0]));
    EXPECT_TRUE(s.skin(1, 0).activeSelf());
    // Free is not the same as owned: a price of 0 still leaves the buy button up, because only
    // A0S0 was given to the player at the start.
    EXPECT_EQ(s.price->text, "0");
    // A1S0 is not owned: buy shown, play hidden.
    EXPECT_TRUE(s.active(s.shop->buyy));
    EXPECT_FALSE(s.active(s.shop->playbtn));
    // The arrows are updated during a step, not by nexttextures() itself.
    tw.step();
    EXPECT_TRUE(s.back->activeSelf());
    EXPECT_TRUE(s.next->activeSelf());

    s.shop->nexttextures();
    // The first of these two calls reaches index 2, the last of three animals; the second has no
    // effect.
    s.shop->nexttextures();
    EXPECT_EQ(s.shop->playerNo, 2);
    EXPECT_TRUE(s.active(s.shop->TexturePnls[2]));
    tw.step();
    EXPECT_FALSE(s.next->activeSelf());
    EXPECT_EQ(eng::prefs().getInt(keys::Player), 2);

    s.shop->bcktextures();
    EXPECT_EQ(s.shop->playerNo, 1);
    EXPECT_TRUE(s.active(s.shop->PlayerSets[1]));
    EXPECT_FALSE(s.active(s.shop->PlayerSets[2]));
}

// With two animals the second is both the one after the first and the last, so a single move has
// to bring back one arrow and hide the other.
TEST(inappurchaseTest, WithTwoAnimalsTheBackControlReturnsOnTheLast) {
    eng::test::TestWorld tw;
    Shop s(tw, 2);
    tw.step();
    EXPECT_FALSE(s.back->activeSelf());
    s.shop->nexttextures();
    tw.step();
    EXPECT_TRUE(s.back->activeSelf());
    EXPECT_FALSE(s.next->activeSelf());
    s.shop->bcktextures();
    tw.step();
    EXPECT_FALSE(s.back->activeSelf());
    EXPECT_TRUE(s.next->activeSelf());
}

TEST(inappurchaseTest, BuyingNeedsTheWholePrice) {
    eng::test::TestWorld tw;
    // One coin short of the third skin's price of 2 * 500 = 1000.
    eng::funds().add(keys::Coins, 999);
    Shop s(tw);
    tw.step();
    s.shop->ChooseTexture(2);  // 1000 coins
    // ChooseTexture() alone does not store the choice; the next step does, whether or not the skin
    // is owned.
    EXPECT_EQ(eng::prefs().getInt(keys::SetTexture), 0);
    tw.step();
    EXPECT_EQ(eng::prefs().getInt(keys::SetTexture), 2);  // written while unowned too
    s.shop->openBuyPnl();
    s.shop->openbuyy();
    EXPECT_TRUE(tw.log().contains("222222222222"));
    EXPECT_TRUE(s.active(s.shop->NotEnough));
    // The buy panel closes after a refusal as well as after a purchase.
    EXPECT_FALSE(s.active(s.shop->BuyPnl));
    EXPECT_EQ(owned("A0S2"), 0);
    EXPECT_EQ(eng::funds().balance(keys::Coins), 999);

    eng::funds().add(keys::Coins, 1);
    // Lets the shop run a frame with the new balance of exactly 1000 before buying; the price is
    // then met and 0 remains.
    tw.step();
    s.shop->openBuyPnl();
    s.shop->openbuyy();
    EXPECT_TRUE(tw.log().contains("111111111111111"));
    EXPECT_EQ(owned("A0S2"), 1);
    EXPECT_EQ(eng::funds().balance(keys::Coins), 0);
    EXPECT_EQ(s.shop->scorecount, 0);
    EXPECT_TRUE(s.active(s.shop->playbtn));
    EXPECT_FALSE(s.active(s.shop->buyy));
    EXPECT_FALSE(s.active(s.shop->BuyPnl));
}

TEST(inappurchaseTest, SkinsFromTheThirdOnRequestAnInterstitialEachTime) {
    eng::test::TestWorld tw;
    Shop s(tw);
    tw.step();
    s.shop->ChooseTexture(0);
    s.shop->ChooseTexture(1);
    EXPECT_EQ(s.interstitials(), 0);
    EXPECT_FALSE(tw.log().contains("插屏"));
    s.shop->ChooseTexture(2);
    // Choosing the same skin again makes a second request, so the count follows the calls and not
    // changes of selection.
    s.shop->ChooseTexture(2);
    EXPECT_EQ(s.interstitials(), 2);
    EXPECT_EQ(tw.log().count("插屏广告"), 2);
    EXPECT_TRUE(s.skin(0, 2).activeSelf());
    EXPECT_FALSE(s.skin(0, 1).activeSelf());
    EXPECT_EQ(s.price->text, "1000");
}

TEST(inappurchaseTest, GameEndRelocksEverySkinButTheFirstOfEachAnimal) {
    eng::test::TestWorld tw;
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 3; ++k) eng::prefs().setInt(skinName(a, k), 1);
    eng::prefs().setInt(keys::GameEnd, 1);
    // Above the limit of 12 that would grant A0S1, yet A0S1 must end up locked: the relock wins
    // and the quest number is reset as well.
    eng::prefs().setInt(keys::CurrentQuest, 20);
    Shop s(tw);
    tw.step();
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(owned(skinName(a, k)), k == 0 ? 1 : 0) << skinName(a, k);
    EXPECT_EQ(eng::prefs().getInt(keys::GameEnd), 0);
    EXPECT_EQ(eng::prefs().getInt(keys::CurrentQuest), 0);
}

TEST(inappurchaseTest, QuestAboveTwelveOwnsTheFirstAnimalsSecondSkin) {
    // The limit is strict: 12 grants nothing, 13 grants A0S1, and the second animal's skin stays
    // locked either way.
    for (auto [quest, expected] : {std::pair{12, 0}, std::pair{13, 1}}) {
        SCOPED_TRACE(quest);
        eng::test::TestWorld tw;
        eng::prefs().setInt(keys::CurrentQuest, quest);
        Shop s(tw);
        tw.step();
        EXPECT_EQ(owned("A0S1"), expected);
        EXPECT_EQ(owned("A1S1"), 0);
    }
}

TEST(inappurchaseTest, EachCoinVideoPaysEvenAfterTheShopIsGone) {
    eng::test::TestWorld tw;
    test::SceneRecorder scenes(tw.world());
    Shop s(tw);
    tw.step();
    s.shop->AddCoin();
    EXPECT_TRUE(tw.log().contains("看视频"));
    // The reward arrives with a delay, so the test waits a little over two seconds. Each video
    // pays 2000, which makes 4000 after two.
    tw.stepSeconds(2.1f);
    s.shop->AddCoin();
    tw.stepSeconds(2.1f);
    EXPECT_EQ(eng::funds().balance(keys::Coins), 4000);
    EXPECT_EQ(s.coins->text, "4000");

    s.shop->AddCoin();
    // Leaves the shop while the third video is still running. The load replaces the scene, yet the
    // reward arrives and raises 4000 to 6000.
    s.shop->play();
    tw.step();
    ASSERT_EQ(scenes.loaded, std::vector<std::string>{"Loading"});
    tw.stepSeconds(2.1f);
    EXPECT_EQ(eng::funds().balance(keys::Coins), 6000);
}

TEST(inappurchaseTest, InconsistentSceneDataIsReportedAndSkipped) {
    eng::test::TestWorld tw;
    Shop s(tw);
    // Breaks four lists in different ways: the second animal has no skins, the first has a price
    // for skin 0 only, there is a single player set, and the next arrow is missing.
    s.shop->playerData[1].player.clear();
    s.shop->playerData[0].prices.resize(1);
    s.shop->PlayerSets.resize(1);
    s.shop->otherThings.resize(1);
    tw.step(2);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "otherThings"));

    s.shop->ChooseTexture(7);
    // An index without a skin object is refused and the selection stays where it was.
    EXPECT_EQ(s.shop->textureNo, 0);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "no skin object 7"));

    s.shop->ChooseTexture(1);  // no price for it
    // A missing price does not block choosing the skin, only buying it: openbuyy() logs an error
    // and grants nothing.
    EXPECT_EQ(s.shop->textureNo, 1);
    s.shop->openbuyy();
    EXPECT_EQ(owned("A0S1"), 0);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "no price for skin 1"));

    s.shop->nexttextures();  // an animal without skins
    // The move to the second animal still happens although it has neither skins nor a set, and the
    // next step stores it.
    EXPECT_EQ(s.shop->playerNo, 1);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "PlayerSets has no entry 1"));
    tw.step();
    EXPECT_EQ(eng::prefs().getInt(keys::Player), 1);
}

TEST(inappurchaseTest, AShopWithoutAnimalsReportsAndDoesNothing) {
    eng::test::TestWorld tw;
    Shop s(tw, 0);
    tw.step(2);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "no animal 0"));
    // With no animals there is no valid index, so these calls must leave both selections at 0 and
    // touch no list entry.
    s.shop->nexttextures();
    s.shop->bcktextures();
    s.shop->ChooseTexture(0);
    s.shop->openbuyy();
    EXPECT_EQ(s.shop->playerNo, 0);
    EXPECT_EQ(s.shop->textureNo, 0);
}

}  // namespace
}  // namespace prowl
