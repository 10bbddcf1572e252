/*
 * Checks that a second game does not start on a data folder already in use. The test takes the
 * lock itself, then boots a DesktopApp on the same folder and expects a refusal that names the
 * reason and leaves no prefs.json behind.
 */
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/desktop/DesktopApp.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataLock.h"

namespace {

namespace fs = std::filesystem;

TEST(DesktopDataLockTest, ASecondCopyOnTheSameDataFolderDoesNotBoot) {
    char pattern[] = "/tmp/prowl-desktop-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path data = pattern;
    std::string error;
    std::unique_ptr<eng::DataLock> first = eng::DataLock::acquire(data, error);
    ASSERT_TRUE(first && first->held()) << error;

    desk::DesktopOptions o;
    o.dataDir = data.string();
    {
        // The app lives in its own block, so it is gone before the lock is released and the folder
        // removed.
        desk::DesktopApp app(o);
        EXPECT_FALSE(app.boot(error));
    }
    EXPECT_NE(error.find("is in use by another copy of the game"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(data / "prefs.json"));

    eng::DataDir::set({});
    first.reset();
    fs::remove_all(data);
}

}  // namespace
