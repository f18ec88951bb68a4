// The rasteriser threads the library asks the software GL driver for, seen in
// a started program: what it leaves in LP_NUM_THREADS and how many llvmpipe
// threads then run (a user's own value always wins).
#include <gmock/gmock.h>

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
    const ThreadsCase cases[] = {
        {"640x480, the library's choice", {{"LP_NUM_THREADS", nullptr}}, render::RasteriserThreadsFor(640 * 480, cores)},
        {"1280x960 (GDK_SCALE=2), the library's choice", {{"LP_NUM_THREADS", nullptr}, {"GDK_SCALE", "2"}},
         render::RasteriserThreadsFor(1280 * 960, cores)},
        {"the user's own 3", {{"LP_NUM_THREADS", "3"}}, 3},
        {"the user's own 3 in a larger window", {{"LP_NUM_THREADS", "3"}, {"GDK_SCALE", "2"}}, 3},
    };
    for (const ThreadsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess child = StartChild("threads", c.environment);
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
