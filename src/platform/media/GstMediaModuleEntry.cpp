// The module's entry points: the loader finds them by name.
#include "platform/media/GstMediaModule.h"

#include <type_traits>

// Exports three unmangled names for dlsym, each forwarding to GstMediaDevice.
extern "C" __attribute__((visibility("default"))) media::MediaDevice*
vivarido_make_gst_media_device(const media::GstMediaDeviceOptions& options)
{
    // Ownership passes to the caller; loadGstMediaDevice wraps the raw pointer in a unique_ptr.
    return new media::GstMediaDevice(options);
}

extern "C" __attribute__((visibility("default"))) void vivarido_start_gst()
{
    media::GstMediaDevice::startGStreamer();
}

extern "C" __attribute__((visibility("default"))) void vivarido_open_gst_medium_ahead(const std::string& fileName)
{
    // Uses default options, as the signature carries only the file name.
    media::GstMediaDevice::openAhead(fileName);
}

// The loader casts dlsym's untyped result, so only these checks catch a signature that drifts.
static_assert(std::is_same_v<decltype(&vivarido_make_gst_media_device), media::GstModuleEntry>);
static_assert(std::is_same_v<decltype(&vivarido_start_gst), media::GstStartEntry>);
static_assert(std::is_same_v<decltype(&vivarido_open_gst_medium_ahead), media::GstOpenAheadEntry>);
