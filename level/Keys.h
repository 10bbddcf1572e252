#pragma once
// Every key of saved progress in the preference store, in one place. Values are read
// when needed and written at once; the store coalesces the file writes.

namespace prowl::keys {

inline constexpr const char* Level = "Level";                    // current mission number
inline constexpr const char* StartLevel = "StartLevel";          // <= 0: no level was ever started
inline constexpr const char* CurrentLevel = "CurrentLevel";      // briefing index; never written by the game
inline constexpr const char* AttackCount = "AttackCount";        // special attacks left in this level
inline constexpr const char* Restart = "Restart";                // restart marker
inline constexpr const char* Player = "Player";                  // chosen animal
inline constexpr const char* SetTexture = "setTexture";          // chosen skin of that animal
inline constexpr const char* GameEnd = "gameEnd";                // 1 asks the shop to re-lock skins
inline constexpr const char* CurrentQuest = "currentQuest";      // above 12 unlocks a skin
inline constexpr const char* Totalscore = "Totalscore";          // map-selection score (not coins)
inline constexpr const char* Purchase = "purchase";              // second map bought
inline constexpr const char* ScoreMinus = "ScoreMinus";          // the second map's price was taken
inline constexpr const char* SceneSelection = "SceneSelection";  // "M1" or "M2"
inline constexpr const char* Tutorial = "Tutorial";              // 1 skips the tutorial
inline constexpr const char* VersionNum = "VersionNum";          // store channel reported by the host
inline constexpr const char* MyRewardKey = "MY_REWARD_KEY";      // total of claimed timed and daily rewards
// Skin ownership uses one key per skin: the skin object's own name.

// The funds store's currency of the coin balance.
inline constexpr const char* Coins = "coins";

}  // namespace prowl::keys
