/*
 * Keeps typed preferences, each an int, a float or a string under one key, in a map in memory and
 * mirrors them to a JSON file with one section per type. Changes go through set() or the delete
 * methods, which mark the StoreFile as changed only when the map really differs. save() and
 * endOfFrame() then hand it toJson() to write from. load() is the way back, used both at
 * construction and by replace(), and swaps in the new map only after the whole content has passed.
 */
#include "engine/store/PrefsStore.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "engine/log/Log.h"

namespace eng {

using nlohmann::json;

namespace {

// Takes whole numbers in the range of int: 2147483647 passes, 2147483648 does not, and neither
// does 3.0, which the parser stores as a float. Unsigned is tested first because
// is_number_integer() is true for those values too, and a huge one read as int64 would turn
// negative.
std::optional<int> asInt(const json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(u);
        }
    } else if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<float> asFloat(const json& v) {
    if (!v.is_number()) {
        return std::nullopt;
    }
    // The range is checked as a double, since converting a value beyond the range of float is
    // undefined. Whole numbers are accepted as well, so 2 in "floats" loads as 2.0f.
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(d);
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file, FileOps& ops, Durability durability)
    : file_(std::move(file), ops, durability) {
    // The result can be ignored: when nothing could be loaded, values_ is still empty, which is
    // the state of a fresh store.
    file_.load([this](const json& content) { return load(content); });
}

PrefsStore::~PrefsStore() {
    try {
        save();
    } catch (...) {
        // A destructor must not throw; the error was logged by the writer where possible.
    }
}

std::string PrefsStore::load(const json& content) {
    if (!content.is_object()) {
        return "preferences are not a JSON object";
    }
    auto version = content.find("version");
    // asInt gives nullopt for a version of the wrong type, and nullopt compares unequal to 1, so
    // this one test also refuses "1" and 1.5.
    if (version == content.end() || asInt(*version) != 1) {
        return "missing or unsupported preferences version";
    }

    std::map<std::string, Value> loaded;
    // Each section is optional, but when present it must be an object of values
    // of its type; anything else means the file is not ours or was damaged.
    auto section = [&](const char* name, auto convert) -> std::string {
        auto it = content.find(name);
        if (it == content.end()) {
            return {};
        }
        if (!it->is_object()) {
            return std::string("\"") + name + "\" is not an object";
        }
        for (const auto& [key, raw] : it->items()) {
            auto value = convert(raw);
            if (!value) {
                return std::string("bad value for \"") + key + "\" in \"" + name + "\"";
            }
            // All sections fill the same map, so emplace fails when an earlier section already had
            // the key. Accepting it would leave the type of the key to the order of the sections.
            if (!loaded.emplace(key, Value(*value)).second) {
                return "key \"" + key + "\" appears in more than one section";
            }
        }
        return {};
    };
    auto asString = [](const json& v) -> std::optional<std::string> {
        if (!v.is_string()) {
            return std::nullopt;
        }
        return v.get<std::string>();
    };

    std::string problem = section("ints", asInt);
    if (problem.empty()) {
        problem = section("floats", asFloat);
    }
    if (problem.empty()) {
        problem = section("strings", asString);
    }
    if (!problem.empty()) {
        return problem;
    }
    // The only change to the store, made after the last check, so a refused content leaves the old
    // values untouched.
    values_ = std::move(loaded);
    return {};
}

std::string PrefsStore::replace(const json& content) {
    // load() overwrites values_, so the comparison needs a copy taken beforehand. Replacing the
    // content by an equal one causes no write.
    const auto before = values_;
    std::string problem = load(content);
    if (problem.empty() && values_ != before) file_.markChanged();
    return problem;
}

json PrefsStore::toJson() const {
    json ints = json::object();
    json floats = json::object();
    json strings = json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            // The float is widened to a double, which is exact: 0.1f is written as about
            // 0.10000000149 and narrows to the same float when loaded.
            floats[key] = *f;
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    return json{{"version", 1}, {"ints", ints}, {"floats", floats}, {"strings", strings}};
}

void PrefsStore::set(const std::string& key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Values of different types are never equal, so replacing int 1 by float 1.0 counts as a
        // change and moves the key to the other section.
        if (it->second == value) {
            return;
        }
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    file_.markChanged();
}

// A key that holds another type gives the default, with no conversion: after setFloat("x", 2.0f),
// getInt("x", 7) returns 7. The other getters work the same way.
int PrefsStore::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PrefsStore::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PrefsStore::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void PrefsStore::setInt(const std::string& key, int value) { set(key, Value(value)); }

void PrefsStore::setFloat(const std::string& key, float value) {
    // JSON has no infinity or NaN: the value would be written as null, and load() would then
    // refuse the whole file because of it.
    if (!std::isfinite(value)) {
        Log::warning("prefs: refusing non-finite value for \"" + key + "\"");
        return;
    }
    set(key, Value(value));
}

void PrefsStore::setString(const std::string& key, const std::string& value) { set(key, Value(value)); }

// Stores an int when the whole text is one, otherwise the text itself. "42" becomes an int;
// "42abc" and "3.5" stop the number early and stay strings, so a float is never made here. Text
// without a number, or with one too large for int, makes stoi throw and ends up as a string too.
void PrefsStore::setFromText(const std::string& key, const std::string& text) {
    size_t used = 0;
    try {
        int value = std::stoi(text, &used);
        if (used == text.size()) {
            setInt(key, value);
            return;
        }
    } catch (const std::exception&) {}
    setString(key, text);
}

// Splits at the first '=', so "a=b=c" gives "a" and "b=c", and "a=" gives an empty value. Without
// a '=' or with nothing before it the result is false, and key and value are left as they were.
bool PrefsStore::splitAssignment(const std::string& assignment, std::string& key, std::string& value) {
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = assignment.substr(0, eq);
    value = assignment.substr(eq + 1);
    return true;
}

bool PrefsStore::hasKey(const std::string& key) const { return values_.count(key) > 0; }

void PrefsStore::deleteKey(const std::string& key) {
    // Removing a key that is not there changes nothing, so it must not cause a write.
    if (values_.erase(key) > 0) {
        file_.markChanged();
    }
}

void PrefsStore::deleteAll() {
    if (!values_.empty()) {
        values_.clear();
        file_.markChanged();
    }
}

bool PrefsStore::save() {
    return file_.save([this] { return toJson(); });
}

void PrefsStore::endOfFrame() {
    file_.endOfFrame([this] { return toJson(); });
}

}  // namespace eng
