// instance_lock_test.cpp: the single-copy lock through its own interface,
// on any system. The lock belongs to the open lock file, not the process, so
// a second Lock in this same process is refused exactly as another copy is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "window/instance_lock.h"

namespace {

std::string LockFile()
{
    std::string problems;
    std::vector<std::string> paths = window::LockFilePaths(problems);
    return paths.empty() ? "" : paths[0];
}

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(InstanceLock, SecondLockRefusedWithTheHolderUntilTheFirstIsReleased)
{
    window::InstanceLock first;
    window::InstanceLock second;
    ASSERT_TRUE(first.Acquire("LockTest"));
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(first.Acquire("LockTest"));  // taking it again is a no-op

    CaptureStderr();
    EXPECT_FALSE(second.Acquire("LockTest"));
    std::string log = GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("platform: LockTest: another copy of this program is already running for this user (pid "));
    EXPECT_THAT(log, HasSubstr(" holds " + LockFile() + ")"));
    EXPECT_FALSE(second.Held());

    first.Release();
    EXPECT_FALSE(first.Held());
    first.Release();  // harmless when not held
    EXPECT_TRUE(second.Acquire("LockTest"));
    second.Release();
}

TEST(InstanceLock, LockFileIsNamedAfterTheProgram)
{
    std::string path = LockFile();
    std::string name = "instance_lock_tests.lock";
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    char separator = path[path.size() - name.size() - 1];
    EXPECT_TRUE(separator == '/' || separator == '\\') << path;
}

}  // namespace
