// The GStreamer media device as a module of its own, loaded when the program first plays something:
// until then the program maps none of GStreamer's libraries, which makes its start quicker and smaller.
#pragma once

#include "platform/media/GstMediaDevice.h"
#include "platform/media/MediaDevice.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace media {

// The module's file name, and the name of the function in it that makes a device.
inline constexpr const char* kGstModuleFile = "vivarido-gstreamer.so";
inline constexpr const char* kGstModuleEntry = "vivarido_make_gst_media_device";
using GstModuleEntry = MediaDevice* (*)(const GstMediaDeviceOptions& options);
// The one that starts GStreamer (GstMediaDevice::startGStreamer), and the one that opens a file ahead
// (GstMediaDevice::openAhead).
inline constexpr const char* kGstStartEntry = "vivarido_start_gst";
using GstStartEntry = void (*)();
inline constexpr const char* kGstOpenAheadEntry = "vivarido_open_gst_medium_ahead";
using GstOpenAheadEntry = void (*)(const std::string& fileName);

// Where the module is looked for, for the program at `executable`, in this order: beside it (a build),
// then in the library folder of an installed program.
struct GstModulePlaces {
    std::string beside;
    std::string installed;
};
GstModulePlaces gstModulePlaces(const std::string& executable);

// The first of those places that exists (or, with neither, the one beside the program).
std::string gstModulePath(const std::string& executable);

// Loads the module (once per path; it stays loaded) and makes a device with it. A module that is missing
// or broken throws MediaDeviceError naming it.
std::unique_ptr<MediaDevice> loadGstMediaDevice(const std::string& modulePath, const GstMediaDeviceOptions& options);

// Makes devices with the module of the program at `executable` (what a DeferredMediaDevice calls). While
// the module cannot be loaded every call throws MediaDeviceError, and the first one also tells, in one
// line, which file was looked for, where, and why it could not be loaded: a user who sees "Having trouble
// playing song." for every song finds the cause once on standard error, not once a song.
class GstModuleLoader {
public:
    using Tell = std::function<void(const std::string& line)>;
    GstModuleLoader(std::string executable, GstMediaDeviceOptions options, Tell tell);

    std::unique_ptr<MediaDevice> operator()();

private:
    std::string executable_;
    GstMediaDeviceOptions options_;
    Tell tell_;
    bool told_ = false;
};

// The song a start is about to play, opened on a thread of its own while the program makes its window: the
// module and GStreamer load, and the song rests at its start until the player's own open takes it
// (GstMediaDevice::openAhead). With no song nothing is loaded, so a start with nothing to play maps none
// of GStreamer. Quiet about failures: the player's own open of the song says why.
//
// A start that turns out to hand its song to a player already running opens nothing: once GStreamer has
// started, the thread waits to be told whether this start plays the song (letOpen). Told nothing, it opens
// nothing.
class GstWarmUp {
public:
    GstWarmUp(const std::string& executable, const std::string& song);
    // Whether this start plays the song itself; only the first answer counts.
    void letOpen(bool open);
    // Waits for the thread, though not for one that hangs (a song on a dead network mount): the program
    // ends all the same.
    ~GstWarmUp();
    GstWarmUp(const GstWarmUp&) = delete;
    GstWarmUp& operator=(const GstWarmUp&) = delete;

private:
    std::thread thread_;
    std::promise<bool> open_;
    bool answered_ = false;
    std::future<void> done_;
};

}  // namespace media
