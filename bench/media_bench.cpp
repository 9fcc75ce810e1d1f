// Benchmark driver for the media device: plays a medium as the player does, and times the first sound.
//
//   vivarido_media_bench play FILE [SINK]           open, play to the end, polling like the player's timer
//   vivarido_media_bench play-cd DEVICE             the same with the disc in DEVICE (a drive or a CUE image)
//   vivarido_media_bench first-sound MONITOR [SECONDS] -- COMMAND [ARG...]
//       records the sound server's MONITOR source, starts COMMAND, and prints the milliseconds until
//       the first non-silent sample arrives (waiting SECONDS at most, 20 unless given); then stops COMMAND.
#include "platform/media/GstMediaModule.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Plays a file, or with `cdDevice` set the disc in that drive (or BIN/CUE image), to its end.
int play(const std::string& file, const std::string& sink, const std::string& cdDevice = {})
{
    media::GstMediaDeviceOptions options;
    if (!sink.empty())
        options.audioSink = sink;
    if (!cdDevice.empty())
        options.cdDevice = cdDevice;
    // As the player gets its device: from the module, loaded when the first medium opens.
    const auto device = media::loadGstMediaDevice(VIVARIDO_GST_MODULE, options);
    if (cdDevice.empty())
        device->openFile(file);
    else
        device->openCD();
    device->play();
    // The player reads the device's state from a timer tick; do the same, a few times a second.
    while (device->mode() == media::Mode::Playing)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return 0;
}

pid_t spawn(const std::vector<std::string>& command, int stdoutFd)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (stdoutFd >= 0)
            dup2(stdoutFd, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Reads 16-bit samples from the recorder; true when one is louder than the noise floor.
bool readUntilLoud(int fd, Clock::time_point deadline, bool wantLoud, std::size_t minBytes)
{
    constexpr int kThreshold = 500;
    std::int16_t buffer[2048];
    std::size_t total = 0;
    while (Clock::now() < deadline) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        total += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n / 2; ++i)
            if (std::abs(buffer[i]) > kThreshold)
                return wantLoud;
        if (!wantLoud && total >= minBytes)
            return true;
    }
    return false;
}

int firstSound(const std::string& monitor, int withinSeconds, const std::vector<std::string>& command)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 2;
    const pid_t recorder = spawn({"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                                  "--latency-msec=5", "-d", monitor},
                                 fds[1]);
    close(fds[1]);
    // Start the clock only once the recorder delivers a steady stream of silence (0.2 s of it).
    if (!readUntilLoud(fds[0], Clock::now() + std::chrono::seconds(10), false, 44100 * 4 / 5)) {
        std::fprintf(stderr, "the recorder delivers no silence to start from\n");
        stop(recorder);
        return 2;
    }
    const auto start = Clock::now();
    const pid_t player = spawn(command, -1);
    const bool heard = readUntilLoud(fds[0], start + std::chrono::seconds(withinSeconds), true, 0);
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    stop(player);
    stop(recorder);
    close(fds[0]);
    if (!heard) {
        std::fprintf(stderr, "no sound within %d s\n", withinSeconds);
        return 1;
    }
    std::printf("%.1f\n", elapsed);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "play")
            return play(args[1], args.size() >= 3 ? args[2] : std::string());
        if (args.size() >= 2 && args[0] == "play-cd")
            return play({}, {}, args[1]);
        if (args.size() >= 4 && args[0] == "first-sound" && args[2] == "--")
            return firstSound(args[1], 20, std::vector<std::string>(args.begin() + 3, args.end()));
        if (args.size() >= 5 && args[0] == "first-sound" && args[3] == "--")
            return firstSound(args[1], std::stoi(args[2]), std::vector<std::string>(args.begin() + 4, args.end()));
    } catch (const media::MediaDeviceError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s play FILE [SINK] | play-cd DEVICE | first-sound MONITOR [SECONDS] -- COMMAND [ARG...]\n",
                 argv[0]);
    return 2;
}
