// Re-running a test in a child: fork, change the child, and start this test program again in it for the one test.
#include "support/Isolated.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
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

uid_t nobody()
{
    const passwd* user = ::getpwnam("nobody");
    return user != nullptr ? user->pw_uid : 65534;
}

gid_t nogroup()
{
    const group* userGroup = ::getgrnam("nogroup");
    return userGroup != nullptr ? userGroup->gr_gid : 65534;
}

// Becomes that user for good, as setpriv does; only system calls, so it is safe between fork and exec.
bool dropPrivileges(uid_t user, gid_t userGroup)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(userGroup, userGroup, userGroup) == 0 &&
           ::setresuid(user, user, user) == 0;
}

enum class Change { Fresh, Unprivileged, PrivateMounts };

// Reads what is there to read on a descriptor that does not block.
void drain(int fd, std::string& into)
{
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        into.append(buffer, static_cast<std::size_t>(got));
}

// Runs the current test again in a child process of this test program, changed as asked and with the
// variables added to its environment; its output is kept.
ChildRun runChild(Change change, std::chrono::seconds bound, const Variables& variables = {})
{
    // Everything the child needs is made before the fork: after it, in a program with threads, only
    // system calls are safe until the new program runs.
    const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const std::string test = currentTest();
    std::vector<std::string> arguments{"isolated-test", "--gtest_filter=" + test};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The session's runtime folder and bus belong to root; an unprivileged child must not be pointed at them.
        if (variable.rfind(std::string(kMarker) + "=", 0) == 0
            || (change == Change::Unprivileged && (variable.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                                                   variable.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)))
            continue;
        environment.push_back(variable);
    }
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    environment.push_back(std::string(kMarker) + "=" + test);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const uid_t user = nobody();
    const gid_t userGroup = nogroup();
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    int output[2];
    if (self < 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return {false, -1, "the child could not be made"};

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(output[1], STDOUT_FILENO) < 0 || ::dup2(output[1], STDERR_FILENO) < 0)
            ::_exit(127);
        if (change == Change::Unprivileged) {
            if (!dropPrivileges(user, userGroup))
                ::_exit(125);
        } else if (change == Change::PrivateMounts) {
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
    ::close(output[1]);
    if (child < 0) {
        ::close(output[0]);
        return {false, -1, "the child could not be made"};
    }
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);

    ChildRun run;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        drain(output[0], run.output);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(output[0]);
            run.output += "\n" + test + " did not end within " + std::to_string(bound.count()) + " s";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    drain(output[0], run.output);
    ::close(output[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.passed = run.exitCode == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos;
    if (run.exitCode == 125 || run.exitCode == 126 || run.exitCode == 127)
        run.output += "\nthe child could not start (125: no unprivileged user, 126: no private mount table, "
                      "127: cannot start)";
    return run;
}

bool rerun(Change change, std::chrono::seconds bound)
{
    if (inChild())
        return false;
    const ChildRun run = runChild(change, bound);
    // A machine without what the child needs (a private mount table, a file system in user space) cannot
    // run the test at all; that is no failure of the program's.
    if (run.exitCode == 126 || run.output.find("[  SKIPPED ] 1 test") != std::string::npos) {
        [&] { GTEST_SKIP() << "skipped in its child process:\n" << run.output; }();
        return true;
    }
    EXPECT_TRUE(run.passed) << "the test in its child process:\n" << run.output;
    return true;
}

}  // namespace

bool inChild()
{
    const char* marked = std::getenv(kMarker);
    return marked != nullptr && currentTest() == marked;
}

bool rerunUnprivileged(std::chrono::seconds bound)
{
    if (::geteuid() != 0)
        return false;  // already a user whom permission bits stop
    return rerun(Change::Unprivileged, bound);
}

bool rerunWithPrivateMounts(std::chrono::seconds bound)
{
    return rerun(Change::PrivateMounts, bound);
}

ChildRun rerunFresh(const Variables& variables, std::chrono::seconds bound)
{
    return runChild(Change::Fresh, bound, variables);
}

uid_t unprivilegedUid()
{
    return ::geteuid() == 0 ? nobody() : ::geteuid();
}

gid_t unprivilegedGid()
{
    return ::geteuid() == 0 ? nogroup() : ::getegid();
}

bool canGiveFilesAway()
{
    return ::geteuid() == 0;
}

bool giveToUnprivileged(const std::string& path, mode_t mode)
{
    if (::geteuid() == 0 && ::chown(path.c_str(), unprivilegedUid(), unprivilegedGid()) != 0)
        return false;
    return ::chmod(path.c_str(), mode) == 0;
}

std::string runUnprivileged(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 && !dropPrivileges(nobody(), nogroup()))
            std::_Exit(125);
        const std::string result = work();
        std::size_t written = 0;
        while (written < result.size()) {
            const ssize_t n = ::write(channel[1], result.data() + written, result.size() - written);
            if (n <= 0)
                std::_Exit(121);
            written += static_cast<std::size_t>(n);
        }
        std::_Exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    return result;
}

}  // namespace isolated
