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
    // Memory that playing frees must go back to the system, or a long session grows song by song.
    // GStreamer's streaming threads come and go with every medium, and each would take a malloc arena of
    // its own that keeps its memory: from here on new threads share the arenas made so far.
    mallopt(M_ARENA_MAX, 2);
    // Large blocks (the synthesizer's sound font, some 6 MB a MIDI song) are mapped and unmapped on their
    // own. Left to itself, glibc raises this threshold after the first such block is freed and puts the
    // next ones in the heaps, where their memory stays with the process once freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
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
