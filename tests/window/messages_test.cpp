// messages_test.cpp: the end of a run (close, quit, signals) and waiting
// while minimised.
#include <signal.h>

#include <atomic>
#include <thread>

#include "window_test_support.h"

namespace {

using Messages = OpenPlatform;

TEST_F(Messages, RunGoesOnWhileNothingHappens)
{
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(ProcessMessages(), 0);
        EXPECT_EQ(PresentFrame(), 0);
    }
}

// Every way a run is asked to end: the first ProcessMessages after it says
// -1, and so does every later one, though nothing new arrives.
struct EndOfRun {
    const char* name;
    void (*request)();
};

void PushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}
void PushClose() { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }
void SendTerm() { raise(SIGTERM); }
void SendInterrupt() { raise(SIGINT); }
void SendHangUp() { raise(SIGHUP); }  // the terminal that started the program closed

const EndOfRun EndsOfRun[] = {
    {"system quit", PushQuit},
    {"close button", PushClose},
    {"SIGTERM", SendTerm},
    {"SIGINT", SendInterrupt},
    {"SIGHUP", SendHangUp},
};

TEST_F(Messages, EveryEndOfRunGivesMinusOneFromThenOn)
{
    for (const EndOfRun& end : EndsOfRun) {
        SCOPED_TRACE(end.name);
        ASSERT_EQ(ProcessMessages(), 0);
        end.request();
        EXPECT_EQ(ProcessMessages(), -1);
        EXPECT_EQ(ProcessMessages(), -1);
        PushKey(SDL_SCANCODE_UP, true);  // later events do not reopen the run
        EXPECT_EQ(ProcessMessages(), -1);
        EXPECT_EQ(PresentFrame(), 0);  // the window is still there until EndPlatform
        EndPlatform();
        ASSERT_EQ(InitPlatform(), 0);  // a new run starts open
    }
}

TEST_F(Messages, MinimisedWindowWaitsForTheRestore)
{
    ASSERT_EQ(ProcessMessages(), 0);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    std::atomic<bool> restored{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        restored = true;
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    });
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_TRUE(restored) << "ProcessMessages came back while the window was still minimised";
    user.join();
    EXPECT_EQ(ProcessMessages(), 0);  // restored: no waiting any more
}

TEST_F(Messages, MinimisedWindowStillEndsOnQuit)
{
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        raise(SIGTERM);
    });
    EXPECT_EQ(ProcessMessages(), -1);
    user.join();
}

}  // namespace
