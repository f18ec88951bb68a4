// One copy per user, whatever the environment: real copies of the demo
// started the ways one user starts programs (a desktop, an ssh session, a
// cron job, sudo -E), which differ in XDG_RUNTIME_DIR, HOME and
// XDG_CACHE_HOME, all meet on the same lock; and a user with no place for
// the lock at all still gets the program.
//
// These copies use the user's own places (no PLATFORM_TEST_LOCK_FOLDER), so
// each runs a copy of the demo under a name of its own: its lock files are
// its own, apart from any other run of these tests or of the demo itself,
// and are removed afterwards.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_runner.h"

namespace e2e {
namespace {

// A uid no account has, and no runtime folder: a user the system knows
// nothing of (as a container's, or a program started with a bare setuid).
int UnknownUid()
{
    for (int uid = 61000 + getpid() % 2000; uid < 65000; ++uid) {
        struct stat info;
        if (!getpwuid(static_cast<uid_t>(uid)) && stat(("/run/user/" + std::to_string(uid)).c_str(), &info) != 0)
            return uid;
    }
    return -1;
}

// A folder owned by another user (so never private to this one).
std::string ForeignFolder(const std::string& path)
{
    mkdir(path.c_str(), 0755);
    if (getuid() == 0 && chown(path.c_str(), static_cast<uid_t>(UnknownUid()), 0) == 0) return path;
    return "/";  // root's, and so another user's for anyone else
}

// The demo copied into its own folder under a name of its own; the folder
// is open to other users, so that one of them can run it too.
class NamedCopy {
public:
    explicit NamedCopy(const std::string& label)
    {
        // In /tmp, not TMPDIR (which may be private): other users reach it.
        folder_ = "/tmp/single-copy-" + std::to_string(getpid()) + "-" + label;
        std::string clear = "rm -rf '" + folder_ + "'";
        if (std::system(clear.c_str()) != 0) ADD_FAILURE() << "cannot clear " << folder_;
        mkdir(folder_.c_str(), 0755);
        chmod(folder_.c_str(), 0755);
        name_ = "demo-lock-" + std::to_string(getpid()) + "-" + label;
        program_ = folder_ + "/" + name_;
        CopyFile(DemoExecutable(), program_);
        chmod(program_.c_str(), 0755);
        CopyFile(BundledCharacter(), folder_ + "/DxChara.x");
        chmod((folder_ + "/DxChara.x").c_str(), 0644);
    }
    ~NamedCopy()
    {
        for (const std::string& lock : UserLockFiles()) unlink(lock.c_str());
        std::string remove = "rm -rf '" + folder_ + "'";
        if (std::system(remove.c_str()) != 0) std::printf("cannot remove %s\n", folder_.c_str());
    }

    // A folder for one copy's run, owned by `uid` (-1: this user).
    std::string RunFolder(const std::string& name, int uid = -1) const
    {
        std::string dir = folder_ + "/" + name;
        mkdir(dir.c_str(), 0700);
        if (uid >= 0 && chown(dir.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)) != 0)
            ADD_FAILURE() << "cannot give " << dir << " to uid " << uid;
        return dir;
    }
    // Starts the copy in `dir` (where the model is linked), headless, with
    // `environment` over the scripted one: it runs until stopped (`script`
    // empty) or as the script says.
    pid_t Start(const std::string& dir, std::vector<std::string> environment, const std::string& script = "",
                int uid = -1) const
    {
        if (link((folder_ + "/DxChara.x").c_str(), (dir + "/DxChara.x").c_str()) != 0 && errno != EEXIST)
            CopyFile(folder_ + "/DxChara.x", dir + "/DxChara.x");
        std::vector<std::string> env = ScriptedEnvironment(dir, script.empty() ? "1 stamp running.txt\n" : script);
        // These copies use the user's own places; one that runs until
        // stopped is paced, as a user's is.
        for (auto it = env.begin(); it != env.end();)
            it = it->rfind("PLATFORM_TEST_LOCK_FOLDER=", 0) == 0 || it->rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                         (script.empty() && it->rfind("PLATFORM_NO_PACING=", 0) == 0)
                     ? env.erase(it)
                     : it + 1;
        if (uid >= 0) {
            std::string scriptFile = dir + "/script.txt";
            if (chown(scriptFile.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)) != 0)
                ADD_FAILURE() << "cannot give the script to uid " << uid;
        }
        env.insert(env.end(), environment.begin(), environment.end());
        return SpawnProgram(program_, dir, env, uid);
    }
    // The lock files this user's copies take: in the runtime folder and the
    // home of the user database.
    std::vector<std::string> UserLockFiles() const
    {
        std::vector<std::string> files = {"/run/user/" + std::to_string(getuid()) + "/" + name_ + ".lock"};
        const passwd* user = getpwuid(getuid());
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        if (user && user->pw_dir) files.push_back(std::string(user->pw_dir) + "/.cache/" + name_ + "@" + host + ".lock");
        return files;
    }
    const std::string& Folder() const { return folder_; }
    const std::string& Name() const { return name_; }

private:
    std::string folder_, name_, program_;
};

// A copy that runs until stopped: waited for until it has drawn a frame (or
// said why it could not), and killed when a test ends early.
class Holder {
public:
    Holder(pid_t pid, const std::string& dir) : pid_(pid), dir_(dir) {}
    ~Holder()
    {
        if (pid_ > 0) WaitExit(pid_, 0);
    }
    pid_t pid() const { return pid_; }
    bool Running() const
    {
        for (int i = 0; i < 6000 && ReadFile(dir_ + "/running.txt").empty(); ++i) {
            if (!ReadFile(dir_ + "/stderr.txt").empty()) return false;
            usleep(10000);
        }
        return !ReadFile(dir_ + "/running.txt").empty();
    }
    // SIGTERM, which ends the run in order: its exit code.
    int Stop()
    {
        kill(pid_, SIGTERM);
        int code = WaitExit(pid_, 30000);
        pid_ = -1;
        return code;
    }

private:
    pid_t pid_;
    std::string dir_;
};

TEST(SingleCopy, OneCopyPerUserWhateverItsEnvironment)
{
    NamedCopy copy("environments");
    const std::string runtimeA = copy.RunFolder("runtime-a"), runtimeB = copy.RunFolder("runtime-b");
    const std::string otherUsers = ForeignFolder(copy.Folder() + "/other-users");
    // HOME=/tmp, where another user made /tmp/.cache first.
    const std::string sharedHome = copy.RunFolder("shared-home");
    chmod(sharedHome.c_str(), 0777);
    ForeignFolder(sharedHome + "/.cache");
    const struct {
        const char* what;
        std::vector<std::string> first, second;
    } cases[] = {
        {"a terminal, then a cron job (no runtime folder, a bare environment)",
         {"XDG_RUNTIME_DIR=" + runtimeA}, {"XDG_RUNTIME_DIR=", "XDG_CACHE_HOME="}},
        {"a desktop and an ssh session: two runtime folders", {"XDG_RUNTIME_DIR=" + runtimeA},
         {"XDG_RUNTIME_DIR=" + runtimeB}},
        {"sudo -E: another user's runtime folder and home, then the user's own",
         {"XDG_RUNTIME_DIR=" + otherUsers, "HOME=" + otherUsers}, {"XDG_RUNTIME_DIR=" + runtimeA}},
        {"HOME=/tmp where another user owns /tmp/.cache, no runtime folder",
         {"HOME=" + sharedHome, "XDG_RUNTIME_DIR=", "XDG_CACHE_HOME="}, {"XDG_RUNTIME_DIR=" + runtimeB}},
        {"XDG_CACHE_HOME pointing nowhere, no runtime folder", {"XDG_CACHE_HOME=/nonexistent", "XDG_RUNTIME_DIR="},
         {"XDG_CACHE_HOME=" + runtimeA, "HOME=" + runtimeB}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = copy.RunFolder("first-" + std::to_string(n)),
                          second = copy.RunFolder("second-" + std::to_string(n));
        ++n;
        Holder holder(copy.Start(first, c.first), first);
        ASSERT_TRUE(holder.Running()) << ReadFile(first + "/stderr.txt");

        // Where the lock landed: the user's places, holding the first's pid.
        int places = 0;
        for (const std::string& lock : copy.UserLockFiles()) {
            std::string holds = ReadFile(lock);
            if (holds.empty()) continue;
            ++places;
            EXPECT_EQ(holds, std::to_string(holder.pid()) + "\n") << lock;
        }
        EXPECT_GE(places, 1) << "no lock file in the user's places";

        pid_t refused = copy.Start(second, c.second, "2 close\n");
        EXPECT_EQ(WaitExit(refused, 60000), 255);
        std::string log = ReadFile(second + "/stderr.txt");
        EXPECT_NE(log.find("platform: InitPlatform: another copy of this program is already running for this user (pid " +
                           std::to_string(holder.pid()) + " holds "),
                  std::string::npos)
            << log;
        EXPECT_EQ(holder.Stop(), 0);
    }
}

// A user of whom the system knows nothing (no account, so no home; no
// session, so no runtime folder) has no place for the lock: each copy
// starts, says so, and runs. Then one with a runtime folder has its lock
// there, whatever XDG_RUNTIME_DIR says. Starting copies as other users
// needs root.
TEST(SingleCopy, AUserWithNoPlaceForTheLockStillStartsAndOneWithARuntimeFolderIsLockedThere)
{
    if (getuid() != 0) GTEST_SKIP() << "starting the demo as another user needs root";
    const int uid = UnknownUid();
    ASSERT_GE(uid, 0);
    NamedCopy copy("unknown-user");
    const std::string line = "platform: InitPlatform: no private folder can hold the single-copy lock file (/run/user/" +
                             std::to_string(uid) + ": No such file or directory; uid " + std::to_string(uid) +
                             " has no home folder in the user database); running without the single-copy check\n";
    const std::string first = copy.RunFolder("first", uid), second = copy.RunFolder("second", uid);
    Holder holder(copy.Start(first, {"HOME=/nonexistent"}, "", uid), first);
    holder.Running();  // it speaks first, then runs
    for (int i = 0; i < 6000 && ReadFile(first + "/running.txt").empty(); ++i) usleep(10000);
    EXPECT_EQ(ReadFile(first + "/stderr.txt"), line);
    RunResult also{WaitExit(copy.Start(second, {}, "2 close\n", uid), 60000), ReadFile(second + "/stderr.txt")};
    EXPECT_EQ(also.exitCode, 0) << also.errorOutput;
    EXPECT_EQ(ReadFile(second + "/stderr.txt"), line);
    EXPECT_EQ(holder.Stop(), 0);

    // The same user with a session: logind's folder for the uid.
    struct stat runUser;
    if (stat("/run/user", &runUser) != 0) return;
    const std::string runtime = "/run/user/" + std::to_string(uid);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    struct RemovedAtTheEnd {
        std::string folder, lock;
        ~RemovedAtTheEnd()
        {
            unlink(lock.c_str());
            rmdir(folder.c_str());
        }
    } session{runtime, runtime + "/" + copy.Name() + ".lock"};
    ASSERT_EQ(chown(runtime.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)), 0);
    const std::string third = copy.RunFolder("third", uid), fourth = copy.RunFolder("fourth", uid);
    Holder withSession(copy.Start(third, {}, "", uid), third);
    EXPECT_TRUE(withSession.Running()) << ReadFile(third + "/stderr.txt");
    const std::string lock = runtime + "/" + copy.Name() + ".lock";
    EXPECT_EQ(ReadFile(lock), std::to_string(withSession.pid()) + "\n");
    RunResult refused{WaitExit(copy.Start(fourth, {"XDG_RUNTIME_DIR=" + fourth}, "2 close\n", uid), 60000),
                      ReadFile(fourth + "/stderr.txt")};
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.errorOutput, "platform: InitPlatform: another copy of this program is already running for this "
                                   "user (pid " + std::to_string(withSession.pid()) + " holds " + lock + ")\n");
    EXPECT_EQ(withSession.Stop(), 0);
}

}  // namespace
}  // namespace e2e
