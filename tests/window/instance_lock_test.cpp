// instance_lock_test.cpp: the single-copy lock through its own interface,
// on any system. The lock belongs to the open lock file, not the process, so
// a second Lock in this same process is refused exactly as another copy is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "headless_gl.h"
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

int main(int argc, char** argv)
{
    // The lock file in a folder of this process's own: the other build's run
    // of this program, or a colleague's, never holds the same file.
    const std::string folder = support::UsePrivateRuntimeFolder("instance-lock-tests");
    if (folder.empty()) {
        std::fprintf(stderr, "no private folder for the lock could be made\n");
        return 1;
    }
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    return result;
}
