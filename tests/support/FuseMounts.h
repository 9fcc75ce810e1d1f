// Shares and disks that fail, as real mounts: file systems in user space whose requests this process answers
// as a failing server or disk would. Mounting one needs a private mount table (isolated::rerunWithPrivateMounts).
#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <utility>

// A file system in user space mounted at a folder, which must exist; check mounted() before use. Going, it
// ends the mount's connection, which lets every touch still waiting fail, then unmounts.
class FuseMount {
public:
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted.
    const std::string& failure() const { return failure_; }

protected:
    FuseMount(std::string folder, const char* source);
    // Where the kernel's requests are read and answered.
    int connection() const { return connection_; }

private:
    std::string folder_;
    int connection_ = -1;
    bool mounted_ = false;
    std::string failure_;
};

// A mount whose server never answers, as a network mount does once its server has gone: every touch of it
// (a stat, an open, a path through it) waits until the mount goes.
class DeadMount : public FuseMount {
public:
    explicit DeadMount(std::string folder) : FuseMount(std::move(folder), "vivarido-dead") {}
};

// A mount holding one file that fails part way through, as a failing disk or a share that went away fails:
// its first bytes read as they are, every read from a given byte on fails with EIO. Served on a thread of
// this process.
class FailingMount : public FuseMount {
public:
    // A file `name` holding `text`, of which the first `readableBytes` can be read.
    FailingMount(std::string folder, std::string name, std::string text, std::size_t readableBytes);
    ~FailingMount();

private:
    void serve();
    // Answers one request; false when the connection has ended.
    bool answerNext();

    std::string name_;
    std::string text_;
    std::size_t readableBytes_;
    int stop_ = -1;
    std::thread server_;
};
