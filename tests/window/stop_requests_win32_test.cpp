// stop_requests_win32_test.cpp: every way Windows asks a program to end
// reaches the frame loop as the end of the run: the first ProcessMessages
// after it says -1 and the platform closes in order.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <thread>

#include "Platform.h"
#include "headless_gl.h"

namespace {

// The window this process opened. Not any window of that title: the tests
// running beside this one open theirs in the same session, and a close sent
// there would end another test's run.
HWND DemoWindow()
{
    struct Search {
        DWORD process;
        HWND found;
    } search{GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[32] = {};
            GetWindowTextW(window, title, 32);
            if (owner != s->process || wcscmp(title, L"Character Demo") != 0) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Wine (which runs these tests here) delivers no console control events:
// GenerateConsoleCtrlEvent reaches no handler, console or not. Those rows
// wait for a real Windows machine.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

struct StopRequest {
    const char* name;
    bool console;  // a console control event
    void (*send)();
};

const StopRequest StopRequests[] = {
    {"Ctrl+C", true, [] { GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }},
    {"Ctrl+Break", true, [] { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0); }},
    // taskkill without /F, or another program closing ours
    {"WM_CLOSE", false, [] { PostMessageW(DemoWindow(), WM_CLOSE, 0, 0); }},
    // the user logs off or shuts down
    {"WM_QUERYENDSESSION", false, [] { SendMessageW(DemoWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); }},
};

// The console's requests arrive on a thread of their own, a moment later.
int ProcessMessagesUntilTheRunEnds()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ProcessMessages() == -1) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

TEST(StopRequests, EachEndsTheRunInOrder)
{
    for (const StopRequest& request : StopRequests) {
        SCOPED_TRACE(request.name);
        if (request.console && UnderWine()) continue;
        ASSERT_EQ(InitPlatform(), 0);
        ASSERT_NE(DemoWindow(), nullptr);
        ASSERT_EQ(ProcessMessages(), 0);
        request.send();
        EXPECT_EQ(ProcessMessagesUntilTheRunEnds(), -1);
        EXPECT_EQ(ProcessMessages(), -1);  // and stays ended
        EXPECT_EQ(EndPlatform(), 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A console of this process's own: a console control event goes to every
    // process on the console, and the test runner must not be one of them.
    if (!UnderWine()) {
        FreeConsole();
        AllocConsole();
    }
    std::string runtime = support::UseHeadlessDisplay("stop-request-tests");
    support::SetVariable("PLATFORM_NO_PACING", "1");
    testing::InitGoogleTest(&argc, argv);
    if (UnderWine()) std::printf("under Wine: the console control events are not tried\n");
    return RUN_ALL_TESTS();
}
