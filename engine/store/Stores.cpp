/*
 * Holds the process's two stores in one slot each and manages their opening, flushing, swapping
 * and closing. The accessors fill an empty slot on demand, while the flush, save and error
 * functions look at the slots directly and so never create a store. Dropping a store saves it,
 * which is why the order of closing and opening matters.
 */
#include "engine/store/Stores.h"

#include <system_error>

#include "engine/log/Log.h"

namespace eng {

namespace {

// Destroyed at exit, which saves whatever the last frame did not flush.
std::unique_ptr<PrefsStore>& prefsSlot() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}

std::unique_ptr<FundsStore>& fundsSlot() {
    static std::unique_ptr<FundsStore> store;
    return store;
}

}  // namespace

PrefsStore& prefs() {
    auto& slot = prefsSlot();
    if (!slot) {
        slot = std::make_unique<PrefsStore>(std::filesystem::path());
    }
    return *slot;
}

void setPrefs(std::unique_ptr<PrefsStore> store) { prefsSlot() = std::move(store); }

FundsStore& funds() {
    auto& slot = fundsSlot();
    if (!slot) {
        slot = std::make_unique<FundsStore>(std::filesystem::path());
    }
    return *slot;
}

void setFunds(std::unique_ptr<FundsStore> store) { fundsSlot() = std::move(store); }

std::unique_ptr<PrefsStore> exchangePrefs(std::unique_ptr<PrefsStore> store) {
    // After the swap the parameter holds the old store, which moves out to the caller without its
    // destructor running, so nothing is saved here.
    std::swap(prefsSlot(), store);
    return store;
}

std::unique_ptr<FundsStore> exchangeFunds(std::unique_ptr<FundsStore> store) {
    std::swap(fundsSlot(), store);
    return store;
}

void openStores(const std::filesystem::path& dir, int startingCoins, Durability durability) {
    // The old stores must save before the new ones load, as both may use the same files.
    closeStores();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A failure is only logged; the stores are still opened on their paths.
    if (ec) {
        Log::error("stores: cannot create " + dir.string() + ": " + ec.message());
    }
    prefsSlot() = std::make_unique<PrefsStore>(dir / "prefs.json", systemFileOps(), durability);
    fundsSlot() = std::make_unique<FundsStore>(dir / "funds.json", startingCoins, systemFileOps(), durability);
}

void closeStores() {
    prefsSlot().reset();
    fundsSlot().reset();
}

bool saveStores() {
    // Each result is taken separately, so a failed preferences save does not keep the funds from
    // being saved. An empty slot counts as saved.
    bool prefsSaved = !prefsSlot() || prefsSlot()->save();
    bool fundsSaved = !fundsSlot() || fundsSlot()->save();
    return prefsSaved && fundsSaved;
}

int storeSaveErrors() {
    return (prefsSlot() ? prefsSlot()->saveErrors() : 0) + (fundsSlot() ? fundsSlot()->saveErrors() : 0);
}

void flushStores() {
    if (prefsSlot()) {
        prefsSlot()->endOfFrame();
    }
    if (fundsSlot()) {
        fundsSlot()->endOfFrame();
    }
}

}  // namespace eng
