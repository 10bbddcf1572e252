#include "engine/store/JsonFile.h"

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(JsonFileTest, AbsentFileIsNotAnError) {
    TempDir dir;
    LogCapture log;
    std::string warning = "stale";
    EXPECT_EQ(JsonFile::read(dir / "none.json", warning), std::nullopt);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(log.lines().empty());
}

TEST(JsonFileTest, WriteThenReadRoundTripsAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path file = dir / "sub" / "data.json";  // folder created on demand
    const json content = {{"name", "狐狸"}, {"n", -3}, {"list", {1, 2.5, "x"}}};

    ASSERT_TRUE(JsonFile::writeAtomic(file, content));
    ASSERT_TRUE(JsonFile::writeAtomic(file, {{"second", true}}));
    EXPECT_FALSE(fs::exists(dir / "sub" / "data.json.tmp"));

    std::string warning;
    EXPECT_EQ(JsonFile::read(file, warning), json({{"second", true}}));
    EXPECT_EQ(warning, "");
}

TEST(JsonFileTest, StaleTemporaryFromACrashIsReplaced) {
    TempDir dir;
    writeText(dir / "data.json.tmp", "half-written garbage that is longer than the real content");
    ASSERT_TRUE(JsonFile::writeAtomic(dir / "data.json", {{"ok", 1}}));
    EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));
    std::string warning;
    EXPECT_EQ(JsonFile::read(dir / "data.json", warning), json({{"ok", 1}}));
}

TEST(JsonFileTest, DamagedFilesAreMovedAsideWithAWarning) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage bytes", std::string("\x89\xff\x00garbage", 10)},
        {"empty", ""},
        {"truncated", R"({"version":1,"ints":{"a":)"},
        {"trailing junk", R"({"a":1} x)"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path file = dir / "prefs.json";
        writeText(file, bytes);
        LogCapture log;
        std::string warning;

        EXPECT_EQ(JsonFile::read(file, warning), std::nullopt);

        EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
        EXPECT_NE(warning.find("not valid JSON"), std::string::npos) << warning;
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::Warning, warning}}));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(readText(dir / "prefs.json.corrupt"), bytes);
    }
}

TEST(JsonFileTest, EarlierCorruptCopiesAreKept) {
    TempDir dir;
    const fs::path file = dir / "funds.json";
    LogCapture log;
    for (const char* bytes : {"first", "second", "third"}) {
        writeText(file, bytes);
        std::string warning;
        EXPECT_EQ(JsonFile::read(file, warning), std::nullopt);
    }
    EXPECT_EQ(readText(dir / "funds.json.corrupt"), "first");
    EXPECT_EQ(readText(dir / "funds.json.corrupt.1"), "second");
    EXPECT_EQ(readText(dir / "funds.json.corrupt.2"), "third");
    EXPECT_TRUE(log.contains("moved aside to " + (dir / "funds.json.corrupt.2").string()));
}

TEST(JsonFileTest, FailedWriteLogsAnErrorAndKeepsTheOldFile) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    writeText(file, R"({"old":true})");
    fs::create_directory(dir / "prefs.json.tmp");  // the temporary cannot be created
    LogCapture log;

    EXPECT_FALSE(JsonFile::writeAtomic(file, {{"new", true}}));

    EXPECT_EQ(readText(file), R"({"old":true})");
    EXPECT_TRUE(fs::is_directory(dir / "prefs.json.tmp"));
    EXPECT_TRUE(log.contains(LogLevel::Error, file.string()));
}

TEST(JsonFileTest, InvalidUtf8IsReplacedRatherThanLosingTheSave) {
    TempDir dir;
    LogCapture log;
    ASSERT_TRUE(JsonFile::writeAtomic(dir / "p.json", {{"good", "好"}, {"bad", std::string("a\xff")}}));
    std::string warning;
    auto back = JsonFile::read(dir / "p.json", warning);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["good"], "好");
    EXPECT_EQ((*back)["bad"], "a\xEF\xBF\xBD");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "invalid UTF-8"));
}

}  // namespace
}  // namespace eng
