#include "engine/store/DataDir.h"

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
    EXPECT_EQ(DataDir::get(), dir / "xdg" / "prowl");
    ::setenv("XDG_DATA_HOME", "relative/xdg", 1);  // not absolute: ignored
    EXPECT_EQ(DataDir::get(), dir / "home" / ".local" / "share" / "prowl");

    for (const fs::path& made : {dir / "flag", dir / "env", dir / "xdg" / "prowl", dir / "home/.local/share/prowl"}) {
        EXPECT_TRUE(fs::is_directory(made)) << made;
    }
    EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
}  // namespace eng
