// A mount whose server never answers, as a network mount does once its server has gone: every touch of it
// (a stat, an open, a path through it) waits until the mount goes. A file system in user space whose
// server never reads its requests; mounting it needs a private mount table (isolated::rerunWithPrivateMounts).
#pragma once

#include <string>

class DeadMount {
public:
    // Mounts at the folder, which must exist; check mounted() before use.
    explicit DeadMount(std::string folder);
    // Ends the mount's connection, which lets every waiting touch fail, then unmounts.
    ~DeadMount();
    DeadMount(const DeadMount&) = delete;
    DeadMount& operator=(const DeadMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted.
    const std::string& failure() const { return failure_; }

private:
    std::string folder_;
    int connection_ = -1;
    bool mounted_ = false;
    std::string failure_;
};
