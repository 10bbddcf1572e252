#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/store/StoreFile.h"

namespace eng {

// The game's preference store: named ints, floats and strings kept in one JSON
// file, {"version":1,"ints":{...},"floats":{...},"strings":{...}}.
//
// A key has exactly one type. Setting it with another type replaces it, and
// reading it as another type gives the default (getFloat on an int key does
// not convert), the way the usual engine key stores behave and the game
// expects. Setting the value a key already has is not a change: the file is
// rewritten only after a real change, once, at the next endOfFrame() or save().
// A damaged file is moved aside with a warning and the previous generation is
// used, or the defaults when there is none (see StoreFile). An empty path keeps
// everything in memory. The destructor saves.
class PrefsStore {
public:
    explicit PrefsStore(std::filesystem::path file, FileOps& ops = systemFileOps(),
                        Durability durability = Durability::Durable);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int getInt(const std::string& key, int def = 0) const;
    void setInt(const std::string& key, int value);
    float getFloat(const std::string& key, float def = 0.f) const;
    // NaN and infinities cannot be stored in JSON; they are refused with a warning.
    void setFloat(const std::string& key, float value);
    std::string getString(const std::string& key, const std::string& def = "") const;
    void setString(const std::string& key, const std::string& value);
    // A value given as text (command lines): an integer when the whole text is one, else text.
    void setFromText(const std::string& key, const std::string& text);
    // "KEY=VALUE" into its two parts; false when there is no '=' or no key.
    static bool splitAssignment(const std::string& assignment, std::string& key, std::string& value);

    // Every key as the file holds them ({"version":1,"ints":...}, without "generation"), and
    // back: replace() takes such content in place of everything (a change when it differs),
    // or says why it cannot, leaving the store as it was.
    nlohmann::json contents() const { return toJson(); }
    std::string replace(const nlohmann::json& content);

    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes now if anything changed; false when the write failed (logged and counted).
    bool save();
    // Called by the engine once per frame: writes if anything changed.
    void endOfFrame();
    bool dirty() const { return file_.dirty(); }
    int writesToDisk() const { return file_.writesToDisk(); }
    int saveErrors() const { return file_.saveErrors(); }
    const std::filesystem::path& file() const { return file_.file(); }

private:
    using Value = std::variant<int, float, std::string>;

    void set(const std::string& key, Value value);
    std::string load(const nlohmann::json& content);
    nlohmann::json toJson() const;

    StoreFile file_;
    std::map<std::string, Value> values_;
};

}  // namespace eng
