#pragma once
// gameplay: the mission controller of a level scene. At start it shows the chosen animal
// (preference "Player") and the mission's enemies from the fixed tables below; every
// frame it consumes what StatusC raises on a death (Isdead counts the enemies and
// civilians that died, playerdead flags the player), turning every kill into mission
// progress and coins and starting the success (successwait) or failure (failwind)
// sequence. The rest are the level panels' buttons, called by name.
//
// Statics: Isdead/killedByPlayer/playerdead (raised by StatusC), find (mate found, read by
// the mating behaviour), leaf, and ins, the running controller, through which StatusC adds
// experience payments to lvlScore and the attack component reaches attackCount.

#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Vec.h"
#include "engine/ui/UI.h"
#include "level/minimap.h"

namespace prowl {

class indexinfo;

// Enemy roster indices a mission activates, in this order (missions 1–9).
inline constexpr int kMission1Enemies[] = {8, 9};
inline constexpr int kMission2Enemies[] = {0, 3, 4};
inline constexpr int kMission3Enemies[] = {0, 10, 11, 15, 16, 17, 18};
inline constexpr int kMission4Enemies[] = {0, 4, 3, 23, 15, 16, 17, 18};
inline constexpr int kMission5Enemies[] = {0, 3, 11, 8, 9, 24, 21, 15, 16, 17};
inline constexpr int kMission6Enemies[] = {1, 2, 6, 7, 5, 8, 9, 24, 21, 15};
inline constexpr int kMission7Enemies[] = {1, 2, 6, 7, 5, 8, 9, 12, 13, 24, 21, 15};
inline constexpr int kMission8Enemies[] = {1, 2, 6, 7, 5, 8, 9, 12, 13, 24, 21, 15, 16, 17, 18};
inline constexpr int kMission9Enemies[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr std::span<const int> kMissionEnemyTable[] = {kMission1Enemies, kMission2Enemies, kMission3Enemies,
                                                              kMission4Enemies, kMission5Enemies, kMission6Enemies,
                                                              kMission7Enemies, kMission8Enemies, kMission9Enemies};
// Missions from here to kLastMission activate the whole roster.
inline constexpr int kWholeRosterFirstMission = 10;
inline constexpr int kLastMission = 20;

// Mission bar progress per kill, in percent of the bar; the bar is full (mission won) at 100.
struct ProgressStep {
    int firstMission;
    int lastMission;
    int percent;
};
inline constexpr ProgressStep kProgressSteps[] = {{1, 1, 80}, {2, 2, 50},  {3, 4, 30},
                                                  {5, 6, 20}, {7, 14, 10}, {15, 20, 5}};

class gameplay : public eng::Component {
public:
    static constexpr int kKillCoins = 150;
    static constexpr int kSuccessCoins = 250;
    static constexpr int kReviveCost = 500;
    static constexpr int kCashReviveHealth = 210;
    static constexpr int kCashReviveMana = 70;
    static constexpr int kFreeReviveHealth = 120;
    static constexpr int kFreeReviveMana = 40;
    static constexpr float kSuccessDelay = 3.f;
    static constexpr float kFailDelay = 2.f;
    static constexpr int kVideoAttackCount = 2;
    static constexpr int kFirstMission = 1;
    static constexpr int kStartLevelMarker = 2;
    static constexpr int kCiviliansAfterMission = 2;  // civilians walk from mission 3 on
    static constexpr int kMainMenuBuildIndex = 1;
    static constexpr int kVideoRevive = 1;
    static constexpr int kVideoDoubleReward = 2;
    static constexpr float kNoticeSeconds = 3.f;

    // Deaths of enemies and civilians since the last frame: several in one frame each count.
    static inline int Isdead = 0;
    // Of those, the deaths whose killing hit came from the player's own animal (its melee,
    // skills and projectiles); the rest fell to the pet, the family, allies or anything else.
    static inline int killedByPlayer = 0;
    static inline bool playerdead = false, find = false, leaf = false;
    static inline eng::Ref<gameplay> ins;
    static inline bool restart = false;

    eng::Ref<eng::GameObject> TipsObj;
    eng::Ref<eng::GameObject> healthCanvas;
    int Currentlevel = 1;
    int startlevel = 1;
    int TotalScore = 0;
    eng::Ref<eng::GameObject> cfpp;
    eng::Ref<eng::GameObject> IAPCanvas;
    eng::Ref<eng::GameObject> MainCanases;
    eng::Ref<eng::Text> totalScoreScene;
    eng::Ref<eng::Text> totalScoreSucces;
    eng::Ref<eng::Text> totalScorefail;
    eng::Ref<indexinfo> indexscript;
    eng::Ref<eng::GameObject> human;
    int setTexture = 0;
    std::vector<eng::Ref<eng::GameObject>> Enemy;
    std::vector<eng::Ref<eng::GameObject>> Snake;
    eng::Ref<eng::GameObject> Success;
    eng::Ref<eng::GameObject> fail;
    eng::Ref<eng::GameObject> pause;
    eng::Ref<eng::GameObject> AllCanvases;
    eng::Ref<eng::GameObject> Map;
    eng::Ref<eng::GameObject> scorecanvas;
    eng::Ref<eng::GameObject> BackBtn;
    eng::Ref<eng::Image> lvlimg;
    eng::Ref<eng::Text> lvltxt;
    eng::Ref<eng::Text> attackCount;
    eng::Ref<eng::Text> LevelNo;
    eng::Color col;
    eng::Ref<prowl::minimap> minimap;
    int i = 0;
    int j = 0;
    int m = 0;
    int lvlScore = 0;
    bool skybox = true;
    int kills = 0;        // runtime: enemies and civilians killed in this play-through
    int playerKills = 0;  // runtime: of those, the kills of the player's own animal
    // Scene slots that no mission rule reads (infoCanvas and infotxt carry ShowNotice).
    float myTimer = 0;
    int EnemyLeft = 0;
    eng::Ref<eng::Text> EnemyLefttext;
    eng::Ref<eng::GameObject> SceneCam;
    eng::Ref<eng::GameObject> InfoCam;
    eng::Ref<eng::Text> infotxt;
    float dist = 0;
    float sec = 0;
    bool completed = false;
    eng::Ref<eng::GameObject> mainModel;
    eng::Ref<eng::GameObject> Animalsicon;
    eng::Ref<eng::GameObject> infoCanvas;
    eng::Ref<eng::GameObject> inappPanel;
    eng::Ref<eng::GameObject> Leaves;
    eng::Ref<eng::GameObject> moreGames;
    eng::Ref<eng::GameObject> HealthTimerCanvas;
    eng::Ref<eng::GameObject> AddTimes;
    eng::Ref<eng::GameObject> sky;
    float time = 0;

    // Bar progress of one kill on this mission in percent; 0 outside the table.
    static int progressPercent(int mission);
    // Roster indices a mission activates; missions 10–20 take the whole roster instead
    // (see activatesWholeRoster), every other number none.
    static std::span<const int> missionEnemies(int mission);
    static bool activatesWholeRoster(int mission);
    // A dying enemy or civilian counts itself (StatusC::Death): one more Isdead, and one more
    // killedByPlayer when `killer` is the running level's chosen animal.
    static void countDeath(const eng::GameObject* killer);

    void start() override;
    void update() override;

    // The chosen animal's object, or null when setTexture is outside Snake.
    eng::GameObject* chosenAnimal() const;

    // lvlScore grows by `amount`, pinned at the top of the int range instead of wrapping.
    void addScore(int amount);

    eng::Routine successwait();
    eng::Routine failwind();

    // Next mission: stores the mission after the one won and reloads the map. Pressed again
    // before the reload (or after CompleteMissionToMenu) it stores the same number.
    void CompleteMission();
    void exit();
    void Resume();
    void Restart();
    void mainmenu();
    // The success panel's main menu: a mission won stays won, so it stores what
    // CompleteMission stores, then opens the main menu.
    void CompleteMissionToMenu();
    void ifVideoWatched();
    void NowatchVideo();
    void GoToShop();
    void TagPlayer(bool val);
    void WatchVideoForReviveAndReward(int val);
    void videoWatched(int val);
    void RevivePlayer(bool useCash);
    // Pays the level score once more and doubles it, on every call.
    void DoubleReward();
    // The success panel's double-reward control: asks the host for a rewarded video, once per
    // win, and DoubleReward pays when the video has played to the end.
    void DoubleRewardVideo();
    void TipsClick();
    void CloseTips();
    // A short message to the player: infotxt shows `text` on infoCanvas for kNoticeSeconds.
    void ShowNotice(std::string text);
    void SetEnemies();
    void rateWindow() {}
    void FuriousSnake() {}
    void FuriousBear() {}
    void Furiousdragon() {}
    void ifVideoNotWatched() {}
    void watchVideo1() {}
    void ShowAd(std::string) {}

private:
    void followChosenAnimal(eng::GameObject& animal);
    void requestInterstitial();
    void refreshTotalScore();
    void showPlayHud(bool on);
    // "Level" = the mission won + 1, the same number however often it is called.
    void storeNextMission();

    eng::Routine hideNotice(int serial);

    bool doubleRewardAsked_ = false;
    int noticeSerial_ = 0;  // the notice on show; an older one's timer leaves it up
    int missionWon_ = 0;    // the mission whose win was stored; 0 until then
};

}  // namespace prowl
