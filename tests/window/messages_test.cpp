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

// The platform's own handlers, as sigaction shows them.
bool Handled(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Once a stop was asked for, the program is on its way out: a second request
// while it ends (Ctrl+C pressed again) must not cut the end short. A run
// that ends otherwise gives the signals back as they were.
TEST(StopRequests, ASecondRequestDuringTheEndIsNotFatalAndAnOrdinaryEndGivesTheSignalsBack)
{
    ASSERT_EQ(InitPlatform(), 0);
    raise(SIGTERM);
    EXPECT_EQ(ProcessMessages(), -1);
    EndPlatform();
    raise(SIGTERM);  // this process still runs: the test goes on
    raise(SIGINT);
    EXPECT_TRUE(Handled(SIGTERM));

    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_EQ(ProcessMessages(), 0) << "a request served by the last run is not the next one's";
    EndPlatform();
    EXPECT_FALSE(Handled(SIGTERM));
    EXPECT_FALSE(Handled(SIGINT));
    EXPECT_FALSE(Handled(SIGHUP));
}

// A signal the program was started ignoring stays ignored: nohup ignores
// SIGHUP, a shell's background job SIGINT.
TEST(StopRequests, ASignalTheProgramWasStartedIgnoringStaysIgnored)
{
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &previous);
    ASSERT_EQ(InitPlatform(), 0);
    raise(SIGHUP);
    EXPECT_EQ(ProcessMessages(), 0);
    raise(SIGTERM);
    EXPECT_EQ(ProcessMessages(), -1);
    EndPlatform();
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &previous, nullptr);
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
