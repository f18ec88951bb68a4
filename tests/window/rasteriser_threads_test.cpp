// The rasteriser threads the library asks the software GL driver for, seen in
// a started program: what it leaves in LP_NUM_THREADS and how many llvmpipe
// threads then run (a user's own value always wins).
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "render/core/rasteriser_threads.h"
#include "window_test_support.h"

namespace {

using testing::HasSubstr;

struct ThreadsCase {
    const char* what;
    std::vector<std::pair<std::string, const char*>> environment;
    int expected;
};

TEST(RasteriserThreads, AreChosenForTheWindowUnlessTheUserChose)
{
    const int cores = SDL_GetCPUCount();
    // The driver read the variable when the child started it, so each case
    // runs in a child of its own; the child's GL driver is gone by its exit,
    // so a leak check there could only report the driver's leaks unnamed.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    const ThreadsCase cases[] = {
        {"640x480, the library's choice", {{"LP_NUM_THREADS", nullptr}}, render::RasteriserThreadsFor(640 * 480, cores)},
        {"1280x960 (GDK_SCALE=2), the library's choice", {{"LP_NUM_THREADS", nullptr}, {"GDK_SCALE", "2"}},
         render::RasteriserThreadsFor(1280 * 960, cores)},
        {"the user's own 3", {{"LP_NUM_THREADS", "3"}}, 3},
        {"the user's own 3 in a larger window", {{"LP_NUM_THREADS", "3"}, {"GDK_SCALE", "2"}}, 3},
    };
    for (const ThreadsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, const char*>> environment = c.environment;
        environment.emplace_back("ASAN_OPTIONS", noLeakCheck.c_str());
        ChildProcess child = StartChild("threads", environment);
        ASSERT_GT(child.pid, 0);
        std::string report = ReadChildUntil(child, "running=");
        report += ReadChildUntil(child, "\n");
        ASSERT_EQ(WaitChild(child), 0) << report;
        if (report.find("renderer=llvmpipe") == std::string::npos)
            GTEST_SKIP() << "not on llvmpipe, which alone has rasteriser threads: " << report;
        EXPECT_THAT(report, HasSubstr("asked=" + std::to_string(c.expected) + "\n"));
        EXPECT_THAT(report, HasSubstr("running=" + std::to_string(c.expected) + "\n"));
    }
}

}  // namespace
