/*
 * Exercises a typed key-value store for ints, floats and strings kept in one JSON file. Setters
 * and deletes change memory and mark the store dirty; endOfFrame, save or the destructor then
 * writes the file, and the tests count those writes to prove that unchanged values cost none.
 * Loading is all or nothing: one bad entry sends the whole file aside and the store starts empty.
 * Opening a second store on the same path shows what really reached the disk.
 */
#include "engine/store/PrefsStore.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PrefsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "prefs.json";
};

TEST_F(PrefsStoreTest, ValuesSurviveANewStoreOnTheSameFile) {
    {
        PrefsStore prefs(file);
        prefs.setInt("level", 7);
        // Both ends of the int range, where a range check that is off by one would reject a legal
        // value.
        prefs.setInt("min", std::numeric_limits<int>::min());
        prefs.setInt("max", std::numeric_limits<int>::max());
        // 0.1f has no exact binary form. It is saved widened to a double, 0.10000000149011612,
        // which narrows back to the same float, so the test can compare with == after reloading.
        prefs.setFloat("volume", 0.1f);
        prefs.setFloat("tiny", -1e-30f);
        prefs.setString("name", "小狐狸");
        // An empty string is a stored value, not an absent key; hasKey tells the two apart after
        // the reload.
        prefs.setString("empty", "");
        prefs.save();
        EXPECT_EQ(prefs.writesToDisk(), 1);
    }
    EXPECT_EQ(json::parse(readText(file)), json::parse(R"({"version":1,"generation":1,
                              "ints":{"level":7,"min":-2147483648,"max":2147483647},
                              "floats":{"volume":0.10000000149011612,"tiny":-1.0000000031710769e-30},
                              "strings":{"name":"小狐狸","empty":""}})"));

    PrefsStore again(file);
    EXPECT_EQ(again.getInt("level"), 7);
    EXPECT_EQ(again.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(again.getInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(again.getFloat("volume"), 0.1f);
    EXPECT_EQ(again.getFloat("tiny"), -1e-30f);
    EXPECT_EQ(again.getString("name"), "小狐狸");
    EXPECT_TRUE(again.hasKey("empty"));
    // Loading must not count as a change, or each start would rewrite the file.
    EXPECT_FALSE(again.dirty());
    EXPECT_EQ(again.writesToDisk(), 0);
}

TEST_F(PrefsStoreTest, AbsentKeysAndOtherTypesGiveTheDefault) {
    PrefsStore prefs(file);
    prefs.setInt("coins", 5);
    EXPECT_EQ(prefs.getInt("missing"), 0);
    EXPECT_EQ(prefs.getInt("missing", -4), -4);
    EXPECT_EQ(prefs.getFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(prefs.getString("missing", "def"), "def");
    // An int key is not readable as a float or string: types are kept apart.
    EXPECT_EQ(prefs.getFloat("coins", 9.f), 9.f);
    EXPECT_EQ(prefs.getString("coins", "none"), "none");
}

TEST_F(PrefsStoreTest, TextFromACommandLineKeepsIntegersAsIntegers) {
    PrefsStore prefs(file);
    const struct {
        const char* assignment;
        bool ok;
        const char* key;
        const char* text;
    } cases[] = {{"Level=15", true, "Level", "15"},
                 {"SceneSelection=M2", true, "SceneSelection", "M2"},
                 {"Name=a=b", true, "Name", "a=b"},
                 {"Gap=", true, "Gap", ""},
                 {"=3", false, "", ""},
                 {"Level", false, "", ""}};
    for (const auto& c : cases) {
        std::string key, text;
        // The split falls at the first '=', so "Name=a=b" gives the key Name and the text a=b. An
        // empty text is accepted, while an empty key or a missing '=' is refused.
        EXPECT_EQ(PrefsStore::splitAssignment(c.assignment, key, text), c.ok) << c.assignment;
        if (!c.ok) continue;
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(text, c.text);
        prefs.setFromText(key, text);
    }
    // The type follows from the text: 15 is an integer as a whole and is stored as an int, while
    // M2 is stored as a string.
    EXPECT_EQ(prefs.getInt("Level"), 15);
    EXPECT_EQ(prefs.getString("SceneSelection"), "M2");
    EXPECT_EQ(prefs.getString("Name"), "a=b");
    prefs.setFromText("Mixed", "12abc");
    EXPECT_EQ(prefs.getString("Mixed"), "12abc");  // not the leading number
}

TEST_F(PrefsStoreTest, SettingAnotherTypeReplacesTheKey) {
    {
        // Nothing here calls save or endOfFrame; the destructor at the end of this block writes
        // the file that is parsed below.
        PrefsStore prefs(file);
        prefs.setInt("k", 3);
        prefs.setString("k", "three");
        // A key lives under one type at a time, so the int 3 is gone and the default comes back.
        EXPECT_EQ(prefs.getInt("k", -1), -1);
        EXPECT_EQ(prefs.getString("k"), "three");
    }
    const json saved = json::parse(readText(file));
    EXPECT_EQ(saved["ints"], json::object());
    EXPECT_EQ(saved["strings"], json({{"k", "three"}}));
}

TEST_F(PrefsStoreTest, WritesOnlyAfterARealChangeAndOncePerFrame) {
    PrefsStore prefs(file);
    prefs.setInt("hp", 10);
    prefs.setFloat("speed", 1.5f);
    EXPECT_FALSE(fs::exists(file));  // coalesced until the frame ends
    prefs.endOfFrame();
    EXPECT_EQ(prefs.writesToDisk(), 1);

    // Setting the value a key already holds is no change, so a hundred frames of it leave the
    // count at 1.
    for (int frame = 0; frame < 100; ++frame) {
        prefs.setInt("hp", 10);
        prefs.setFloat("speed", 1.5f);
        prefs.endOfFrame();
    }
    prefs.deleteKey("never-set");
    prefs.endOfFrame();
    EXPECT_EQ(prefs.writesToDisk(), 1);
    EXPECT_FALSE(prefs.dirty());

    prefs.setInt("hp", 9);
    prefs.setInt("hp", 8);
    EXPECT_TRUE(prefs.dirty());
    prefs.endOfFrame();
    EXPECT_EQ(prefs.writesToDisk(), 2);

    // Removing hp makes write 3 and clearing the remaining speed makes write 4. The second
    // deleteAll finds nothing to remove, so even the explicit save leaves the count at 4.
    prefs.deleteKey("hp");
    prefs.endOfFrame();
    prefs.deleteAll();
    prefs.endOfFrame();
    prefs.deleteAll();  // already empty
    prefs.save();
    EXPECT_EQ(prefs.writesToDisk(), 4);
    EXPECT_FALSE(PrefsStore(file).hasKey("speed"));
}

TEST_F(PrefsStoreTest, DamagedFilesAreMovedAsideAndReplacedByAFreshOne) {
    // Besides broken syntax, the list has well-formed JSON that breaks the store's own rules: an
    // unsupported version, 10000000000 for an int, 1e300 for a float, and a key present under two
    // types.
    const std::vector<std::string> contents = {
        std::string("\x00\x01\xfe garbage", 11),
        R"({"version":1,"ints":)",
        R"({"ints": 5})",
        R"({"version":1,"ints": 5})",
        R"([1, 2, 3])",
        R"({"version":2,"ints":{}})",
        R"({"version":1,"ints":{"a":"x"}})",
        R"({"version":1,"ints":{"a":1.5}})",
        R"({"version":1,"ints":{"a":10000000000}})",
        R"({"version":1,"floats":{"a":1e300}})",
        R"({"version":1,"floats":{"a":null}})",
        R"({"version":1,"strings":{"a":7}})",
        R"({"version":1,"ints":{"a":1},"strings":{"a":"dup"}})",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        TempDir scratch;
        const fs::path path = scratch / "prefs.json";
        writeText(path, content);
        // Set up before the store, since the warning is logged while the constructor loads the
        // file.
        LogCapture log;

        PrefsStore prefs(path);

        // The last case holds a usable int 1 for "a", yet 42 is expected: nothing is salvaged from
        // a refused file.
        EXPECT_EQ(prefs.getInt("a", 42), 42);
        EXPECT_FALSE(prefs.hasKey("a"));
        EXPECT_EQ(readText(scratch / "prefs.json.corrupt"), content);
        EXPECT_TRUE(log.contains(LogLevel::Warning, path.string()));

        prefs.endOfFrame();  // the fresh file goes out without waiting for a change
        EXPECT_EQ(prefs.writesToDisk(), 1);
        EXPECT_EQ(json::parse(readText(path))["version"], 1);
        // A second capture, so that the warning from the first load cannot hide whether the fresh
        // file loads silently.
        LogCapture reload;
        PrefsStore again(path);
        EXPECT_TRUE(reload.lines().empty());
    }
}

TEST_F(PrefsStoreTest, EmptyPathKeepsValuesInMemoryOnly) {
    PrefsStore prefs{fs::path()};
    prefs.setString("k", "v");
    prefs.save();
    EXPECT_EQ(prefs.getString("k"), "v");
    // With no file to write to, save still clears the dirty mark while the write count stays at
    // zero.
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(prefs.writesToDisk(), 0);
}

TEST_F(PrefsStoreTest, NonFiniteFloatsAreRefused) {
    PrefsStore prefs(file);
    prefs.setFloat("f", 1.f);
    // Saved first so that the store is not dirty; a refused value must leave it that way.
    prefs.save();
    LogCapture log;
    // JSON has no form for NaN or infinity. NaN also compares unequal to itself, so a stored one
    // would look like a change each time it was set.
    prefs.setFloat("f", std::nanf(""));
    prefs.setFloat("f", std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.getFloat("f"), 1.f);
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(log.count("non-finite"), 2);
}

TEST_F(PrefsStoreTest, FailedSaveIsNotRetriedEveryFrame) {
    // A regular file in the place of the parent folder makes the save fail without relying on
    // permissions.
    writeText(dir / "blocker", "a file where a folder should be");
    LogCapture log;  // outlives the store, whose destructor tries once more
    PrefsStore prefs(dir / "blocker" / "prefs.json");
    prefs.setInt("a", 1);
    for (int frame = 0; frame < 5; ++frame) {
        prefs.endOfFrame();
    }
    // Five frames give one attempt and one message, but the store stays dirty so that the value is
    // not forgotten.
    EXPECT_EQ(log.count("cannot save"), 1);
    EXPECT_TRUE(prefs.dirty());

    prefs.setInt("a", 2);  // a new change tries again
    prefs.endOfFrame();
    EXPECT_EQ(log.count("cannot save"), 2);
    EXPECT_EQ(prefs.writesToDisk(), 0);
}

}  // namespace
}  // namespace eng
