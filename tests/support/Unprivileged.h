// Runs part of a test as an ordinary user, for cases about permissions: the tests run as root in CI, and
// root may write where nobody else may.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace testsupport {

// The user such parts run as: "nobody" when the test runs as root, else the test's own user.
uid_t unprivilegedUid();
gid_t unprivilegedGid();
// Whether files of another owner than that user can be made (only root can give files away).
bool canGiveFilesAway();

// Runs work in a child process as that user (as root: after dropping every privilege, as setpriv does) and
// returns what it returned; "ended by signal N" or "ended with status N" when it did not return.
std::string runUnprivileged(const std::function<std::string()>& work);

// Makes a file or folder belong to that user, with the given permissions; false when it cannot.
bool giveToUnprivileged(const std::string& path, mode_t mode);

}  // namespace testsupport
