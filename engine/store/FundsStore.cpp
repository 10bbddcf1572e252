#include "engine/store/FundsStore.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/math/Mathf.h"

namespace eng {

using nlohmann::json;

FundsStore::FundsStore(std::filesystem::path file, int startingBalance, FileOps& ops, Durability durability)
    : file_(std::move(file), ops, durability) {
    if (!file_.load([this](const json& content) { return load(content); })) {
        balances_ = {{"coins", startingBalance}};
    }
}

FundsStore::~FundsStore() {
    try {
        save();
    } catch (...) {
        // A destructor must not throw; the error was logged by the writer where possible.
    }
}

std::string FundsStore::load(const json& content) {
    if (!content.is_object()) {
        return "funds are not a JSON object";
    }
    auto version = content.find("version");
    if (version == content.end() || !version->is_number_integer() || *version != 1) {
        return "missing or unsupported funds version";
    }
    auto balances = content.find("balances");
    if (balances == content.end() || !balances->is_object()) {
        return "\"balances\" is missing or not an object";
    }
    std::map<std::string, int> loaded;
    for (const auto& [currency, amount] : balances->items()) {
        bool fits = false;
        if (amount.is_number_unsigned()) {
            fits = amount.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        } else if (amount.is_number_integer()) {
            auto v = amount.get<std::int64_t>();
            fits = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
        }
        if (!fits) {
            return "bad balance for \"" + currency + "\"";
        }
        loaded[currency] = amount.get<int>();
    }
    balances_ = std::move(loaded);
    return {};
}

std::string FundsStore::replace(const json& content) {
    const auto before = balances_;
    std::string problem = load(content);
    if (problem.empty() && balances_ != before) file_.markChanged();
    return problem;
}

json FundsStore::toJson() const {
    json balances = json::object();
    for (const auto& [currency, amount] : balances_) {
        balances[currency] = amount;
    }
    return json{{"version", 1}, {"balances", balances}};
}

int FundsStore::balance(const std::string& currency) const {
    auto it = balances_.find(currency);
    return it == balances_.end() ? 0 : it->second;
}

void FundsStore::add(const std::string& currency, int signedAmount) {
    if (signedAmount == 0) {
        return;
    }
    auto it = balances_.find(currency);
    const int before = it == balances_.end() ? 0 : it->second;
    // A credit pins at the top of the int range and a debit stops at zero, so a credit never
    // lowers a balance and no balance is ever negative (one read from an older file rises to
    // zero on its next change).
    const int after = std::max(0, mathf::addSaturated(before, signedAmount));
    // Already at the limit: nothing changes, so nothing to write.
    if (after == before) {
        return;
    }
    balances_[currency] = after;
    file_.markChanged();
}

bool FundsStore::save() {
    return file_.save([this] { return toJson(); });
}

void FundsStore::endOfFrame() {
    file_.endOfFrame([this] { return toJson(); });
}

}  // namespace eng
