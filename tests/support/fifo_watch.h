// fifo_watch.h: tells whether code under test waited on a named pipe.
//
// Opening a FIFO for reading blocks until a writer comes. A watch started
// before the code under test opens the pipe's write end after a grace
// period: that succeeds only if a reader is still waiting in open(), which
// it also releases (the reader then sees end of file), so a faulty program
// fails the test instead of hanging it.
//
// Windows has no named pipes in the file system: there MakeNamedPipe says
// false and the watch never finds a waiting reader.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#ifdef _WIN32
constexpr bool SystemHasNamedPipes = false;
#else
constexpr bool SystemHasNamedPipes = true;
#endif

// Makes a named pipe at `path` (replacing what is there); false where the
// system has none, or on failure.
inline bool MakeNamedPipe(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    unlink(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0;
#endif
}

class FifoWatch {
public:
    explicit FifoWatch(const std::string& path, int graceMilliseconds = 5000)
        : thread_([this, path, graceMilliseconds] {
              auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMilliseconds);
              while (!done_ && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (done_) return;
#ifndef _WIN32
              int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                  foundAWaitingReader_ = true;
                  close(fd);
              }
#endif
          })
    {
    }
    ~FifoWatch() { Stop(); }

    // Call once the code under test has returned; true if it had to be released.
    bool ReaderWaited()
    {
        Stop();
        return foundAWaitingReader_;
    }

private:
    void Stop()
    {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<bool> done_{false};
    std::atomic<bool> foundAWaitingReader_{false};
    std::thread thread_;
};
