#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/StoreFile.h"

namespace eng {

// The player's balances in the game's own purchase package, per currency
// ("coins" is the one the game uses), kept in {"version":1,"balances":{...}}.
// A fresh install (no file) starts with the starting balance in coins; a
// damaged file is moved aside with a warning and the previous generation is
// used, or the starting balance when there is none (see StoreFile).
// A credit saturates at the top of the int range instead of wrapping, and a debit
// larger than the balance leaves zero: the game checks the price before it spends,
// and a balance is never stored below zero. Written only after a real
// change, at the next endOfFrame() or save(). An empty path keeps it in memory.
class FundsStore {
public:
    explicit FundsStore(std::filesystem::path file, int startingBalance = 0, FileOps& ops = systemFileOps(),
                        Durability durability = Durability::Durable);
    ~FundsStore();
    FundsStore(const FundsStore&) = delete;
    FundsStore& operator=(const FundsStore&) = delete;

    int balance(const std::string& currency = "coins") const;
    // Negative amounts subtract (down to zero at most); positive ones never lower it.
    void add(const std::string& currency, int signedAmount);

    // Every balance as the file holds them ({"version":1,"balances":...}, without
    // "generation"), and back: replace() takes such content in place of everything (a
    // change when it differs), or says why it cannot, leaving the store as it was.
    nlohmann::json contents() const { return toJson(); }
    std::string replace(const nlohmann::json& content);

    // Writes now if anything changed; false when the write failed (logged and counted).
    bool save();
    void endOfFrame();
    bool dirty() const { return file_.dirty(); }
    int writesToDisk() const { return file_.writesToDisk(); }
    int saveErrors() const { return file_.saveErrors(); }
    const std::filesystem::path& file() const { return file_.file(); }

private:
    std::string load(const nlohmann::json& content);
    nlohmann::json toJson() const;

    StoreFile file_;
    std::map<std::string, int> balances_;
};

}  // namespace eng
