// Reader and the file system (POSIX): what is not a regular file is refused
// without waiting, and a huge file that holds nothing is refused from its
// first bytes without being read whole. Windows has no named pipes to wait
// on and no sparse truncate, so these run on POSIX systems only.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fifo_watch.h"
#include "xfile/model_data.h"
#include "xfile/xfile_reader.h"

namespace {

using xfile::ModelData;

std::string ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/xfile-tests-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

TEST(ReadFile, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    std::string pipe = ScratchFolder() + "/pipe.x";
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    FifoWatch watch(pipe);
    ModelData model;
    std::string error;
    EXPECT_FALSE(xfile::ReadFile(pipe, model, error));
    EXPECT_FALSE(watch.ReaderWaited()) << "ReadFile waited for a writer";
    EXPECT_EQ(error, pipe + ": not a regular file");
    unlink(pipe.c_str());
    rmdir(ScratchFolder().c_str());
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 1 GiB files that hold nothing (sparse: they take no disk). Each is refused
// from its first bytes: neither is read whole, so the peak memory of this
// process hardly moves.
TEST(ReadFile, AGigabyteOfZerosIsRefusedFromItsFirstBytes)
{
    struct Case {
        const char* what;
        std::string start;
        std::string message;  // after the path
    };
    const Case cases[] = {
        {"zeros from the first byte", "", "byte 0: expected the header 'xof 0303txt 0032' of a .X file"},
        {"a text header, then zeros", "xof 0303txt 0032\n", "line 2: expected text, found a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = ScratchFolder() + "/zeros.x";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.start;
        }
        ASSERT_EQ(truncate(path.c_str(), (1LL << 30) - 1), 0);
        long before = PeakKilobytes();
        ModelData model;
        std::string error;
        EXPECT_FALSE(xfile::ReadFile(path, model, error));
        EXPECT_EQ(error, path + ": " + c.message);
        EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "the peak grew by more than 64 MB";
        unlink(path.c_str());
    }
    rmdir(ScratchFolder().c_str());
}

}  // namespace
