// The media device: what the media player control asks of the system's player.
//
// Contract, one rule a line:
// - At most one medium is open; open* closes the open one first, and a failed open leaves none open.
// - open* is synchronous: it returns when the medium is ready (stopped at its start) or throws
//   MediaDeviceError with a readable text. It never waits without a bound.
// - Positions and lengths are milliseconds from the start of the medium (the whole disc for a CD).
// - stop() keeps the position; nothing rewinds by itself: play() at the end of a medium stays there.
// - Once a medium has played to its end, mode() is Stopped and positionMs() equals lengthMs().
// - A length the device does not know reads as kUnknownLengthMs.
// - Between calls the device does nothing the program can see: state is read when it is asked for.
// - eject() opens the drive's door and leaves the device open in mode Open, without a medium: length,
//   position and tracks are 0, stop() and pause() change nothing, play() and seek() are refused.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace media {

// The modes of the media control interface, numbered from "not ready" as the media player control reports
// them (vcl::TMPModes names these same values).
enum class Mode : int {
    NotReady = 0,
    Stopped = 1,
    Playing = 2,
    Recording = 3,
    Seeking = 4,
    Paused = 5,
    Open = 6,
};

// What a medium says about itself, in UTF-8; a text it does not give is empty.
struct Tags {
    std::string title;
    std::string artist;
    std::string album;
};

// A caller finds the end by position >= length, so a length the device does not know is long, not 0: a day.
inline constexpr std::int64_t kUnknownLengthMs = 24LL * 60 * 60 * 1000;

class MediaDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MediaDevice {
public:
    virtual ~MediaDevice() = default;

    // Opens a local file; a relative name is looked up from the process's current folder.
    virtual void openFile(const std::string& fileName) = 0;
    // Opens the audio CD in the default drive.
    virtual void openCD() = 0;
    virtual void close() = 0;  // nothing happens when nothing is open
    virtual bool isOpen() const = 0;

    virtual void play() = 0;    // from the current position
    virtual void pause() = 0;
    virtual bool resume() = 0;  // false when the device cannot resume
    virtual void stop() = 0;    // keeps the position
    virtual void seek(std::int64_t ms) = 0;  // moves there and rests (mode Stopped)

    virtual Mode mode() = 0;  // NotReady when nothing is open
    virtual std::int64_t lengthMs() = 0;
    virtual std::int64_t positionMs() = 0;

    // The open medium's tags as far as the device has read them: a file's are read while it opens.
    virtual Tags tags() = 0;

    // Audio CD layout; a file has no tracks (0).
    virtual int trackCount() = 0;
    virtual std::int64_t trackStartMs(int track) = 0;  // track counts from 1

    virtual bool canEject() = 0;  // an audio CD in a drive with a door
    virtual void eject() = 0;

    // The native window in which a medium with pictures shows them, asked for only when one opens that has
    // pictures (on the thread that opens it): a window that costs its maker something is made only then.
    // None, or a window of 0: the pictures go nowhere.
    using DisplayWindow = std::function<std::uintptr_t()>;
    virtual void setDisplayWindow(DisplayWindow window) = 0;
};

}  // namespace media
