// A mount holding one file that fails part way through, as a failing disk or a share that went away fails:
// its first bytes read as they are, every read from a given byte on fails with EIO. A file system in user
// space served on a thread of this process; mounting it needs a private mount table
// (isolated::rerunWithPrivateMounts).
#pragma once

#include <cstddef>
#include <string>
#include <thread>

class FailingMount {
public:
    // Mounts at the folder, which must exist, a file `name` holding `text`, of which the first
    // `readableBytes` can be read. Check mounted() before use.
    FailingMount(std::string folder, std::string name, std::string text, std::size_t readableBytes);
    ~FailingMount();
    FailingMount(const FailingMount&) = delete;
    FailingMount& operator=(const FailingMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted.
    const std::string& failure() const { return failure_; }

private:
    void serve();
    // Answers one request; false when the connection has ended.
    bool answerNext();

    std::string folder_;
    std::string name_;
    std::string text_;
    std::size_t readableBytes_;
    int connection_ = -1;
    int stop_ = -1;
    bool mounted_ = false;
    std::string failure_;
    std::thread server_;
};
