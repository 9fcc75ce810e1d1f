// Re-running a test in a child: fork, change the child, and start this test program again in it for the one test.
#include "Isolated.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace isolated {
namespace {

constexpr const char* kMarker = "VIVARIDO_ISOLATED_TEST";

std::string currentTest()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

bool inChild()
{
    const char* marked = std::getenv(kMarker);
    return marked != nullptr && currentTest() == marked;
}

// Writes a whole text to a file; only calls that are safe between fork and exec.
bool writeAll(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

enum class Change { Unprivileged, PrivateMounts };

// Returns the child's exit status, or -1 when it did not end in time or could not start.
int runChild(Change change, std::chrono::seconds bound)
{
    // Everything the child needs is made before the fork: after it, in a program with threads, only
    // system calls are safe until the new program runs.
    const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const std::string test = currentTest();
    std::vector<std::string> arguments{"isolated-test", "--gtest_filter=" + test};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The session's runtime folder belongs to root; an unprivileged child must not be pointed at it.
        if (variable.rfind(std::string(kMarker) + "=", 0) == 0
            || (change == Change::Unprivileged && variable.rfind("XDG_RUNTIME_DIR=", 0) == 0))
            continue;
        environment.push_back(variable);
    }
    environment.push_back(std::string(kMarker) + "=" + test);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t userGroup = nogroup != nullptr ? nogroup->gr_gid : 65534;
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    if (self < 0)
        return -1;

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (change == Change::Unprivileged) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(userGroup, userGroup, userGroup) != 0
                || ::setresuid(user, user, user) != 0)
                ::_exit(125);
        } else {
            // Root makes its own table; another user makes one inside a user namespace of its own.
            if (::unshare(CLONE_NEWNS) != 0
                && (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeAll("/proc/self/setgroups", "deny")
                    || !writeAll("/proc/self/uid_map", uidMap) || !writeAll("/proc/self/gid_map", gidMap)))
                ::_exit(126);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(126);
        }
        // The parent's current folder may be one that the child cannot enter.
        if (::chdir("/") != 0)
            ::_exit(127);
        ::fexecve(self, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(self);
    if (child < 0)
        return -1;

    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << test << " did not end within " << bound.count() << " s in its child process";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool rerun(Change change, std::chrono::seconds bound, const char* what)
{
    if (inChild())
        return false;
    const int status = runChild(change, bound);
    EXPECT_EQ(status, 0) << "the test failed in its child process, " << what
                         << " (125: no unprivileged user, 126: no private mount table, 127: cannot start)";
    return true;
}

}  // namespace

bool rerunUnprivileged(std::chrono::seconds bound)
{
    if (::geteuid() != 0)
        return false;  // already a user whom permission bits stop
    return rerun(Change::Unprivileged, bound, "run as nobody");
}

bool rerunWithPrivateMounts(std::chrono::seconds bound)
{
    return rerun(Change::PrivateMounts, bound, "run with a private mount table");
}

}  // namespace isolated
