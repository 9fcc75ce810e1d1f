#include "platform/media/GstMediaModule.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

namespace media {

std::string gstModulePath(const std::string& executable)
{
    const std::string folder = executable.substr(0, executable.rfind('/') + 1);
    const std::string beside = folder + kGstModuleFile;
    const std::string installed = folder + VIVARIDO_MODULE_DIR_FROM_BIN "/" + kGstModuleFile;
    if (::access(beside.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0)
        return installed;
    return beside;
}

std::unique_ptr<MediaDevice> loadGstMediaDevice(const std::string& modulePath, const GstMediaDeviceOptions& options)
{
    // GStreamer's streaming threads come and go with every medium, and each would take a malloc arena of its
    // own that keeps its memory: a long session would grow song by song. From here on new threads share
    // the arenas made so far.
    mallopt(M_ARENA_MAX, 2);
    // Never closed: GStreamer and its plugins cannot be unloaded safely.
    void* module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw MediaDeviceError("Media files cannot be played: the player's media part could not be loaded ("
                               + std::string(::dlerror()) + ").");
    auto entry = reinterpret_cast<GstModuleEntry>(::dlsym(module, kGstModuleEntry));
    if (entry == nullptr)
        throw MediaDeviceError("Media files cannot be played: " + modulePath + " is not the player's media part.");
    return std::unique_ptr<MediaDevice>(entry(options));
}

}  // namespace media
