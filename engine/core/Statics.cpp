#include "engine/core/Statics.h"

#include <vector>

namespace eng {

namespace {
struct Entry {
    std::string owner;
    std::function<void()> reset;
};
std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}
std::vector<StaticInfo>& named() {
    static std::vector<StaticInfo> n;
    return n;
}
}  // namespace

void Statics::add(std::string owner, std::function<void()> reset) {
    entries().push_back({std::move(owner), std::move(reset)});
}

void Statics::resetAll() {
    for (auto& e : entries()) e.reset();
}

void Statics::addField(StaticInfo info) { named().push_back(std::move(info)); }

const StaticInfo* Statics::find(std::string_view owner, std::string_view name) {
    for (const StaticInfo& s : named())
        if (s.owner == owner && s.name == name) return &s;
    return nullptr;
}

const std::vector<StaticInfo>& Statics::fields() { return named(); }

}  // namespace eng
