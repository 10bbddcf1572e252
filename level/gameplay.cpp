/*
 * Runs one mission from setup to its result. start() shows the chosen animal, reads the mission
 * number and switches on its enemies. Deaths arrive from StatusC through static counters, which
 * update() empties to move the progress bar, pay coins and start the success or failure sequence.
 * The panel buttons then store the next mission, reload, revive or double the reward. Session
 * state lives in the static ins and in the small latches i and j, while coins and the mission
 * number live in the stores and so carry over to the next load.
 */
#include "level/gameplay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ai/AIfriendC.h"
#include "ai/AIsetC.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/TextFormat.h"
#include "level/indexinfo.h"
#include "platform/AndroidTool.h"

namespace prowl {

namespace {

// Tolerates an unset reference, so a scene may leave out any panel that is switched through here.
void setActive(const eng::Ref<eng::GameObject>& o, bool on) {
    if (eng::GameObject* g = o.get()) g->setActive(on);
}

void setText(const eng::Ref<eng::Text>& t, const std::string& s) {
    if (eng::Text* x = t.get()) x->text = s;
}

}  // namespace

// Percentage of the bar that one kill is worth. The first matching range wins, and a mission
// outside all ranges gets 0, which leaves the bar empty however many kills are made.
int gameplay::progressPercent(int mission) {
    for (const ProgressStep& s : kProgressSteps)
        if (mission >= s.firstMission && mission <= s.lastMission) return s.percent;
    return 0;
}

std::span<const int> gameplay::missionEnemies(int mission) {
    const int n = static_cast<int>(std::size(kMissionEnemyTable));
    // Missions count from 1 and the table from 0, so mission 1 reads entry 0. Outside the table
    // the empty span makes the caller's loop do nothing.
    if (mission >= 1 && mission <= n) return kMissionEnemyTable[mission - 1];
    return {};
}

bool gameplay::activatesWholeRoster(int mission) {
    return mission >= kWholeRosterFirstMission && mission <= kLastMission;
}

void gameplay::countDeath(const eng::GameObject* killer) {
    // Deaths are collected here and handled in the next update(), so several deaths within one
    // frame are all counted.
    Isdead = eng::mathf::addSaturated(Isdead, 1);
    // A death without a killer, or with no running controller, adds to the total but not to the
    // player's share.
    if (killer && ins && ins->chosenAnimal() == killer) killedByPlayer = eng::mathf::addSaturated(killedByPlayer, 1);
}

eng::GameObject* gameplay::chosenAnimal() const {
    // Null stands for no usable animal, either because the index is out of range or because the
    // entry is unset; callers test for it.
    if (setTexture < 0 || setTexture >= static_cast<int>(Snake.size())) return nullptr;
    return Snake[static_cast<size_t>(setTexture)].get();
}

void gameplay::requestInterstitial() {
    eng::Log::info("插屏");
    AndroidTool::single().Ad2Func();
}

void gameplay::refreshTotalScore() {
    // Copies the coin balance into TotalScore. RevivePlayer() compares its price with this copy,
    // and update() refreshes it each frame.
    TotalScore = eng::funds().balance(keys::Coins);
    setText(totalScoreScene, std::to_string(TotalScore));
}

void gameplay::showPlayHud(bool on) {
    setActive(cfpp, on);
    setActive(Map, on);
    setActive(scorecanvas, on);
    setActive(healthCanvas, on);
}

void gameplay::start() {
    showPlayHud(true);
    minimap = eng::findObjectOfType<prowl::minimap>();
    col = eng::Color::clear();

    // A controller that starts while another is registered stops here, with its display shown but
    // no mission set up. Otherwise two controllers would both prepare animals and enemies.
    if (ins) return;
    ins = this;
    eng::time().timeScale = 1.f;
    find = false;
    leaf = false;
    indexscript = eng::findObjectOfType<indexinfo>();

    // Everything is switched off first, so that what ends up visible depends on the choices below
    // and not on how the scene was saved.
    for (auto& s : Snake) setActive(s, false);
    for (auto& e : Enemy) setActive(e, false);
    setActive(human, false);
    setActive(BackBtn, false);

    refreshTotalScore();

    setTexture = eng::prefs().getInt(keys::Player, 0);
    if (setTexture < 0 || setTexture >= static_cast<int>(Snake.size())) {
        // A shop from another build can store an animal this level does not have.
        eng::Log::error("gameplay: preference \"Player\" = " + std::to_string(setTexture) +
                        " is not an entry of Snake (" + std::to_string(Snake.size()) + " animals); " +
                        (Snake.empty() ? "no animal is shown" : "using animal 0"));
        // Index 0 is a fallback, not a guarantee: with an empty Snake list chosenAnimal() still
        // returns null and the next block is skipped.
        setTexture = 0;
    }
    if (eng::GameObject* animal = chosenAnimal()) {
        animal->setActive(true);
        if (minimap) minimap->setTarget(animal);
        followChosenAnimal(*animal);
    }

    setActive(Success, false);
    setActive(pause, false);
    setActive(fail, false);

    startlevel = eng::prefs().getInt(keys::StartLevel, 0);
    Currentlevel = eng::prefs().getInt(keys::Level, 0);
    // A stored start level of 0 or less marks a first run: the mission is set to the first one and
    // a marker is written. While the stored marker is above 0, later starts keep the saved
    // mission.
    if (startlevel <= 0) {
        eng::Log::info(std::to_string(Currentlevel));
        eng::prefs().setInt(keys::Level, kFirstMission);
        Currentlevel = eng::prefs().getInt(keys::Level, 0);
        eng::prefs().setInt(keys::StartLevel, kStartLevelMarker);
    }

    setText(LevelNo, std::to_string(Currentlevel));
    setText(attackCount, std::to_string(eng::prefs().getInt(keys::AttackCount, 0)));

    // Comes last because it picks the enemies by Currentlevel, which is settled just above.
    SetEnemies();
}

// The scene can only name one of its animals as the master of the mate and the child; the
// animal on show takes the place of whichever the data named, so the family follows the
// animal being played.
void gameplay::followChosenAnimal(eng::GameObject& animal) {
    for (eng::Component* c : eng::world().objectsOfType(std::type_index(typeid(AIfriendC)))) {
        // The cast relies on the query above, which asks for AIfriendC objects by type.
        auto* ally = static_cast<AIfriendC*>(c);
        eng::GameObject* master = ally->master.get();
        // Allies without a master stay without one, and those already following this animal need
        // no change.
        if (!master || master == &animal) continue;
        // The master is replaced only if it is one of the selectable animals; an ally assigned to
        // anything else keeps its master.
        for (const auto& other : Snake)
            if (other.get() == master) ally->master = &animal;
    }
}

void gameplay::SetEnemies() {
    setActive(human, Currentlevel > kCiviliansAfterMission);
    // The latch i lets the roster be switched on once per mission, so a repeated call cannot bring
    // back enemies switched off since. The civilians above are updated on every call.
    if (i != 0) return;
    if (activatesWholeRoster(Currentlevel)) {
        for (auto& e : Enemy) setActive(e, true);
    } else {
        for (int idx : missionEnemies(Currentlevel)) {
            // The mission table is fixed in code while the roster comes from the scene, so an
            // index can exceed it. That entry is skipped and the others still appear.
            if (idx >= static_cast<int>(Enemy.size())) {
                eng::Log::error("gameplay: mission " + std::to_string(Currentlevel) + " needs Enemy[" +
                                std::to_string(idx) + "] but the roster has " + std::to_string(Enemy.size()) +
                                " entries");
                continue;
            }
            setActive(Enemy[static_cast<size_t>(idx)], true);
        }
    }
    i = 1;
}

void gameplay::update() {
    if (Isdead > 0) {
        // The counters are copied and zeroed before any processing, so each death is handled in
        // one frame only. The player's share is capped at the total, keeping playerKills from
        // outgrowing kills.
        const int deaths = Isdead;
        const int byPlayer = std::min(killedByPlayer, deaths);
        Isdead = 0;
        killedByPlayer = 0;
        kills = eng::mathf::addSaturated(kills, deaths);
        playerKills = eng::mathf::addSaturated(playerKills, byPlayer);
        // Every death is a kill: one step of the bar and its coins each.
        for (int k = 0; k < deaths; ++k) {
            // Each kill pays twice over: into the level score shown on the result panels and into
            // the stored coins.
            addScore(kKillCoins);
            eng::funds().add(keys::Coins, kKillCoins);
        }
        // With 30 percent per kill, three kills show 90% and a fill of 0.9; a fourth gives 120,
        // capped to 100 and a fill of 1. The product is taken in 64 bits because kills can reach
        // the top of the int range.
        if (eng::Image* bar = lvlimg.get()) {
            // Bar and text follow the kills made, so the text is the exact percentage (90, not
            // the 90.00001 that adding the step up would give) and the bar fills at exactly 1.
            const int64_t percent = std::min<int64_t>(100, static_cast<int64_t>(kills) * progressPercent(Currentlevel));
            bar->setFillAmount(static_cast<float>(percent) / 100.f);
            setText(lvltxt, std::to_string(percent) + "%");
        }
    }
    // The bar stays full in later frames, so j is what keeps the success sequence and its reward
    // from starting again every frame. DoubleRewardVideo() also reads j as the sign of a won
    // mission.
    if (lvlimg && lvlimg->fillAmount() >= 1.f && j == 0) {
        eng::Log::info(generalText(lvlimg->fillAmount()));
        startRoutine(successwait());
        j = 1;
    }
    // StatusC::Death() raises this flag once and it is lowered here, so one death starts one
    // failure sequence. The score text is written at once, before the panel appears.
    if (playerdead) {
        setText(totalScorefail, std::to_string(lvlScore));
        startRoutine(failwind());
        eng::Log::info("111111");
        playerdead = false;
    }
    refreshTotalScore();
}

eng::Routine gameplay::successwait() {
    co_await eng::Seconds(kSuccessDelay);
    requestInterstitial();
    // The bonus joins the score before the text is written, so the panel shows the total including
    // it. The same amount goes to the coins, keeping both in step.
    addScore(kSuccessCoins);
    setText(totalScoreSucces, std::to_string(lvlScore));
    eng::funds().add(keys::Coins, kSuccessCoins);
    refreshTotalScore();
    setActive(Success, true);
    showPlayHud(false);
    // Removing the tag and the enemies' targets ends the pursuit while the panel is open.
    TagPlayer(false);
}

eng::Routine gameplay::failwind() {
    // The ad is requested before the delay here, whereas the success sequence asks for it after
    // its delay.
    requestInterstitial();
    co_await eng::Seconds(kFailDelay);
    setActive(fail, true);
    showPlayHud(false);
    TagPlayer(false);
}

void gameplay::storeNextMission() {
    // The mission won is remembered on the first call. Winning mission 4 stores 5, and a second
    // call stores 5 again, although Currentlevel has become 5 by then; without this the second
    // call would skip a mission.
    if (missionWon_ == 0) missionWon_ = Currentlevel;
    eng::prefs().setInt(keys::Level, missionWon_ + 1);
    Currentlevel = eng::prefs().getInt(keys::Level, 0);
}

void gameplay::CompleteMission() {
    // Time is set running again first, since exit() may have stopped it and the reloaded scene
    // should not begin frozen.
    eng::time().timeScale = 1.f;
    storeNextMission();
    find = false;
    i = j = m = 0;
    // Every mission uses the same scene. The reload moves on because start() reads the number that
    // was just stored.
    eng::world().loadScene(eng::world().activeScene().name);
}

void gameplay::exit() {
    requestInterstitial();
    TotalScore = eng::funds().balance(keys::Coins);
    setActive(pause, true);
    setActive(cfpp, false);
    setActive(AllCanvases, false);
    setActive(healthCanvas, false);
    setActive(Map, false);
    // A time scale of 0 halts the game behind the pause panel. Resume() sets it back to 1 and
    // reverses the switches made above, so a canvas added to one method belongs in the other too.
    eng::time().timeScale = 0.f;
}

void gameplay::Resume() {
    eng::time().timeScale = 1.f;
    setActive(pause, false);
    setActive(cfpp, true);
    setActive(AllCanvases, true);
    setActive(healthCanvas, true);
    setActive(Map, true);
}

void gameplay::Restart() {
    // The stored mission number is read and not advanced, so the reload plays the same mission
    // again.
    Currentlevel = eng::prefs().getInt(keys::Level, 0);
    eng::prefs().setInt(keys::Restart, 1);
    eng::world().loadScene(eng::world().activeScene().name);
    setActive(fail, false);
}

void gameplay::mainmenu() { eng::world().loadScene(kMainMenuBuildIndex); }

void gameplay::CompleteMissionToMenu() {
    storeNextMission();
    mainmenu();
}

void gameplay::ifVideoWatched() {
    // Sets the attack count to a fixed value and does not add to the old one, so watching again
    // does not accumulate.
    eng::prefs().setInt(keys::AttackCount, kVideoAttackCount);
    setText(attackCount, std::to_string(eng::prefs().getInt(keys::AttackCount, 0)));
    setActive(cfpp, true);
}

void gameplay::NowatchVideo() { setActive(cfpp, true); }

void gameplay::GoToShop() {
    setActive(MainCanases, false);
    setActive(IAPCanvas, true);
    // The animal loses its tag only while it is on show; a dead one is inactive already.
    if (eng::GameObject* animal = chosenAnimal(); animal && animal->activeInHierarchy()) TagPlayer(false);
}

void gameplay::TagPlayer(bool val) {
    if (eng::GameObject* animal = chosenAnimal()) animal->setTag(val ? "Player" : "Untagged");
    // Setting the tag again does not restore the enemies' targets, which were cleared when it was
    // taken away.
    if (val) return;
    std::vector<eng::GameObject*> enemies;
    eng::findAllWithTag("Enemy", enemies);
    for (eng::GameObject* e : enemies)
        if (AIsetC* ai = e->getComponent<AIsetC>()) ai->followTarget = nullptr;
}

void gameplay::WatchVideoForReviveAndReward(int val) { videoWatched(val); }

void gameplay::videoWatched(int val) {
    // Values other than the two constants are ignored, so an unknown video result neither revives
    // nor pays.
    if (val == kVideoRevive) RevivePlayer(false);
    else if (val == kVideoDoubleReward) DoubleReward();
}

void gameplay::RevivePlayer(bool useCash) {
    int hp = kFreeReviveHealth;
    int mp = kFreeReviveMana;
    if (useCash) {
        // Checked before anything is charged or changed: a player short of coins goes to the shop
        // and the animal stays as it was.
        if (TotalScore < kReviveCost) {
            GoToShop();
            return;
        }
        eng::funds().add(keys::Coins, -kReviveCost);
        hp = kCashReviveHealth;
        mp = kCashReviveMana;
    }
    if (eng::GameObject* animal = chosenAnimal()) {
        // The object that Death() switched off is activated again, then Heal() clears its dead
        // flag and death record so it can fight and die anew.
        animal->setActive(true);
        if (StatusC* s = animal->getComponent<StatusC>()) s->Heal(hp, mp);
    }
    // Drops a death not yet handled, which would otherwise start the failure sequence in the next
    // update().
    playerdead = false;
    setActive(fail, false);
    showPlayHud(true);
}

void gameplay::DoubleReward() {
    // Paid before the score is doubled. A score of 300 pays 300 coins and then reads 600; in the
    // reverse order 600 coins would be paid.
    if (lvlScore > 0) eng::funds().add(keys::Coins, lvlScore);
    addScore(lvlScore);
    setText(totalScoreSucces, std::to_string(lvlScore));
}

void gameplay::DoubleRewardVideo() {
    // Refused until the mission is won, and after the first request, so one controller asks for
    // this video once.
    if (j == 0 || doubleRewardAsked_) return;
    doubleRewardAsked_ = true;
    // The video may end after this level is gone (next mission): the score it doubles is then
    // paid straight to the coins. A repeated completion of the same video pays nothing more.
    auto pay = [self = eng::Ref<gameplay>(this), paid = std::make_shared<bool>(false), score = lvlScore] {
        // The flag sits behind a shared pointer, so all copies of the callback see the same value
        // and a second completion stops here.
        if (*paid) return;
        *paid = true;
        // While the controller exists, the score at that moment is doubled and the panel updated.
        // The score captured at the request serves just the case where the controller is gone.
        if (gameplay* g = self.get()) g->DoubleReward();
        else if (score > 0) eng::funds().add(keys::Coins, score);
    };
    AndroidTool::single().CallAdEvent(AndroidToolEnum::VideoClick, AndroidTool::AdCallBack(pay));
}

void gameplay::addScore(int amount) { lvlScore = eng::mathf::addSaturated(lvlScore, amount); }

void gameplay::TipsClick() {
    requestInterstitial();
    setActive(TipsObj, true);
}

void gameplay::CloseTips() { setActive(TipsObj, false); }

void gameplay::ShowNotice(std::string text) {
    setText(infotxt, text);
    setActive(infoCanvas, true);
    // Each notice takes a new serial and starts its own timer; older timers are left to run out.
    startRoutine(hideNotice(++noticeSerial_));
}

eng::Routine gameplay::hideNotice(int serial) {
    co_await eng::Seconds(kNoticeSeconds);
    // Only the latest notice may hide the panel. If a second one appears while the first is
    // showing, the first timer wakes with serial 1, finds 2 and leaves the panel open, so the
    // newer text gets its full time.
    if (serial == noticeSerial_) setActive(infoCanvas, false);
}

PROWL_COMPONENT(gameplay) {
    r.field<&gameplay::TipsObj>("TipsObj");
    r.field<&gameplay::healthCanvas>("healthCanvas");
    r.field<&gameplay::Currentlevel>("Currentlevel");
    r.field<&gameplay::startlevel>("startlevel");
    r.field<&gameplay::TotalScore>("TotalScore");
    r.field<&gameplay::cfpp>("cfpp");
    r.field<&gameplay::IAPCanvas>("IAPCanvas");
    r.field<&gameplay::MainCanases>("MainCanases");
    r.field<&gameplay::totalScoreScene>("totalScoreScene");
    r.field<&gameplay::totalScoreSucces>("totalScoreSucces");
    r.field<&gameplay::totalScorefail>("totalScorefail");
    r.field<&gameplay::indexscript>("indexscript");
    r.field<&gameplay::human>("human").filledByTheScene();
    r.field<&gameplay::setTexture>("setTexture");
    r.field<&gameplay::Enemy>("Enemy").filledByTheScene();
    r.field<&gameplay::Snake>("Snake");
    r.field<&gameplay::Success>("Success");
    r.field<&gameplay::fail>("fail");
    r.field<&gameplay::pause>("pause");
    r.field<&gameplay::AllCanvases>("AllCanvases");
    r.field<&gameplay::Map>("Map");
    r.field<&gameplay::scorecanvas>("scorecanvas");
    r.field<&gameplay::BackBtn>("BackBtn");
    r.field<&gameplay::lvlimg>("lvlimg");
    r.field<&gameplay::lvltxt>("lvltxt");
    r.field<&gameplay::attackCount>("attackCount");
    r.field<&gameplay::LevelNo>("LevelNo");
    r.field<&gameplay::col>("col");
    r.field<&gameplay::minimap>("minimap");
    r.field<&gameplay::i>("i");
    r.field<&gameplay::j>("j");
    r.field<&gameplay::m>("m");
    r.field<&gameplay::lvlScore>("lvlScore");
    r.field<&gameplay::skybox>("skybox");
    r.field<&gameplay::kills>("kills");
    r.field<&gameplay::playerKills>("playerKills");
    r.field<&gameplay::myTimer>("myTimer");
    r.field<&gameplay::EnemyLeft>("EnemyLeft");
    r.field<&gameplay::EnemyLefttext>("EnemyLefttext");
    r.field<&gameplay::SceneCam>("SceneCam");
    r.field<&gameplay::InfoCam>("InfoCam");
    r.field<&gameplay::infotxt>("infotxt");
    r.field<&gameplay::dist>("dist");
    r.field<&gameplay::sec>("sec");
    r.field<&gameplay::completed>("completed");
    r.field<&gameplay::mainModel>("mainModel");
    r.field<&gameplay::Animalsicon>("Animalsicon");
    r.field<&gameplay::infoCanvas>("infoCanvas");
    r.field<&gameplay::inappPanel>("inappPanel");
    r.field<&gameplay::Leaves>("Leaves");
    r.field<&gameplay::moreGames>("moreGames");
    r.field<&gameplay::HealthTimerCanvas>("HealthTimerCanvas");
    r.field<&gameplay::AddTimes>("AddTimes");
    r.field<&gameplay::sky>("sky");
    r.field<&gameplay::time>("time");

    r.method<&gameplay::CompleteMission>("CompleteMission");
    r.method<&gameplay::exit>("exit");
    r.method<&gameplay::Resume>("Resume");
    r.method<&gameplay::Restart>("Restart");
    r.method<&gameplay::mainmenu>("mainmenu");
    r.method<&gameplay::CompleteMissionToMenu>("CompleteMissionToMenu");
    r.method<&gameplay::ifVideoWatched>("ifVideoWatched");
    r.method<&gameplay::NowatchVideo>("NowatchVideo");
    r.method<&gameplay::GoToShop>("GoToShop");
    r.method<&gameplay::TagPlayer>("TagPlayer");
    r.method<&gameplay::WatchVideoForReviveAndReward>("WatchVideoForReviveAndReward");
    r.method<&gameplay::videoWatched>("videoWatched");
    r.method<&gameplay::RevivePlayer>("RevivePlayer");
    r.method<&gameplay::DoubleReward>("DoubleReward");
    r.method<&gameplay::DoubleRewardVideo>("DoubleRewardVideo");
    r.method<&gameplay::TipsClick>("TipsClick");
    r.method<&gameplay::CloseTips>("CloseTips");
    r.method<&gameplay::ShowNotice>("ShowNotice");
    r.method<&gameplay::SetEnemies>("SetEnemies");
    r.method<&gameplay::rateWindow>("rateWindow");
    r.method<&gameplay::FuriousSnake>("FuriousSnake");
    r.method<&gameplay::FuriousBear>("FuriousBear");
    r.method<&gameplay::Furiousdragon>("Furiousdragon");
    r.method<&gameplay::ifVideoNotWatched>("ifVideoNotWatched");
    r.method<&gameplay::watchVideo1>("watchVideo1");
    r.method<&gameplay::ShowAd>("ShowAd");
}

PROWL_STATIC(gameplay, Isdead);
PROWL_STATIC(gameplay, killedByPlayer);
PROWL_STATIC(gameplay, playerdead);
PROWL_STATIC(gameplay, find);
PROWL_STATIC(gameplay, leaf);
PROWL_STATIC(gameplay, ins);
PROWL_STATIC(gameplay, restart);
// Dropping ins matters most here: a reference that still pointed to a controller would make the
// next start() return at its guard. The counters are zeroed so that old deaths do not reach a new
// session.
PROWL_STATICS_RESET(gameplay, {
    gameplay::Isdead = 0;
    gameplay::killedByPlayer = 0;
    gameplay::playerdead = false;
    gameplay::find = false;
    gameplay::leaf = false;
    gameplay::ins.reset();
    gameplay::restart = false;
});

}  // namespace prowl
