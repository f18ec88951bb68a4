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
#include <iterator>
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

std::string FixtureBytes(const std::string& name)
{
    std::ifstream in(std::string(XFILE_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr long long GiB = 1LL << 30;

// 1 GiB files that hold nothing (sparse: they take no disk) after their
// first bytes. Each is refused from where the zeros start or from what its
// first bytes claim: none is read whole, so the peak memory of this process
// hardly moves, whatever the body's encoding.
TEST(ReadFile, AGigabyteOfZerosIsRefusedFromItsFirstBytes)
{
    struct Case {
        const char* what;
        std::string start;
        std::string message;  // after the path
    };
    const std::string binaryModel = FixtureBytes("model_bin_0032.x");
    const std::string compressedModel = FixtureBytes("model_bzip_0032.x");
    const Case cases[] = {
        {"zeros from the first byte", "", "byte 0: expected the header 'xof 0303txt 0032' of a .X file"},
        {"a text header, then zeros", "xof 0303txt 0032\n", "line 2: expected text, found a zero byte"},
        {"a binary header, then zeros", "xof 0303bin 0032", "byte 16: expected a token, found the unknown code 0"},
        {"a binary header with 64-bit floats, then zeros", "xof 0303bin 0064",
         "byte 16: expected a token, found the unknown code 0"},
        {"a compressed text header, then zeros", "xof 0303tzip0032",
         "byte 16: expected a total size of at least 16, found 0"},
        {"a compressed binary header, then zeros", "xof 0303bzip0064",
         "byte 16: expected a total size of at least 16, found 0"},
        {"a whole binary model, then zeros", binaryModel,
         "byte " + std::to_string(binaryModel.size()) + ": expected a token, found the unknown code 0"},
        {"a whole compressed model, then zeros", compressedModel,
         "byte " + std::to_string(compressedModel.size()) + ": expected a block size from 1 to 32768, found 0"},
        // A float list claiming 4 billion entries: more than the file holds,
        // which is known before any of them is read.
        {"a binary list longer than the file", std::string("xof 0303bin 0032\x07\x00\xff\xff\xff\xff", 22),
         "byte 16: expected 4294967295 list entries, the data holds " + std::to_string((GiB - 1 - 22) / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = ScratchFolder() + "/zeros.x";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.start;
        }
        ASSERT_EQ(truncate(path.c_str(), GiB - 1), 0);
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
