#pragma once
// inappurchase: the skin shop. The player browses the animals (`nexttextures`,
// `bcktextures`) and their skins (`ChooseTexture`), buys skins with coins (`openBuyPnl`,
// `openbuyy`, `buy`), earns kVideoCoins per rewarded video (`AddCoin`) and starts play with
// the skin on screen (`play`). Owning a skin is the preference int under the skin object's
// name; the coins are the funds store's "coins". Every frame the shop writes the animal and
// skin on screen to "Player" and "setTexture", which the level reads when it starts. At start
// it applies the resets that "gameEnd" and "currentQuest" ask for.
//
// Statics: `count` and `set` (kept for the scene data; `count` is zeroed on the first frame).
// The video reward goes through `addVideoCoins`, which needs no shop: the bridge keeps the
// callback after the shop scene is gone.

#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"
#include "level/DataRecords.h"

namespace prowl {

class inappurchase : public eng::Component {
public:
    static constexpr int kVideoCoins = 2000;
    static constexpr int kInterstitialFromSkin = 2;  // skins from this index on show an interstitial
    static constexpr int kQuestForSecondSkin = 12;   // a "currentQuest" above this owns skin 1
    static constexpr int kAnimalCount = 3;           // entries of a fresh playerData
    static constexpr const char* kPlayScene = "Loading";
    static constexpr const char* kHomeScene = "LoadingBeforeMenu";

    static inline int count = 0;
    static inline int set = 0;

    eng::Ref<eng::GameObject> NotEnough;
    eng::Ref<eng::GameObject> buyy;
    eng::Ref<eng::GameObject> BuyPnl;
    std::vector<eng::Ref<eng::GameObject>> otherThings;
    std::vector<eng::Ref<eng::GameObject>> PlayerSets;
    std::vector<eng::Ref<eng::GameObject>> TexturePnls;
    eng::Ref<eng::GameObject> playbtn;
    eng::Ref<eng::GameObject> InAppCamera;
    eng::Ref<eng::Text> scoretxt;
    eng::Ref<eng::Text> Playerprice;
    int textureNo = 0;
    std::string setTexture;
    int playerNo = 0;
    int scorecount = 0;
    std::vector<playerSetting> playerData = std::vector<playerSetting>(kAnimalCount);
    std::vector<eng::Ref<eng::GameObject>> camPos;  // the camera spots (their transforms)
    bool temp = false;

    void start() override;
    void update() override;

    void nexttextures();
    void bcktextures();
    void ChooseTexture(int x);
    void openBuyPnl();
    void openbuyy();
    void buy();
    void BuyLater();
    void close();
    void NoWatchVideo();
    void AddCoin();
    void AddCoinCallBack();
    void getCoins() {}
    void play();
    void GotoHome();

    // What a completed coins video pays; shared by AddCoinCallBack and the bridge callback.
    static void addVideoCoins();

private:
    int animalCount() const { return static_cast<int>(playerData.size()); }
    // Skin `texture` of animal `animal`, or null with an error naming `step`.
    eng::GameObject* skinAt(int animal, int texture, const char* step);
    bool priceAt(int animal, int texture, const char* step, int& price);
    void setPanel(std::vector<eng::Ref<eng::GameObject>>& list, const char* listName, int i, bool on);
    void showPrice(int animal, int texture, const char* step);
    void showPurchaseState(const char* step);
    // Browsing to another animal (next and back): its first skin, price and purchase state.
    void showAnimal(int animal, const char* step);
    void showBalance();
    // Logs each distinct data fault once: some checks run every frame.
    void fault(const std::string& text);

    std::set<std::string> reported_;
};

}  // namespace prowl
