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
}  // namespace

void Statics::add(std::string owner, std::function<void()> reset) {
    entries().push_back({std::move(owner), std::move(reset)});
}

void Statics::resetAll() {
    for (auto& e : entries()) e.reset();
}

}  // namespace eng
