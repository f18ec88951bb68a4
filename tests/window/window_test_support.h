// window_test_support.h: a real window on SDL's offscreen driver, and this
// test program started again as a separate process.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform.h"

// An initialised platform for the length of a test.
class OpenPlatform : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitPlatform(), 0); }
    void TearDown() override { EndPlatform(); }
};

// Queue a key event the way SDL reports a physical key.
void PushKey(SDL_Scancode key, bool down);
// Queue a window event for the platform's window.
void PushWindowEvent(Uint8 windowEvent);

// Environment variable that puts this program in a child role instead of
// running tests; see window_test_main.cpp.
constexpr const char* ChildRoleVariable = "WINDOW_TEST_CHILD";

struct ChildProcess {
    int pid = -1;
    int output = -1;  // read end of the child's stdout and stderr
};

// Start this program again in `role`, with extra environment settings
// (a null value removes the variable). The child shares this process's
// folder for the single-copy lock, so it competes for the same lock.
ChildProcess StartChild(const char* role, const std::vector<std::pair<std::string, const char*>>& environment = {});
// Read the child's output until `marker` appears or it closes; the text read.
std::string ReadChildUntil(const ChildProcess& child, const char* marker);
// This program's single-copy lock file (in the test's own folder).
std::string LockFile();
// Whether another start could take the single-copy lock now.
bool LockIsFree();
// Wait for the child to end; its exit code, or 128 + signal.
int WaitChild(ChildProcess& child);
