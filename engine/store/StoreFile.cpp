#include "engine/store/StoreFile.h"

#include "engine/store/JsonFile.h"

namespace eng {

StoreFile::StoreFile(std::filesystem::path file) : file_(std::move(file)) {}

bool StoreFile::load(const Apply& apply) {
    if (inMemory()) {
        return false;
    }
    std::string warning;
    std::optional<nlohmann::json> content = JsonFile::read(file_, warning);
    if (!content) {
        dirty_ = !warning.empty();
        return false;
    }
    std::string problem;
    try {
        problem = apply(*content);
    } catch (const nlohmann::json::exception& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        JsonFile::moveAside(file_, problem);
        dirty_ = true;
        return false;
    }
    return true;
}

void StoreFile::markChanged() {
    dirty_ = true;
    failed_ = false;
}

bool StoreFile::save(const Build& build) {
    if (!dirty_) {
        return true;
    }
    if (inMemory()) {
        dirty_ = false;
        return true;
    }
    if (!JsonFile::writeAtomic(file_, build())) {
        failed_ = true;
        return false;
    }
    dirty_ = false;
    failed_ = false;
    ++writes_;
    return true;
}

void StoreFile::endOfFrame(const Build& build) {
    if (!failed_) {
        save(build);
    }
}

}  // namespace eng
