/*
 * Keeps two separate process-wide lists: reset callbacks, which resetAll runs in registration
 * order, and named statics, which lookup, snapshots, save and load share. Registering a static by
 * name therefore gives it no reset. Snapshots copy values in memory, while save and load go
 * through each static's field type as JSON.
 */
#include "engine/core/Statics.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

namespace {
struct Entry {
    std::string owner;
    std::function<void()> reset;
};
// Built on first call, since registrations run from namespace-scope initialisers in other source
// files, whose order relative to this one is unspecified.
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

void Statics::Snapshot::restore() const {
    for (const auto& put : restore_) put();
}

// Each keep() captures its own copy of the value, so one snapshot can be restored repeatedly.
Statics::Snapshot Statics::snapshot() {
    Snapshot s;
    for (const StaticInfo& k : named()) s.restore_.push_back(k.keep());
    return s;
}

Json Statics::save() {
    Json out = Json::object();
    for (const StaticInfo& k : named()) out[k.owner + "." + k.name] = k.read();
    return out;
}

std::string Statics::load(const Json& data, LoadContext& objects) {
    if (!data.is_object()) return "the statics are not an object";
    std::string problems;
    auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    for (const auto& [name, value] : data.items()) {
        // Splits at the first dot, so "gameplay.Isdead" looks up owner "gameplay", name "Isdead";
        // an owner containing a dot would not be found.
        const size_t dot = name.find('.');
        const StaticInfo* found =
            dot == std::string::npos ? nullptr : find(std::string_view(name).substr(0, dot), name.substr(dot + 1));
        if (!found) {
            problem("no static " + name);
            continue;
        }
        // Caught per entry, so one bad value doesn't stop those after it.
        try {
            found->write(value, objects);
        } catch (const std::exception& e) {
            problem(name + ": " + e.what());
            // A reference to nothing here must not keep pointing where it pointed before.
            if (found->type->typeName() == "reference") found->write(nullptr, objects);
        }
    }
    return problems;
}

}  // namespace eng
