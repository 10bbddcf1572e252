/*
 * Checks the reading, atomic replacing and setting aside of JSON files against real files in
 * temporary folders. Reads report a status with a reason and leave a bad file where it is; moving
 * it aside is a separate call. Writes are judged by what remains in the folder afterwards: the new
 * content, the previous generation if one was asked for, and no temporary.
 */
#include "engine/store/JsonFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The real file system is used here because links, pipes and folders must truly exist for the
// checks on them to mean anything.
FileOps& disk() { return systemFileOps(); }

// Directory iteration has no defined order, so the names are sorted to be comparable with a
// literal list. Links and subfolders are listed too, which lets a stray temporary of whatever kind
// show up.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(JsonFileTest, WritesReplaceTheFileKeepThePreviousGenerationAndLeaveNoTemporary) {
    TempDir dir;
    const fs::path file = dir / "data.json";
    const fs::path prev = dir / "data.json.prev";
    const json first = {{"name", "狐狸"}, {"n", -3}, {"list", {1, 2.5, "x"}}};
    std::string error;

    ASSERT_TRUE(JsonFile::writeAtomic(disk(), file, first, &prev, error)) << error;  // no current file yet
    // This second write is what turns the first content into data.json.prev.
    ASSERT_TRUE(JsonFile::writeAtomic(disk(), file, {{"second", true}}, &prev, error)) << error;

    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"data.json", "data.json.prev"}));
    EXPECT_EQ(JsonFile::read(disk(), file).content, json({{"second", true}}));
    EXPECT_EQ(JsonFile::read(disk(), prev).content, first);
    EXPECT_EQ(JsonFile::read(disk(), dir / "absent.json").status, JsonFile::Status::Absent);
}

TEST(JsonFileTest, UnusableFilesAreDamagedWithTheReasonAndLeftInPlace) {
    // The brackets balance, so the text is valid JSON and depth alone can be the reason for
    // refusing it.
    const std::string deep = std::string(JsonFile::kMaxDepth + 1, '[') + std::string(JsonFile::kMaxDepth + 1, ']');
    // Trailing spaces are legal JSON, so this differs from a good file only by its size, kMaxBytes
    // + 2.
    const std::string huge = "{}" + std::string(JsonFile::kMaxBytes, ' ');
    const struct {
        const char* name;
        // A std::string with an explicit length, because some cases hold NUL bytes that would end
        // a C string early: seven characters of JSON and two NULs make the 9 given below.
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"garbage bytes", std::string("\x89\xff\x00garbage", 10), "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"truncated", R"({"version":1,"ints":{"a":)", "not valid JSON"},
        {"trailing junk", R"({"a":1} x)", "not valid JSON"},
        {"NUL after the object", std::string("{\"a\":1}\0\0", 9), "not valid JSON"},
        {"number beyond a double", R"({"version":1,"ints":{"Level":1e999}})", "not usable JSON"},
        {"nested too deep", deep, "nested deeper than"},
        {"over the size limit", huge, "larger than the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeText(dir / "prefs.json", c.bytes);
        JsonFile::Read read = JsonFile::read(disk(), dir / "prefs.json");
        EXPECT_EQ(read.status, JsonFile::Status::Damaged);
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        EXPECT_EQ(readText(dir / "prefs.json"), c.bytes);
    }
    // Nesting up to the limit is fine.
    std::string problem;
    EXPECT_TRUE(JsonFile::parse(std::string(JsonFile::kMaxDepth, '[') + std::string(JsonFile::kMaxDepth, ']'), problem))
        << problem;
}

TEST(JsonFileTest, LinksPipesAndFoldersAreNotFilesAndAreNeverFollowed) {
    TempDir dir;
    // The target is valid JSON, so a read that followed the link would succeed and fail the
    // Damaged check.
    writeText(dir / "victim", R"({"secret":1})");
    fs::create_symlink(dir / "victim", dir / "link.json");
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);  // opening it must not block
    fs::create_directory(dir / "folder.json");

    for (const char* name : {"link.json", "pipe.json", "folder.json"}) {
        SCOPED_TRACE(name);
        JsonFile::Read read = JsonFile::read(disk(), dir / name);
        EXPECT_EQ(read.status, JsonFile::Status::Damaged);
        EXPECT_FALSE(read.problem.empty());
    }

    // A save replaces the link itself and never writes through it, and neither does one
    // through a link planted where an older build put its temporary.
    fs::create_symlink(dir / "victim", dir / "link.json.tmp");
    std::string error;
    ASSERT_TRUE(JsonFile::writeAtomic(disk(), dir / "link.json", {{"mine", 2}}, nullptr, error)) << error;
    JsonFile::removeTemporaries(disk(), dir / "link.json");
    EXPECT_EQ(readText(dir / "victim"), R"({"secret":1})");
    EXPECT_FALSE(fs::is_symlink(dir / "link.json"));
    // symlink_status looks at the link itself; a plain exists would follow it and answer for the
    // victim instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.json.tmp")));
    EXPECT_EQ(JsonFile::read(disk(), dir / "link.json").content, json({{"mine", 2}}));
}

TEST(JsonFileTest, ContentOverTheSizeLimitIsNotWritten) {
    TempDir dir;
    writeText(dir / "p.json", R"({"old":true})");
    std::string error;
    // The string alone fills kMaxBytes, so the key, quotes and braces around it push the text over
    // the limit.
    EXPECT_FALSE(JsonFile::writeAtomic(disk(), dir / "p.json", {{"big", std::string(JsonFile::kMaxBytes, 'x')}},
                                       nullptr, error));
    EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
    // A refused save must not leave a temporary behind either.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"p.json"});
    EXPECT_EQ(readText(dir / "p.json"), R"({"old":true})");
}

TEST(JsonFileTest, EarlierCorruptCopiesAreKept) {
    TempDir dir;
    const fs::path file = dir / "funds.json";
    LogCapture log;
    // The same path is damaged three times, and each copy takes the next free name: .corrupt, then
    // .corrupt.1, then .corrupt.2.
    for (const char* bytes : {"first", "second", "third"}) {
        writeText(file, bytes);
        JsonFile::moveAside(disk(), file, "damaged");
    }
    EXPECT_EQ(readText(dir / "funds.json.corrupt"), "first");
    EXPECT_EQ(readText(dir / "funds.json.corrupt.1"), "second");
    EXPECT_EQ(readText(dir / "funds.json.corrupt.2"), "third");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "moved aside to " + (dir / "funds.json.corrupt.2").string()));
}

TEST(JsonFileTest, InvalidUtf8IsReplacedRatherThanLosingTheSave) {
    TempDir dir;
    LogCapture log;
    std::string error;
    // By default nlohmann::json throws when it dumps invalid UTF-8, which would cost the valid
    // keys as well.
    ASSERT_TRUE(
        JsonFile::writeAtomic(disk(), dir / "p.json", {{"good", "好"}, {"bad", std::string("a\xff")}}, nullptr, error));
    JsonFile::Read back = JsonFile::read(disk(), dir / "p.json");
    ASSERT_EQ(back.status, JsonFile::Status::Ok);
    EXPECT_EQ(back.content["good"], "好");
    // The single byte 0xFF comes back as the three bytes of U+FFFD, and the "a" before it is
    // untouched.
    EXPECT_EQ(back.content["bad"], "a\xEF\xBF\xBD");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "invalid UTF-8"));
}

}  // namespace
}  // namespace eng
