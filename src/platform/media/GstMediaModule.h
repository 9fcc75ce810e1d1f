// The GStreamer media device as a module of its own, loaded when the program first plays something:
// until then the program maps none of GStreamer's libraries, which makes its start quicker and smaller.
#pragma once

#include "platform/media/GstMediaDevice.h"
#include "platform/media/MediaDevice.h"

#include <memory>
#include <string>

namespace media {

// The module's file name, and the name of the function in it that makes a device.
inline constexpr const char* kGstModuleFile = "vivarido-gstreamer.so";
inline constexpr const char* kGstModuleEntry = "vivarido_make_gst_media_device";
using GstModuleEntry = MediaDevice* (*)(const GstMediaDeviceOptions& options);

// Where the module lies for the program at `executable`: beside it in a build, in the library folder of
// an installed program; the first of these that exists (or, with neither, the one beside it).
std::string gstModulePath(const std::string& executable);

// Loads the module (once per path; it stays loaded) and makes a device with it. A module that is missing
// or broken throws MediaDeviceError naming it.
std::unique_ptr<MediaDevice> loadGstMediaDevice(const std::string& modulePath, const GstMediaDeviceOptions& options);

}  // namespace media
