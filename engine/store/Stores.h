#pragma once

#include <filesystem>
#include <memory>

#include "engine/store/FundsStore.h"
#include "engine/store/PrefsStore.h"

namespace eng {

// Process-wide access to the game's two stores. Until openStores() or a
// setter runs, prefs() and funds() hand out memory-only stores, so code and
// tests that never opened them still work (nothing reaches the disk).

PrefsStore& prefs();
// The old store is destroyed, and so saved, when it is replaced; open a new
// store on the same file only after dropping the old one (openStores does).
// nullptr goes back to a memory-only store on next use.
void setPrefs(std::unique_ptr<PrefsStore> store);

FundsStore& funds();
void setFunds(std::unique_ptr<FundsStore> store);

// Put another store in place of the current one and hand that back, open and unsaved
// (a replay plays on stores of its own, then the game's go back). Null hands back
// whatever was there and leaves a memory-only store for the next use.
std::unique_ptr<PrefsStore> exchangePrefs(std::unique_ptr<PrefsStore> store);
std::unique_ptr<FundsStore> exchangeFunds(std::unique_ptr<FundsStore> store);

// Saves and drops the current stores, then opens dir/prefs.json and
// dir/funds.json (creating dir if needed). Temporary: a folder removed at the end of
// the run, whose saves need not outlast a power cut (FileOps.h).
void openStores(const std::filesystem::path& dir, int startingCoins, Durability durability = Durability::Durable);
// Saves and drops both stores; later use gets memory-only stores.
void closeStores();
// The engine's once-per-frame flush of both stores.
void flushStores();
// Writes every pending change now, retrying writes that failed before; true when
// everything the stores hold is on disk.
bool saveStores();
// Failed writes of the open stores since they were opened.
int storeSaveErrors();

}  // namespace eng
