/*
 * Checks where the data folder is looked for and how temporary folders are made and removed. The
 * lookup test sets all sources at once and takes them away one by one, so each get must fall
 * through to the next. The fixture puts the environment back, since it is shared by the whole
 * process.
 */
#include "engine/store/DataDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Saves and restores the variables DataDir looks at, and drops the override.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // An unset variable is kept apart from an empty one, so that it can be unset again and
            // not left as an empty string.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        DataDir::set({});
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }

    // The entries of saved_ follow this order, and TearDown pairs the two by index.
    static constexpr std::array<const char*, 3> kNames = {"PROWL_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
    TempDir dir;
};

TEST_F(DataDirTest, OverrideThenEnvironmentThenXdgThenHome) {
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    ::setenv("PROWL_DATA_DIR", (dir / "env").c_str(), 1);
    DataDir::set(dir / "flag");

    EXPECT_EQ(DataDir::get(), dir / "flag");
    DataDir::set({});
    EXPECT_EQ(DataDir::get(), dir / "env");
    ::setenv("PROWL_DATA_DIR", "", 1);
    // An empty variable counts as unset. The shared XDG folder gets a subfolder of its own, while
    // the override and the first variable are used as they are.
    EXPECT_EQ(DataDir::get(), dir / "xdg" / "prowl");
    ::setenv("XDG_DATA_HOME", "relative/xdg", 1);  // not absolute: ignored
    EXPECT_EQ(DataDir::get(), dir / "home" / ".local" / "share" / "prowl");

    // No line here created these folders, so get must have made each one it returned.
    for (const fs::path& made : {dir / "flag", dir / "env", dir / "xdg" / "prowl", dir / "home/.local/share/prowl"}) {
        EXPECT_TRUE(fs::is_directory(made)) << made;
    }
    EXPECT_FALSE(fs::exists("relative"));
}

TEST(DataDirTemporaryTest, EachFolderIsNewAndPrivateAndRemovalNeverFollowsALink) {
    TempDir outside;
    writeText(outside / "keep.txt", "not the game's");
    std::string error;
    const fs::path a = DataDir::makeTemporary("prowl-test-", error);
    const fs::path b = DataDir::makeTemporary("prowl-test-", error);
    ASSERT_FALSE(a.empty()) << error;
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_NE(a, b);
    // rfind from position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(a.filename().string().rfind("prowl-test-", 0), 0u);
    struct ::stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // The mask keeps just the permission bits, and 0700 gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Links inside, to a folder and to a file outside, go; what they point to stays.
    fs::create_directories(a / "sub" / "deeper");
    writeText(a / "sub" / "deeper" / "prefs.json", "{}");
    fs::create_directory_symlink(outside.path(), a / "sub" / "to-folder");
    fs::create_symlink(outside / "keep.txt", a / "to-file");
    ASSERT_TRUE(DataDir::removeTree(a, error)) << error;
    // symlink_status does not follow links, so even a dangling link left in this place would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(a)));
    EXPECT_EQ(readText(outside / "keep.txt"), "not the game's");

    // A link given as the folder itself is refused.
    fs::create_directory_symlink(outside.path(), outside / "link");
    EXPECT_FALSE(DataDir::removeTree(outside / "link", error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(DataDir::removeTree(b, error)) << error;
    EXPECT_TRUE(DataDir::removeTree(b, error)) << "an absent folder is already removed";
}

}  // namespace
}  // namespace eng
