/*
 * Loads a store's JSON from the current file or else the previous one, and writes it back when
 * marked dirty. The caller supplies the content through callbacks: load() passes parsed JSON to
 * Apply, save() asks Build for it. The generation number ties the two together, since load() picks
 * up the stored one and save() writes the next. markChanged() has to come before a save, because
 * save() does nothing while the store is clean.
 */
#include "engine/store/StoreFile.h"

#include "engine/log/Log.h"
#include "engine/store/JsonFile.h"

namespace eng {

namespace {

constexpr const char* kGeneration = "generation";

}  // namespace

StoreFile::StoreFile(std::filesystem::path file, FileOps& ops, Durability durability)
    : file_(std::move(file)), ops_(&ops), durability_(durability) {}

std::filesystem::path StoreFile::previousFile() const {
    std::filesystem::path prev = file_;
    prev += ".prev";
    return prev;
}

// The generation is checked first but kept only after apply succeeds, so a refused file leaves the
// old number in place. A file without one counts as 0, and a negative, fractional or text value is
// refused. JSON exceptions from apply become the returned problem.
std::string StoreFile::take(const nlohmann::json& content, const Apply& apply) {
    std::uint64_t generation = 0;
    if (content.is_object()) {
        auto it = content.find(kGeneration);
        if (it != content.end()) {
            if (!it->is_number_unsigned()) return "bad \"generation\"";
            generation = it->get<std::uint64_t>();
        }
    }
    std::string problem;
    try {
        problem = apply(content);
    } catch (const nlohmann::json::exception& e) {
        problem = e.what();
    }
    if (problem.empty()) generation_ = generation;
    return problem;
}

bool StoreFile::load(const Apply& apply) {
    if (inMemory()) return false;
    JsonFile::removeTemporaries(*ops_, file_);

    JsonFile::Read current = JsonFile::read(*ops_, file_);
    if (current.status == JsonFile::Status::Ok) {
        current.problem = take(current.content, apply);
        if (current.problem.empty()) {
            keepCurrent_ = true;
            return true;
        }
    }
    // An absent file is not damage: a first start with neither file stays clean and writes
    // nothing.
    const bool damaged = current.status != JsonFile::Status::Absent;
    if (damaged) JsonFile::moveAside(*ops_, file_, current.problem);

    const std::filesystem::path prev = previousFile();
    JsonFile::Read previous = JsonFile::read(*ops_, prev);
    if (previous.status == JsonFile::Status::Ok) {
        previous.problem = take(previous.content, apply);
        if (previous.problem.empty()) {
            Log::warning("store: " + file_.string() + (damaged ? " is damaged" : " is missing") +
                         "; using the previous generation from " + prev.string());
            // keepCurrent_ stays false here, so the next save does not pass the previous path.
            // After falling back to generation 6, that save writes 7.
            dirty_ = true;
            return true;
        }
    }
    if (previous.status != JsonFile::Status::Absent) JsonFile::moveAside(*ops_, prev, previous.problem);
    // Damaged files and no usable previous generation: the defaults, written out at the next flush.
    dirty_ = damaged || previous.status != JsonFile::Status::Absent;
    return false;
}

void StoreFile::markChanged() {
    dirty_ = true;
    failed_ = false;
}

bool StoreFile::save(const Build& build) {
    if (!dirty_) return true;
    if (inMemory()) {
        dirty_ = false;
        return true;
    }
    nlohmann::json content = build();
    content[kGeneration] = generation_ + 1;
    const std::filesystem::path prev = previousFile();
    std::string error;
    if (!JsonFile::writeAtomic(*ops_, file_, content, keepCurrent_ ? &prev : nullptr, error, durability_)) {
        Log::error("store: cannot save " + file_.string() + ": " + error);
        failed_ = true;
        ++saveErrors_;
        return false;
    }
    // Counted only after the write succeeded, so a retry after a failure uses the same number
    // again.
    ++generation_;
    keepCurrent_ = true;
    dirty_ = false;
    failed_ = false;
    ++writes_;
    return true;
}

void StoreFile::endOfFrame(const Build& build) {
    if (!failed_) save(build);
}

}  // namespace eng
