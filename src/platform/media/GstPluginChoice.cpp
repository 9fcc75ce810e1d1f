#include "platform/media/GstPluginChoice.h"

#include <gst/gst.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace media {
namespace {

// Set while GStreamer knows the lean plug-ins only.
std::atomic<bool> narrow{false};

// What GStreamer reads to find its plug-ins and its registry; a user who set any of these has chosen.
constexpr const char* kUserChoices[] = {"GST_REGISTRY", "GST_REGISTRY_1_0", "GST_PLUGIN_SYSTEM_PATH",
                                        "GST_PLUGIN_SYSTEM_PATH_1_0"};

bool userChosePlugins()
{
    for (const char* name : kUserChoices)
        if (std::getenv(name) != nullptr)
            return true;
    return false;
}

// Where GStreamer looks for the user's own plug-ins when left to itself.
std::string userPluginDir()
{
    return std::string(g_get_user_data_dir()) + "/gstreamer-1.0/plugins";
}

// A home folder may be shared by machines of several kinds, as GStreamer's own registry allows for.
std::string choiceFolder()
{
    struct utsname machine {};
    ::uname(&machine);
    return std::string(g_get_user_cache_dir()) + "/vivarido/gstreamer-1.0/" + machine.machine;
}

// WMA/ASF's decoders are libav's, whose 700 elements are most of what the lean choice leaves out.
constexpr const char* kWmaDecoders = "libav";

bool namedAsWma(const std::string& fileName)
{
    std::string extension = fs::path(fileName).extension();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".wma" || extension == ".asf" || extension == ".wmv";
}

}  // namespace

const std::vector<std::string>& leanPlugins()
{
    static const std::vector<std::string> plugins = {
        // playbin, its sources, its queues and its type finding
        "coreelements", "playback", "typefindfunctions",
        // MP3 with its tags, WAVE (plain and telephone coded), MIDI and karaoke, audio CDs, ASF's container
        "audioparsers", "mpg123", "id3demux", "apetag", "wavparse", "alaw", "mulaw", "midi", "fluidsynthmidi",
        "cdio", "asf",
        // the sound outputs autoaudiosink chooses from, and the conversions before them
        "autodetect", "pulseaudio", "pipewire", "alsa", "jack", "oss4", "ossaudio", "audioconvert",
        "audioresample", "volume",
        // the chain that shows pictures in the player's window (older GStreamer: convert and scale apart)
        "videoconvertscale", "videoconvert", "videoscale", "deinterlace", "videofilter", "xvimagesink",
        "ximagesink"};
    return plugins;
}

bool linkPlugins(const std::string& folder, const std::string& pluginDir, const std::vector<std::string>& names)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return false;
    std::set<std::string> wanted;
    for (const auto& name : names) {
        const fs::path file = fs::path(pluginDir) / ("libgst" + name + ".so");
        if (!fs::is_regular_file(file, error))
            continue;
        const std::string linkName = file.filename();
        wanted.insert(linkName);
        const fs::path link = fs::path(folder) / linkName;
        if (fs::is_symlink(link, error) && fs::read_symlink(link, error) == file)
            continue;
        // Made under a hidden name and renamed into place, so that a player starting at the same moment
        // sees the old link or the new one. GStreamer passes over names that do not end in ".so".
        const fs::path made = fs::path(folder) / ("." + linkName + "." + std::to_string(::getpid()));
        fs::remove(made, error);
        fs::create_symlink(file, made, error);
        if (!error)
            fs::rename(made, link, error);
        if (error) {
            std::error_code ignored;
            fs::remove(made, ignored);
            return false;
        }
    }
    // Anything else would be read as a plug-in (folders are searched too); the hidden links are those of
    // players linking at this moment.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename();
        if (wanted.count(name) != 0 || (name.front() == '.' && entry->is_symlink() && !entry->is_directory()))
            continue;
        fs::remove_all(entry->path(), error);
    }
    return !error;
}

bool initGstreamerWithLeanPlugins(const std::string& firstFile, GError** error)
{
    if (gst_is_initialized())
        return true;
    // A run that starts with WMA keeps a choice of its own, with WMA's decoders: it then opens as fast as
    // with all plug-ins, where letting them in would cost a scan of all.
    std::vector<std::string> plugins = leanPlugins();
    std::string folder = choiceFolder() + "/lean";
    if (namedAsWma(firstFile)) {
        plugins.emplace_back(kWmaDecoders);
        folder += "-wma";
    }
    const bool lean = !userChosePlugins() && linkPlugins(folder + "/plugins", VIVARIDO_GST_PLUGIN_DIR, plugins);
    // GStreamer reads its plug-in folders and registry from the environment only. They are taken out
    // again at once, so that no program started from here (a browser playing video) inherits them.
    if (lean) {
        ::setenv("GST_REGISTRY_1_0", (folder + "/registry.bin").c_str(), 1);
        ::setenv("GST_PLUGIN_SYSTEM_PATH_1_0", (folder + "/plugins").c_str(), 1);
    }
    const bool started = gst_init_check(nullptr, nullptr, error);
    if (lean) {
        ::unsetenv("GST_REGISTRY_1_0");
        ::unsetenv("GST_PLUGIN_SYSTEM_PATH_1_0");
    }
    narrow = lean && started;
    return started;
}

bool allPluginsKnown()
{
    return !narrow;
}

bool letAllPluginsIn()
{
    if (!narrow.exchange(false))
        return false;
    // Plug-ins known already are passed over; the others are read by GStreamer's scanner process.
    GstRegistry* registry = gst_registry_get();
    gst_registry_scan_path(registry, VIVARIDO_GST_PLUGIN_DIR);
    gst_registry_scan_path(registry, userPluginDir().c_str());
    return true;
}

}  // namespace media
