#include "engine/core/Statics.h"

#include <nlohmann/json.hpp>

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

struct Kept {
    std::string name;  // "Owner.name"
    void* value;
    const FieldType* type;
    std::function<std::function<void()>()> save;
};
std::vector<Kept>& kept() {
    static std::vector<Kept> k;
    return k;
}

}  // namespace

void Statics::add(std::string owner, std::function<void()> reset) {
    entries().push_back({std::move(owner), std::move(reset)});
}

void Statics::resetAll() {
    for (auto& e : entries()) e.reset();
}

void Statics::Keeper::add(std::string name, void* value, const FieldType& type,
                          std::function<std::function<void()>()> save) {
    kept().push_back({owner_ + "." + name, value, &type, std::move(save)});
}

void Statics::keep(std::string owner, void (*describe)(Keeper&)) {
    Keeper k;
    k.owner_ = std::move(owner);
    describe(k);
}

void Statics::Snapshot::restore() const {
    for (const auto& put : restore_) put();
}

Statics::Snapshot Statics::snapshot() {
    Snapshot s;
    for (const Kept& k : kept()) s.restore_.push_back(k.save());
    return s;
}

nlohmann::json Statics::save() {
    nlohmann::json out = nlohmann::json::object();
    for (const Kept& k : kept()) out[k.name] = k.type->write(k.value);
    return out;
}

std::string Statics::load(const nlohmann::json& data, LoadContext& objects) {
    if (!data.is_object()) return "the statics are not an object";
    std::string problems;
    for (const auto& [name, value] : data.items()) {
        const Kept* found = nullptr;
        for (const Kept& k : kept())
            if (k.name == name) found = &k;
        if (!found) {
            problems += (problems.empty() ? "" : "; ") + std::string("no static ") + name;
            continue;
        }
        try {
            found->type->read(found->value, value, objects);
        } catch (const std::exception& e) {
            problems += (problems.empty() ? "" : "; ") + name + ": " + e.what();
            // A reference to nothing here must not keep pointing where it pointed before.
            if (found->type->typeName() == "reference") found->type->read(found->value, nullptr, objects);
        }
    }
    return problems;
}

}  // namespace eng
