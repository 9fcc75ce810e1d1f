// Running part of a test as an ordinary user.
#include "support/Unprivileged.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

// Looks up the user that permission tests act as, and runs a callable as that user in a forked
// child whose string result comes back through a pipe. Unless the process is root, both lookups
// answer with its own effective id, so nothing is given away and no privilege is dropped. Files
// are handed over with the same lookups, so they belong to the user the child becomes.
uid_t unprivilegedUid()
{
    if (::geteuid() != 0)
        return ::geteuid();
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

gid_t unprivilegedGid()
{
    if (::geteuid() != 0)
        return ::getegid();
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

bool canGiveFilesAway()
{
    return ::geteuid() == 0;
}

std::string runUnprivileged(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: setgroups and setgid need root, which setuid gives up. The user id is
        // looked up while geteuid() is still 0, so it is that of nobody.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGid()) != 0 || ::setuid(unprivilegedUid()) != 0))
            std::_Exit(120);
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
    // Reads to the end before waiting: a result larger than the pipe holds blocks the child in
    // write, and waiting first would then never end.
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

bool giveToUnprivileged(const std::string& path, mode_t mode)
{
    // The mode is set after the owner, because chown can clear the set-user-ID and set-group-ID
    // bits.
    if (::geteuid() == 0 && ::chown(path.c_str(), unprivilegedUid(), unprivilegedGid()) != 0)
        return false;
    return ::chmod(path.c_str(), mode) == 0;
}

}  // namespace testsupport
