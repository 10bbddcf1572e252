/*
 * Runs the skin shop, where `playerNo` and `textureNo` name the animal and skin on show. The first
 * update sets up the display, the arrow and skin buttons then move the selection, and a purchase
 * acts on whatever is selected. Ownership is an integer preference stored under the skin object's
 * own name, and coins live in the funds store. Each update re-reads the balance and writes the
 * selection back to the preferences, so levels can pick it up. Lookups into the scene lists go
 * through checked helpers that report bad data.
 */
#include "menus/inappurchase.h"

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "platform/AndroidTool.h"

namespace prowl {

PROWL_COMPONENT(inappurchase) {
    r.field<&inappurchase::NotEnough>("NotEnough");
    r.field<&inappurchase::buyy>("buyy");
    r.field<&inappurchase::BuyPnl>("BuyPnl");
    r.field<&inappurchase::otherThings>("otherThings");
    r.field<&inappurchase::PlayerSets>("PlayerSets");
    r.field<&inappurchase::TexturePnls>("TexturePnls");
    r.field<&inappurchase::playbtn>("playbtn");
    r.field<&inappurchase::InAppCamera>("InAppCamera");
    r.field<&inappurchase::scoretxt>("scoretxt");
    r.field<&inappurchase::Playerprice>("Playerprice");
    r.field<&inappurchase::textureNo>("textureNo");
    r.field<&inappurchase::setTexture>("setTexture");
    r.field<&inappurchase::playerNo>("playerNo");
    r.field<&inappurchase::scorecount>("scorecount");
    r.field<&inappurchase::playerData>("playerData");
    r.field<&inappurchase::camPos>("camPos");
    r.field<&inappurchase::temp>("temp");
    r.method<&inappurchase::nexttextures>("nexttextures");
    r.method<&inappurchase::bcktextures>("bcktextures");
    r.method<&inappurchase::ChooseTexture>("ChooseTexture");
    r.method<&inappurchase::openBuyPnl>("openBuyPnl");
    r.method<&inappurchase::openbuyy>("openbuyy");
    r.method<&inappurchase::buy>("buy");
    r.method<&inappurchase::BuyLater>("BuyLater");
    r.method<&inappurchase::close>("close");
    r.method<&inappurchase::NoWatchVideo>("NoWatchVideo");
    r.method<&inappurchase::AddCoin>("AddCoin");
    r.method<&inappurchase::AddCoinCallBack>("AddCoinCallBack");
    r.method<&inappurchase::getCoins>("getCoins");
    r.method<&inappurchase::play>("play");
    r.method<&inappurchase::GotoHome>("GotoHome");
}

PROWL_STATIC(inappurchase, count);
PROWL_STATIC(inappurchase, set);
PROWL_STATICS_RESET(inappurchase, {
    inappurchase::count = 0;
    inappurchase::set = 0;
});

namespace {
void setActive(eng::GameObject* o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

void inappurchase::fault(const std::string& text) {
    // Each distinct text is logged once per shop. The update method can meet the same bad data
    // every frame and would otherwise flood the log.
    if (reported_.insert(text).second) eng::Log::error("inappurchase on '" + gameObject().name() + "': " + text);
}

// The one checked way from an animal and skin number to an object. It reports the problem and
// returns null for a bad animal, a bad skin index or an empty reference; `step` only names the
// caller in the message.
eng::GameObject* inappurchase::skinAt(int animal, int texture, const char* step) {
    if (animal < 0 || animal >= animalCount()) {
        fault(std::string(step) + ": no animal " + std::to_string(animal) + " in playerData (" +
              std::to_string(animalCount()) + " entries)");
        return nullptr;
    }
    const auto& skins = playerData[static_cast<size_t>(animal)].player;
    if (texture < 0 || static_cast<size_t>(texture) >= skins.size() || !skins[static_cast<size_t>(texture)]) {
        fault(std::string(step) + ": animal " + std::to_string(animal) + " has no skin object " +
              std::to_string(texture) + " (" + std::to_string(skins.size()) + " skins)");
        return nullptr;
    }
    return skins[static_cast<size_t>(texture)].get();
}

bool inappurchase::priceAt(int animal, int texture, const char* step, int& price) {
    // This check also proves that the animal index is valid and the texture is not negative, which
    // the indexing below relies on.
    if (!skinAt(animal, texture, step)) return false;
    const auto& prices = playerData[static_cast<size_t>(animal)].prices;
    if (texture >= static_cast<int>(prices.size())) {
        fault(std::string(step) + ": animal " + std::to_string(animal) + " has no price for skin " +
              std::to_string(texture) + " (" + std::to_string(prices.size()) + " prices)");
        return false;
    }
    // Written only on success, so a caller must not use `price` after a false result.
    price = prices[static_cast<size_t>(texture)];
    return true;
}

void inappurchase::setPanel(std::vector<eng::Ref<eng::GameObject>>& list, const char* listName, int i, bool on) {
    if (i < 0 || static_cast<size_t>(i) >= list.size()) {
        fault(std::string(listName) + " has no entry " + std::to_string(i) + " (" + std::to_string(list.size()) +
              " entries)");
        return;
    }
    setActive(list[static_cast<size_t>(i)], on);
}

void inappurchase::showPrice(int animal, int texture, const char* step) {
    int price = 0;
    // On a missing price the label keeps its previous text.
    if (priceAt(animal, texture, step, price) && Playerprice) Playerprice->text = std::to_string(price);
}

void inappurchase::showPurchaseState(const char* step) {
    // The object's name doubles as the ownership key, so renaming a skin object in the scene data
    // makes the shop look up a different entry.
    eng::GameObject* skin = skinAt(playerNo, textureNo, step);
    if (!skin) return;
    // Values other than 0 and 1 leave both buttons as they are.
    int owned = eng::prefs().getInt(skin->name());
    if (owned == 0) {
        setActive(buyy, true);
        setActive(playbtn, false);
    }
    if (owned == 1) {
        setActive(buyy, false);
        setActive(playbtn, true);
    }
}

void inappurchase::showBalance() {
    scorecount = eng::funds().balance(keys::Coins);
    if (scoretxt) scoretxt->text = std::to_string(scorecount);
}

void inappurchase::start() {
    setActive(playbtn, true);
    // Makes the next update run the first-frame setup.
    temp = false;
    auto& prefs = eng::prefs();
    if (prefs.getInt(keys::GameEnd) == 1) {
        // A finished game locks every skin again except each animal's first.
        for (const playerSetting& animal : playerData)
            for (size_t i = 1; i < animal.player.size(); ++i)
                if (animal.player[i]) prefs.setInt(animal.player[i]->name(), 0);
        // The quest is cleared before the unlock test below reads it, so that test sees the
        // restarted progress. Clearing GameEnd keeps the locking from running again on the next
        // visit.
        prefs.setInt(keys::CurrentQuest, 0);
        prefs.setInt(keys::GameEnd, 0);
    }
    // Ownership of skin 1 of animal 0 is written directly, so it costs no coins.
    if (prefs.getInt(keys::CurrentQuest) > kQuestForSecondSkin)
        if (eng::GameObject* skin = skinAt(0, 1, "quest unlock")) prefs.setInt(skin->name(), 1);
}

void inappurchase::update() {
    auto& prefs = eng::prefs();
    // One-time setup, done in the first update rather than in start. It selects animal 0 with skin
    // 0 before the selection is saved further down.
    if (!temp) {
        setActive(buyy, false);
        showBalance();
        count = 0;
        playerNo = 0;
        textureNo = 0;
        setPanel(TexturePnls, "TexturePnls", 0, true);
        setPanel(PlayerSets, "PlayerSets", 0, true);
        // The first skin of the first animal is always owned.
        if (eng::GameObject* first = skinAt(0, 0, "first frame")) {
            first->setActive(true);
            prefs.setInt(first->name(), 1);
        }
        temp = true;
    }
    // Read again every frame, so coins credited from elsewhere, such as by the video callback,
    // appear without a call to this shop.
    showBalance();
    // Saved on every frame whether or not the skin is owned; SetPlayerSkin reads this entry when a
    // level starts.
    prefs.setInt(keys::SetTexture, textureNo);
    prefs.setInt(keys::Player, playerNo);

    if (otherThings.size() < 2) {
        fault("otherThings needs two entries (back, next), has " + std::to_string(otherThings.size()));
        return;
    }
    int last = animalCount() - 1;
    bool several = animalCount() > 1;
    // At either end the other control is shown as well: with two animals nothing else would
    // bring the back control back after moving to the last one.
    if (playerNo == last) {
        // With a single animal, 0 is also the last index: next is hidden here and the back control
        // is left as it was.
        setActive(otherThings[1], false);
        if (several) setActive(otherThings[0], true);
    } else if (playerNo == 0) {
        setActive(otherThings[0], false);
        setActive(otherThings[1], true);
    } else {
        setActive(otherThings[0], true);
        setActive(otherThings[1], true);
    }
}

void inappurchase::nexttextures() {
    // With three animals, the move from 1 to 2 is allowed and a press at 2 does nothing, so
    // showAnimal receives a valid index.
    if (playerNo >= animalCount() - 1) return;
    showAnimal(playerNo + 1, "nexttextures");
}

void inappurchase::bcktextures() {
    if (playerNo <= 0) return;
    showAnimal(playerNo - 1, "bcktextures");
}

void inappurchase::showAnimal(int animal, const char* step) {
    // Kept before `playerNo` is overwritten, because the old animal's panels are hidden afterwards
    // by this index.
    int previous = playerNo;
    textureNo = 0;
    playerNo = animal;
    // Clears whichever skin was left showing on the animal being entered, so that only skin 0 is
    // visible once it is switched on below.
    for (const auto& skin : playerData[static_cast<size_t>(playerNo)].player) setActive(skin, false);
    setPanel(PlayerSets, "PlayerSets", playerNo, true);
    setPanel(TexturePnls, "TexturePnls", playerNo, true);
    setPanel(PlayerSets, "PlayerSets", previous, false);
    setPanel(TexturePnls, "TexturePnls", previous, false);
    setActive(skinAt(playerNo, 0, step), true);
    showPrice(playerNo, 0, step);
    // Must follow the changes to `playerNo` and `textureNo`, since it looks up the skin through
    // them.
    showPurchaseState(step);
}

void inappurchase::ChooseTexture(int x) {
    // A button bound to a skin the data does not have changes nothing.
    eng::GameObject* chosen = skinAt(playerNo, x, "ChooseTexture");
    if (!chosen) return;
    // The old skin is hidden before the new one is shown. Choosing the current skin again
    // therefore ends with it visible; the reverse order would hide it.
    setActive(skinAt(playerNo, textureNo, "ChooseTexture"), false);
    textureNo = x;
    showPrice(playerNo, x, "ChooseTexture");
    chosen->setActive(true);
    showPurchaseState("ChooseTexture");
    if (x >= kInterstitialFromSkin) {
        AndroidTool::single().Ad2Func();
        eng::Log::info("插屏");
    }
}

void inappurchase::openBuyPnl() { setActive(BuyPnl, true); }

void inappurchase::openbuyy() {
    int price = 0;
    if (!priceAt(playerNo, textureNo, "openbuyy", price)) return;
    // An exact match is enough: at a price of 500, a balance of 499 opens the NotEnough panel and
    // 500 buys. `scorecount` is the balance from the latest refresh.
    if (scorecount < price) {
        eng::Log::info("222222222222");
        setActive(NotEnough, true);
        setActive(BuyPnl, false);
        return;
    }
    buy();
    eng::Log::info("111111111111111");
}

void inappurchase::buy() {
    int price = 0;
    if (!priceAt(playerNo, textureNo, "buy", price)) return;
    // Needs no null check, because priceAt has just found the same skin.
    eng::GameObject* skin = skinAt(playerNo, textureNo, "buy");
    setActive(playbtn, true);
    setActive(buyy, false);
    setActive(BuyPnl, false);
    // Marks the skin as owned under its object name, the entry that showPurchaseState reads.
    eng::prefs().setInt(skin->name(), 1);
    // Spending is a negative add: 800 coins and a price of 500 leave 300.
    eng::funds().add(keys::Coins, -price);
    // Refreshed at once, so a further purchase before the next update compares against the reduced
    // balance.
    scorecount = eng::funds().balance(keys::Coins);
}

void inappurchase::BuyLater() {
    setActive(BuyPnl, false);
    setActive(buyy, true);
}

void inappurchase::close() {
    setActive(buyy, true);
    setActive(playbtn, false);
}

void inappurchase::NoWatchVideo() { close(); }

// Touches only the funds store and no member, which lets it run without a live shop. The coin text
// catches up when a shop next updates.
void inappurchase::addVideoCoins() { eng::funds().add(keys::Coins, kVideoCoins); }

void inappurchase::AddCoin() {
    // Bound to the static helper, not to this shop: the video may finish after the shop is gone.
    AndroidTool::single().CallAdEvent(AndroidToolEnum::VideoClick,
                                      AndroidTool::AdCallBack(&inappurchase::addVideoCoins));
    eng::Log::info("看视频");
}

// Credits the coins directly, without going through the video request that AddCoin makes.
void inappurchase::AddCoinCallBack() { addVideoCoins(); }

void inappurchase::play() { eng::world().loadScene(kPlayScene); }

void inappurchase::GotoHome() { eng::world().loadScene(kHomeScene); }

}  // namespace prowl
