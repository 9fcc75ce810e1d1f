// The module's one entry point: the loader finds it by name.
#include "platform/media/GstMediaModule.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) media::MediaDevice*
vivarido_make_gst_media_device(const media::GstMediaDeviceOptions& options)
{
    return new media::GstMediaDevice(options);
}

static_assert(std::is_same_v<decltype(&vivarido_make_gst_media_device), media::GstModuleEntry>);
