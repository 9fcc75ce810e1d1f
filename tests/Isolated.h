// Running the current test again in a child process that differs from this one in a way the test needs and
// this process must not take on: an unprivileged user (whom permission bits stop, unlike root), or a mount
// table of its own (so that a test can mount without touching the machine's).
//
// A test starts with `if (isolated::rerun...()) return;`: in the parent that runs the child, waits for it and
// checks that it passed; in the child, or where no child is needed, it returns false and the test goes on.
#pragma once

#include <chrono>

namespace isolated {

// As an unprivileged user (nobody), when this process is root.
bool rerunUnprivileged(std::chrono::seconds bound = std::chrono::seconds(60));

// With a private mount table. A child that has not ended within `bound` is killed and the test fails: for a
// test that must not hang, that is the failure.
bool rerunWithPrivateMounts(std::chrono::seconds bound = std::chrono::seconds(60));

}  // namespace isolated
