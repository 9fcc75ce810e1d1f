#include "platform/media/GstMediaModule.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <utility>

namespace media {
namespace {

std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// "/usr/bin/../lib/vivarido/" as "/usr/lib/vivarido/": the program's own path has no links in it.
std::string tidyFolderOf(const std::string& path)
{
    return std::filesystem::path(folderOf(path)).lexically_normal().string();
}

}  // namespace

GstModulePlaces gstModulePlaces(const std::string& executable)
{
    const std::string folder = folderOf(executable);
    return {folder + kGstModuleFile, folder + VIVARIDO_MODULE_DIR_FROM_BIN "/" + kGstModuleFile};
}

std::string gstModulePath(const std::string& executable)
{
    const GstModulePlaces places = gstModulePlaces(executable);
    if (::access(places.beside.c_str(), F_OK) != 0 && ::access(places.installed.c_str(), F_OK) == 0)
        return places.installed;
    return places.beside;
}

namespace {

void* openGstModule(const std::string& modulePath)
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
        throw MediaDeviceError("Media files cannot be played: the media module could not be loaded ("
                               + std::string(::dlerror()) + ").");
    return module;
}

}  // namespace

std::unique_ptr<MediaDevice> loadGstMediaDevice(const std::string& modulePath, const GstMediaDeviceOptions& options)
{
    void* module = openGstModule(modulePath);
    auto entry = reinterpret_cast<GstModuleEntry>(::dlsym(module, kGstModuleEntry));
    if (entry == nullptr)
        throw MediaDeviceError("Media files cannot be played: " + modulePath + " is not the player's media module.");
    return std::unique_ptr<MediaDevice>(entry(options));
}

GstModuleLoader::GstModuleLoader(std::string executable, GstMediaDeviceOptions options, Tell tell)
    : executable_(std::move(executable)), options_(std::move(options)), tell_(std::move(tell))
{
}

std::unique_ptr<MediaDevice> GstModuleLoader::operator()()
{
    try {
        return loadGstMediaDevice(gstModulePath(executable_), options_);
    } catch (const MediaDeviceError& error) {
        if (!told_) {
            const GstModulePlaces places = gstModulePlaces(executable_);
            tell_(std::string("vivarido: ") + error.what() + " The player looks for " + kGstModuleFile
                  + " beside itself, in " + tidyFolderOf(places.beside) + ", and then in " + tidyFolderOf(places.installed)
                  + ".");
            told_ = true;
        }
        throw MediaDeviceError("Media files cannot be played: the media module could not be loaded.");
    }
}

GstWarmUp::GstWarmUp(const std::string& executable, const std::string& song)
{
    if (song.empty())
        return;
    std::promise<void> done;
    done_ = done.get_future();
    thread_ = std::thread([modulePath = gstModulePath(executable), song, open = open_.get_future(),
                           done = std::move(done)]() mutable {
        try {
            void* module = openGstModule(modulePath);
            const auto start = reinterpret_cast<GstStartEntry>(::dlsym(module, kGstStartEntry));
            const auto openAhead = reinterpret_cast<GstOpenAheadEntry>(::dlsym(module, kGstOpenAheadEntry));
            if (start && openAhead) {
                start();
                if (open.get())
                    openAhead(song);
            }
        } catch (const MediaDeviceError&) {
        }
        done.set_value();
    });
}

void GstWarmUp::letOpen(bool open)
{
    if (!std::exchange(answered_, true))
        open_.set_value(open);
}

GstWarmUp::~GstWarmUp()
{
    letOpen(false);
    if (!thread_.joinable())
        return;
    if (done_.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        thread_.join();
    else
        thread_.detach();
}

}  // namespace media
