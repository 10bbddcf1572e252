/*
 * Checks that a data folder can be held by one lock at a time and is free again once the holder is
 * destroyed.
 */
#include "engine/store/DataLock.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/engine/store/TempDir.h"

namespace eng {
namespace {

TEST(DataLockTest, ASecondCopyOnTheSameFolderIsRefusedUntilTheFirstLetsGo) {
    TempDir dir;
    std::string error;
    std::unique_ptr<DataLock> first = DataLock::acquire(dir.path(), error);
    ASSERT_TRUE(first && first->held()) << error;

    EXPECT_EQ(DataLock::acquire(dir.path(), error), nullptr);
    // The holder is this very process, so the lock must also refuse a second request from within
    // the same process.
    EXPECT_NE(error.find("in use by another copy of the game (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << error;

    TempDir other;
    EXPECT_NE(DataLock::acquire(other.path(), error), nullptr) << "another folder is not locked";

    // Destroying the object is what releases the folder.
    first.reset();
    std::unique_ptr<DataLock> again = DataLock::acquire(dir.path(), error);
    EXPECT_TRUE(again && again->held()) << error;
}

}  // namespace
}  // namespace eng
