// The real media device: local files and audio CDs played through GStreamer's playbin.
#pragma once

#include "platform/media/MediaDevice.h"
#include "platform/mixer/SoftwareSynth.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// GStreamer's types, declared here so the program above this layer never includes GStreamer.
typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace media {

struct GstMediaDeviceOptions {
    // A gst-launch style description of the audio output; tests pass "fakesink sync=true".
    std::string audioSink = "autoaudiosink";
    // The CD drive; a BIN/CUE image works as well, which is how the tests play a disc.
    std::string cdDevice = "/dev/cdrom";
    // The software synthesizer's volume and mute, which MIDI playback follows; none: full and unmuted.
    mixer::SoftwareSynth* synth = nullptr;
    // Opens the door of the drive named; true when it opened. None: libcdio asks the drive, which must be a
    // block device. Tests of a disc image give their own door.
    std::function<bool(const std::string& drive)> openDoor = nullptr;
};

class GstMediaDevice final : public MediaDevice {
public:
    explicit GstMediaDevice(GstMediaDeviceOptions options = {});
    // Opens the file on the calling thread and keeps it at rest at its start, for the process's next
    // openFile of that file, by any device with the same sound output, to take at once; an open of anything
    // else lets it go. Only the first call counts. A file that cannot be opened leaves nothing, and the open
    // that follows says why. Meant for a start-up thread while the program makes its window.
    static void openAhead(const std::string& fileName, GstMediaDeviceOptions options = {});
    // Starts GStreamer in this process, once: what every open does first. Throws MediaDeviceError when it
    // cannot start.
    static void startGStreamer();
    ~GstMediaDevice() override;
    GstMediaDevice(const GstMediaDevice&) = delete;
    GstMediaDevice& operator=(const GstMediaDevice&) = delete;

    void openFile(const std::string& fileName) override;
    void openCD() override;
    void close() override;
    bool isOpen() const override;

    void play() override;
    void pause() override;
    bool resume() override;
    void stop() override;
    void seek(std::int64_t ms) override;

    Mode mode() override;
    std::int64_t lengthMs() override;
    std::int64_t positionMs() override;

    Tags tags() override;

    int trackCount() override;
    std::int64_t trackStartMs(int track) override;

    bool canEject() override;
    void eject() override;

    void setDisplayWindow(DisplayWindow window) override;

    // Whether the open medium is the one opened ahead.
    bool tookMediumAhead() const { return tookMediumAhead_; }

private:
    // Builds playbin for the URI and waits (bounded) until it rests at the start; throws on failure. A file
    // whose LAME tag ffmpeg wrote gives the tag's place, so that its encoder's silence is left out.
    void openUri(const std::string& uri, bool isCD, std::optional<std::uint64_t> ffmpegLameTag = std::nullopt);
    // What follows the preroll: the streams checked, pictures, the disc's layout, the synthesizer.
    void finishOpen();
    void preroll();
    // Starts the medium again with a sink that draws into the display window, if one works here.
    void showPicturesInWindow();
    // Lets go of the medium and the pipeline playing it.
    void release();
    [[noreturn]] void failOpen(const std::string& text);
    std::string openErrorText(GstMessage* error, const std::string& missingCaps) const;
    void prepareCD();
    // Reads the disc afresh when the source is on its last track or past it, where a seek is unsafe.
    void startDiscAfreshAtItsEnd();
    bool moveToTrackOf(std::int64_t ms);  // true when that is the target itself
    // Tunes the MIDI synthesizer, if the medium is played by one, and makes it follow the synth level.
    void prepareMidi();
    void applySynthLevel();
    static GstElement* makeDiscardingVideoSink();
    // The first of the X sinks that can open the display; empty when none can.
    static std::string workingVideoSinkFactory();
    void requireOpen() const;
    void requireMedium() const;  // open, and not with the drive's door open
    // Reads what GStreamer's threads have posted since the last call; the end of the medium arrives here.
    void readBus();
    void markAtEnd();
    std::int64_t knownLengthMs() const;      // -1 when unknown
    std::int64_t queriedDurationMs() const;  // -1 when unknown
    std::int64_t queriedPositionMs() const;  // -1 when unknown

    GstMediaDeviceOptions options_;
    DisplayWindow displayWindow_;
    std::uintptr_t windowId_ = 0;  // where the open medium's pictures go; 0 for nowhere
    std::string videoSinkFactory_;  // empty: pictures go nowhere

    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    bool isCD_ = false;
    bool ejected_ = false;  // open with the drive's door open: no medium
    bool isMidi_ = false;
    int synthSubscription_ = 0;
    Mode mode_ = Mode::NotReady;
    bool atEnd_ = false;
    bool tookMediumAhead_ = false;
    std::int64_t endMs_ = 0;  // the length once the end has been reached
    std::int64_t lastPositionMs_ = 0;
    std::vector<std::int64_t> trackStarts_;
    std::int64_t discLengthMs_ = 0;
};

}  // namespace media
