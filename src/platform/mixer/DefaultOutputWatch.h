// The sound server's default output, followed while the program runs.
//
// ALSA's `default` mixer goes through the desktop's sound server and binds to the server's default output once,
// when it is opened: a headset plugged in, a Bluetooth speaker or a choice in the desktop's sound settings later
// leaves it on the old output. This watch tells the mixer when the default output changes, so that it can open
// `default` again.
//
// Contract, one rule a line:
// - start() connects to the server through its client library (libpulse, which PipeWire serves as well), learns
//   its default output and subscribes to changes, waiting at most `bound`; it gives none without a server,
//   without the library, or when the server does not answer in time.
// - output() is the default output as last heard: the server's name for it, "" while the server has none.
// - Every later change of output() makes changeFd() readable until clearChange().
// - connected() turns false when the connection to the server ends; output() then stays as last heard.
// - The server's messages arrive on a thread of the client library's, which only records the name and writes to
//   changeFd(); everything else happens on the thread that calls.
#pragma once

#include <chrono>
#include <memory>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;

namespace mixer {

class DefaultOutputWatch {
public:
    static std::unique_ptr<DefaultOutputWatch> start(std::chrono::milliseconds bound = std::chrono::seconds(2));
    ~DefaultOutputWatch();
    DefaultOutputWatch(const DefaultOutputWatch&) = delete;
    DefaultOutputWatch& operator=(const DefaultOutputWatch&) = delete;

    std::string output() const;
    bool connected() const;
    int changeFd() const { return wake_; }
    void clearChange();

private:
    struct Heard;  // what the server's thread records, behind a lock

    DefaultOutputWatch();
    bool connect(std::chrono::milliseconds bound);
    // Runs on the server's thread: asks for the server's information, whose answer names the default output.
    void askServer();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::unique_ptr<Heard> heard_;
    int wake_ = -1;
};

}  // namespace mixer
