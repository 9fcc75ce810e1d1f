// Running tests, or parts of them, in a child process that differs from this one in a way the test needs and
// this process must not take on: an unprivileged user (whom permission bits stop, unlike root, as CI runs
// the tests), or a mount table of its own (so that a test can mount without touching the machine's).
//
// A whole test starts with `if (isolated::rerun...()) return;`: in the parent that runs the child, waits for
// it and checks that it passed; in the child, or where no child is needed, it returns false and the test goes
// on. A test that must set up, as root, what an ordinary user then meets runs only that part through
// runUnprivileged.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace isolated {

using Variables = std::vector<std::pair<std::string, std::string>>;

// What a test run again in a child process printed, and whether it passed there.
struct ChildRun {
    bool passed = false;
    int exitCode = -1;
    std::string output;
};

// True in the child process that runs the current test again.
bool inChild();

// As an unprivileged user (nobody), when this process is root.
bool rerunUnprivileged(std::chrono::seconds bound = std::chrono::seconds(60));

// With a private mount table. A child that has not ended within `bound` is killed and the test fails: for a
// test that must not hang, that is the failure.
bool rerunWithPrivateMounts(std::chrono::seconds bound = std::chrono::seconds(60));

// In a fresh process of this test program with the variables added to its environment: for what a process
// takes in only once (GLib reads its data folders once; a library, once loaded, stays). The caller looks at
// the outcome; the child is the one where inChild() is true.
ChildRun rerunFresh(const Variables& variables = {}, std::chrono::seconds bound = std::chrono::seconds(60));

// The user that unprivileged parts run as: nobody when this process is root, else this process's own.
uid_t unprivilegedUid();
gid_t unprivilegedGid();
// Whether files of another owner than that user can be made (only root can give files away).
bool canGiveFilesAway();
// Makes a file or folder belong to that user, with the given permissions; false when it cannot.
bool giveToUnprivileged(const std::string& path, mode_t mode);

// Runs work in a forked child as that user and returns what it returned; "ended by signal N" or "ended
// with status N" when it did not return. The child only runs plain system calls and the work: no test
// assertions there.
std::string runUnprivileged(const std::function<std::string()>& work);

}  // namespace isolated
