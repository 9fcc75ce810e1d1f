// The real media device: local files and audio CDs played through GStreamer's playbin.
#include "platform/media/GstMediaDevice.h"

#include "platform/media/LameTag.h"

#include <cdio/cdio.h>
#include <gst/audio/gstaudiocdsrc.h>
#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include <fcntl.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace media {
namespace {

constexpr std::int64_t kNsPerMs = 1000000;
// A CD drive may need to spin up before it answers; a file answers at once or never.
constexpr std::chrono::seconds kFileOpenBound{5};
constexpr std::chrono::seconds kCDOpenBound{20};
constexpr GstClockTime kSettleBound = 3 * GST_SECOND;
// How long an open waits for the medium being opened ahead: the file's own bound, and GStreamer's start.
constexpr std::chrono::seconds kAheadBound{10};
// fluiddec's own gain (0.2) is far quieter than other music; this is loud without clipping chords.
constexpr double kMidiGain = 0.6;

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
void freeChars(gchar* p) { g_free(p); }
void freeError(GError* p) { g_error_free(p); }
void unrefMessage(GstMessage* p) { gst_message_unref(p); }
void unrefObject(GstObject* p) { gst_object_unref(p); }
using GCharPtr = std::unique_ptr<gchar, Deleter<gchar, freeChars>>;
using GErrorPtr = std::unique_ptr<GError, Deleter<GError, freeError>>;
using MessagePtr = std::unique_ptr<GstMessage, Deleter<GstMessage, unrefMessage>>;
using ObjectPtr = std::unique_ptr<GstObject, Deleter<GstObject, unrefObject>>;

// Decoders preferred over GStreamer's own ranking. libav's MP3 decoder has the same rank as the dedicated
// one and wins by name, and loading libav maps some 140 further libraries (over 30 MB while an MP3 plays).
// A format with no dedicated decoder (WMA) still goes to libav, which is then loaded for it alone; a
// decoder that is not installed leaves the choice to GStreamer.
struct PreferredDecoder {
    const char* feature;
    GstRank rank;
};
constexpr PreferredDecoder kPreferredDecoders[] = {
    {"mpg123audiodec", GST_RANK_PRIMARY},  // MP3
    {"faad", static_cast<GstRank>(GST_RANK_PRIMARY + 1)},  // AAC (.m4a): libav's decoder is primary too
    // MIDI and karaoke: the synthesizer whose gain and level the device sets, ahead of any other.
    {"fluiddec", GST_RANK_PRIMARY},
};

// A decoder the user ranked himself (GST_PLUGIN_FEATURE_RANK) keeps his rank.
void preferDedicatedDecoders()
{
    const char* userRanks = std::getenv("GST_PLUGIN_FEATURE_RANK");
    for (const auto& preferred : kPreferredDecoders) {
        if (userRanks != nullptr && std::strstr(userRanks, preferred.feature) != nullptr)
            continue;
        if (GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), preferred.feature)) {
            gst_plugin_feature_set_rank(feature, preferred.rank);
            gst_object_unref(feature);
        }
    }
}

// GStreamer as the system has it: its own registry of the installed plug-ins, kept and brought up to date
// by GStreamer in the user's cache, and the user's GST_* settings. The player sets no environment for it
// and keeps no files of its own.
void initGstreamer()
{
    static const std::string failure = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            GErrorPtr owned(error);
            return std::string("GStreamer could not start: ") + (error ? error->message : "unknown reason");
        }
        preferDedicatedDecoders();
        return std::string();
    }();
    if (!failure.empty())
        throw MediaDeviceError(failure);
}

bool hasElement(const char* factoryName)
{
    ObjectPtr factory(GST_OBJECT(gst_element_factory_find(factoryName)));
    return factory != nullptr;
}

// The folders fluiddec looks in for a sound font, in the same order it uses.
bool midiSoundFontInstalled()
{
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        for (const char* sub : {"sounds/sf3", "sounds/sf2", "soundfonts"}) {
            GCharPtr path(g_build_filename(*dir, sub, nullptr));
            if (GDir* folder = g_dir_open(path.get(), 0, nullptr)) {
                const bool any = g_dir_read_name(folder) != nullptr;
                g_dir_close(folder);
                if (any)
                    return true;
            }
        }
    }
    return false;
}

std::string capsNameOfMissingPlugin(GstMessage* message)
{
    const GstStructure* s = gst_message_get_structure(message);
    if (s == nullptr || !gst_structure_has_name(s, "missing-plugin"))
        return {};
    GstCaps* caps = nullptr;
    if (!gst_structure_get(s, "detail", GST_TYPE_CAPS, &caps, nullptr) || caps == nullptr)
        return "an unknown kind of stream";
    std::string name = gst_caps_is_empty(caps) || gst_caps_is_any(caps)
        ? std::string("an unknown kind of stream")
        : gst_structure_get_name(gst_caps_get_structure(caps, 0));
    gst_caps_unref(caps);
    return name;
}

// Runs on a streaming thread just before the first picture. It only hands the sink the window, which
// is fixed for the pipeline's life, and touches nothing else of the program's.
GstBusSyncReply attachWindow(GstBus*, GstMessage* message, gpointer windowId)
{
    if (!gst_is_video_overlay_prepare_window_handle_message(message))
        return GST_BUS_PASS;
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)),
                                        reinterpret_cast<guintptr>(windowId));
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool madeBy(GstElement* element, const char* factoryName)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory != nullptr && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
}

// Runs on the streaming thread that sets the element up, the same thread that then loads the synthesizer's
// sound font. fluidsynth loads it with a team of OpenMP workers, which stay with that (pooled, long-lived)
// thread for good: a session of MIDI songs would gather idle workers. One thread loads a font as well.
// It touches nothing of the program's.
void limitSynthesizerThreads(GstElement*, GstElement* element, gpointer)
{
    if (madeBy(element, "fluiddec"))
        omp_set_num_threads(1);
}

// ffmpeg's MP3s carry LAME's gapless fields (the encoder's delay and padding) in a tag under ffmpeg's own name,
// which GStreamer's parser does not read: it then plays the 25 ms of silence that the encoder put before the
// music, and some after it. The source therefore hands on the tag's first bytes under LAME's name, and the
// parser leaves the silence out as it does for a file of LAME's own. It runs on the thread that reads the file,
// and touches nothing but the bytes read.
GstPadProbeReturn renameLameTag(GstPad*, GstPadProbeInfo* info, gpointer tagAt)
{
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) == 0 || GST_PAD_PROBE_INFO_BUFFER(info) == nullptr)
        return GST_PAD_PROBE_OK;
    const std::uint64_t at = *static_cast<const std::uint64_t*>(tagAt);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const guint64 offset = GST_BUFFER_OFFSET(buffer);
    const gsize size = gst_buffer_get_size(buffer);
    if (offset == GST_BUFFER_OFFSET_NONE || offset >= at + kLameTagNameSize || offset + size <= at)
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    // A read may end within the name; each byte is renamed where it comes, and only while it is ffmpeg's.
    for (std::uint64_t i = 0; i < kLameTagNameSize; ++i) {
        if (at + i < offset || at + i >= offset + size)
            continue;
        char byte = 0;
        gst_buffer_extract(buffer, at + i - offset, &byte, 1);
        if (byte == "Lavc"[i] || byte == "Lavf"[i])
            gst_buffer_fill(buffer, at + i - offset, &kLameTagName[i], 1);
    }
    return GST_PAD_PROBE_OK;
}

void freeTagPlace(gpointer tagAt)
{
    delete static_cast<std::uint64_t*>(tagAt);
}

// Runs as playbin makes the file's source, on the thread that opens the medium, and again if the medium
// starts afresh.
void renameLameTagOfSource(GstElement*, GstElement* source, gpointer tagAt)
{
    GstPad* pad = gst_element_get_static_pad(source, "src");
    if (pad == nullptr)
        return;
    // The parser may read the file in either mode, and reads its start again after a seek there.
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_PUSH |
                                                   GST_PAD_PROBE_TYPE_PULL),
                      renameLameTag, new std::uint64_t(*static_cast<const std::uint64_t*>(tagAt)), freeTagPlace);
    gst_object_unref(pad);
}

void closeTagPlace(gpointer tagAt, GClosure*)
{
    freeTagPlace(tagAt);
}

std::string fileError(const std::string& fileName, const char* what)
{
    return "Cannot open \"" + fileName + "\": " + what;
}

// Checked before GStreamer sees the name: its file source would block for ever on a named pipe and
// reports folders and unreadable files only vaguely.
struct stat checkedFile(const std::string& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        throw MediaDeviceError(fileError(fileName, errno == ENOENT || errno == ENOTDIR
                                                       ? "the file does not exist."
                                                       : std::strerror(errno)));
    if (S_ISDIR(info.st_mode))
        throw MediaDeviceError(fileError(fileName, "it is a folder, not a media file."));
    if (!S_ISREG(info.st_mode))
        throw MediaDeviceError(fileError(fileName, "it is not a regular file."));
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw MediaDeviceError(fileError(fileName, std::strerror(errno)));
    ::close(fd);
    return info;
}

std::string fileUri(const std::string& fileName)
{
    GError* error = nullptr;
    GCharPtr uri(gst_filename_to_uri(fileName.c_str(), &error));
    if (!uri) {
        GErrorPtr owned(error);
        throw MediaDeviceError(fileError(fileName, error ? error->message : "no usable file name."));
    }
    return uri.get();
}

// The same file, unchanged: a medium opened ahead is taken only for the file as it was then.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::string audioSink;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& info, const std::string& audioSink)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
            audioSink};
}

// The one medium opened ahead in this process, at rest at its start, until an open takes it or lets it go.
struct MediumAhead {
    GstElement* pipeline = nullptr;
    GstBus* bus = nullptr;
    FileIdentity file;
};

void releaseMedium(const MediumAhead& medium)
{
    gst_element_set_state(medium.pipeline, GST_STATE_NULL);
    gst_object_unref(medium.bus);
    gst_object_unref(medium.pipeline);
}

class AheadSlot {
public:
    // False when a medium is being opened ahead already or waits: only the first one counts.
    bool beginOpening()
    {
        const std::lock_guard hold(lock_);
        if (opening_ || medium_ || givenUp_)
            return false;
        opening_ = true;
        return true;
    }
    void finishOpening(std::optional<MediumAhead> medium)
    {
        bool keep = false;
        {
            const std::lock_guard hold(lock_);
            keep = !givenUp_;
            if (keep)
                medium_ = medium;
            opening_ = false;
        }
        if (medium && !keep)
            releaseMedium(*medium);
        done_.notify_all();
    }
    // Waits for an opening under way, but not for ever: one that hangs (on a dead network mount, say) is
    // given up, and lets go of its medium itself if it ever ends.
    std::optional<MediumAhead> take()
    {
        std::unique_lock hold(lock_);
        if (givenUp_ || !done_.wait_for(hold, kAheadBound, [this] { return !opening_; })) {
            givenUp_ = true;
            return std::nullopt;
        }
        return std::exchange(medium_, std::nullopt);
    }

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool opening_ = false;
    bool givenUp_ = false;
    std::optional<MediumAhead> medium_;
};

AheadSlot& ahead()
{
    static AheadSlot slot;
    return slot;
}

}  // namespace

void GstMediaDevice::openAhead(const std::string& fileName, GstMediaDeviceOptions options)
{
    if (!ahead().beginOpening())
        return;
    std::optional<MediumAhead> medium;
    try {
        // A device of its own, tied to nothing of the program's: the synthesizer's level and the display
        // window are the real device's, which applies them when it takes the medium.
        options.synth = nullptr;
        options.openDoor = nullptr;
        GstMediaDevice opener(options);
        initGstreamer();
        // The file as it is before it is read: a change while it opens is a change.
        const FileIdentity file = identityOf(checkedFile(fileName), opener.options_.audioSink);
        opener.openUri(fileUri(fileName), false, ffmpegLameTagAt(fileName));
        medium = MediumAhead{std::exchange(opener.pipeline_, nullptr), std::exchange(opener.bus_, nullptr), file};
    } catch (const MediaDeviceError&) {
        // The open that the player makes itself says why.
    }
    ahead().finishOpening(medium);
}

void GstMediaDevice::startGStreamer()
{
    initGstreamer();
}

GstMediaDevice::GstMediaDevice(GstMediaDeviceOptions options) : options_(std::move(options))
{
    if (options_.synth)
        synthSubscription_ = options_.synth->subscribe([this](const mixer::SoftwareSynth::Level&) {
            if (isMidi_)
                applySynthLevel();
        });
}

GstMediaDevice::~GstMediaDevice()
{
    if (options_.synth)
        options_.synth->unsubscribe(synthSubscription_);
    close();
}

void GstMediaDevice::openFile(const std::string& fileName)
{
    close();
    initGstreamer();
    const FileIdentity file = identityOf(checkedFile(fileName), options_.audioSink);
    if (const auto medium = ahead().take()) {
        if (medium->file == file) {
            pipeline_ = medium->pipeline;
            bus_ = medium->bus;
            tookMediumAhead_ = true;
            finishOpen();
            return;
        }
        releaseMedium(*medium);
    }
    openUri(fileUri(fileName), false, ffmpegLameTagAt(fileName));
}

void GstMediaDevice::openCD()
{
    close();
    initGstreamer();
    if (const auto medium = ahead().take())
        releaseMedium(*medium);
    // playbin would otherwise pick cdparanoiasrc, which reads neither images nor some drives.
    GstPluginFeature* source = gst_registry_lookup_feature(gst_registry_get(), "cdiocddasrc");
    if (source == nullptr)
        throw MediaDeviceError("Audio CDs cannot be played: GStreamer's CD audio source (cdiocddasrc) "
                               "is not installed.");
    gst_plugin_feature_set_rank(source, GST_RANK_PRIMARY + 1);
    gst_object_unref(source);

    // The device travels in the URI ("cdda://device#track"), so no callback is needed to set it.
    GCharPtr device(g_uri_escape_string(options_.cdDevice.c_str(), "/", FALSE));
    openUri(std::string("cdda://") + device.get() + "#1", true);
}

void GstMediaDevice::openUri(const std::string& uri, bool isCD, std::optional<std::uint64_t> ffmpegLameTag)
{
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (pipeline_ == nullptr)
        throw MediaDeviceError("GStreamer's playbin element is not installed.");
    gst_object_ref_sink(pipeline_);
    bus_ = gst_element_get_bus(pipeline_);
    g_signal_connect(pipeline_, "element-setup", G_CALLBACK(limitSynthesizerThreads), nullptr);
    if (ffmpegLameTag)
        g_signal_connect_data(pipeline_, "source-setup", G_CALLBACK(renameLameTagOfSource),
                              new std::uint64_t(*ffmpegLameTag), closeTagPlace, static_cast<GConnectFlags>(0));
    isCD_ = isCD;

    GError* error = nullptr;
    GstElement* audioSink = gst_parse_bin_from_description(options_.audioSink.c_str(), TRUE, &error);
    if (audioSink == nullptr) {
        GErrorPtr owned(error);
        failOpen("The sound output \"" + options_.audioSink + "\" cannot be made: " +
                 (error ? error->message : "unknown reason"));
    }
    // Pictures go nowhere until the medium turns out to have some: an audio file then never loads the
    // window's sink, its X libraries or its display connection.
    g_object_set(pipeline_, "audio-sink", audioSink, "video-sink", makeDiscardingVideoSink(), "uri", uri.c_str(),
                 nullptr);
    preroll();
    finishOpen();
}

void GstMediaDevice::finishOpen()
{
    gint audioStreams = 0;
    gint videoStreams = 0;
    g_object_get(pipeline_, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
    if (audioStreams == 0 && videoStreams == 0)
        failOpen("The medium holds neither sound nor pictures.");
    // Asked for only now: sound alone needs no window.
    windowId_ = videoStreams > 0 && displayWindow_ ? displayWindow_() : 0;
    if (windowId_ != 0)
        showPicturesInWindow();
    if (isCD_)
        prepareCD();
    prepareMidi();
    mode_ = Mode::Stopped;
    atEnd_ = false;
    lastPositionMs_ = 0;
}

void GstMediaDevice::preroll()
{
    const GstStateChangeReturn change = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL)
        return;
    const auto bound = isCD_ ? kCDOpenBound : kFileOpenBound;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto types =
        static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT);
    std::string missingCaps;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
        MessagePtr message(left.count() > 0
                               ? gst_bus_timed_pop_filtered(bus_, static_cast<GstClockTime>(left.count()), types)
                               : nullptr);
        if (!message)
            failOpen("The medium did not become ready within " + std::to_string(bound.count()) + " seconds.");
        switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_ASYNC_DONE:
            return;
        case GST_MESSAGE_ERROR:
            failOpen(openErrorText(message.get(), missingCaps));
        default:
            if (const std::string caps = capsNameOfMissingPlugin(message.get()); !caps.empty())
                missingCaps = caps;
            break;
        }
    }
}

void GstMediaDevice::showPicturesInWindow()
{
    // Found once; a display that could not be opened is asked again at the next medium with pictures.
    if (videoSinkFactory_.empty())
        videoSinkFactory_ = workingVideoSinkFactory();
    if (videoSinkFactory_.empty())
        return;
    GstElement* sink = gst_element_factory_make(videoSinkFactory_.c_str(), nullptr);
    if (sink == nullptr)
        return;
    // The sink is chosen before the pipeline starts, so the medium starts again with it; only media with
    // pictures pay for this second start.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_bus_set_flushing(bus_, TRUE);
    gst_bus_set_flushing(bus_, FALSE);
    gst_bus_set_sync_handler(bus_, attachWindow, reinterpret_cast<gpointer>(windowId_), nullptr);
    g_object_set(pipeline_, "video-sink", sink, nullptr);
    preroll();
}

void GstMediaDevice::failOpen(const std::string& text)
{
    close();
    throw MediaDeviceError(text);
}

std::string GstMediaDevice::openErrorText(GstMessage* message, const std::string& missingCaps) const
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    GErrorPtr owned(error);
    const std::string gstText = error ? error->message : "The medium cannot be played.";

    if (!missingCaps.empty()) {
        // Without a sound font fluiddec refuses to start, and GStreamer then blames a missing plug-in.
        if (missingCaps == "audio/x-midi-event" || missingCaps == "audio/midi") {
            if (!hasElement("fluiddec"))
                return "MIDI files cannot be played: no MIDI synthesizer (GStreamer's fluiddec) is installed.";
            if (!midiSoundFontInstalled())
                return "MIDI files cannot be played: no MIDI sound font is installed "
                       "(for example the timgm6mb-soundfont package).";
        }
        return "No decoder is installed for this kind of medium (" + missingCaps + ").";
    }
    if (isCD_ && error != nullptr && error->domain == GST_RESOURCE_ERROR)
        return "No audio CD in the drive (" + options_.cdDevice + "): " + gstText;
    return gstText;
}

void GstMediaDevice::prepareCD()
{
    GstElement* source = nullptr;
    g_object_get(pipeline_, "source", &source, nullptr);
    if (source == nullptr)
        failOpen("The audio CD source did not start.");
    ObjectPtr owned(GST_OBJECT(source));

    // A cdda URI names a track, which forces the source into one-track mode when it starts;
    // switching now makes the stream the whole disc, so playback runs on from track to track.
    g_object_set(source, "mode", GST_AUDIO_CD_SRC_MODE_CONTINUOUS, nullptr);
    gint mode = GST_AUDIO_CD_SRC_MODE_NORMAL;
    g_object_get(source, "mode", &mode, nullptr);
    if (mode != GST_AUDIO_CD_SRC_MODE_CONTINUOUS)
        failOpen("The audio CD source cannot play the whole disc.");

    const GstFormat trackFormat = gst_format_get_by_nick("track");
    gint64 tracks = 0;
    if (trackFormat == GST_FORMAT_UNDEFINED || !gst_element_query_duration(source, trackFormat, &tracks) ||
        tracks <= 0)
        failOpen("The audio CD's table of contents cannot be read.");
    trackStarts_.clear();
    for (gint64 track = 0; track < tracks; ++track) {
        gint64 startNs = 0;
        if (!gst_element_query_convert(source, trackFormat, track, GST_FORMAT_TIME, &startNs))
            failOpen("The audio CD's table of contents cannot be read.");
        trackStarts_.push_back(startNs / kNsPerMs);
    }
    // The disc's first audio track need not start at sector 0; positions count from it.
    const std::int64_t first = trackStarts_.front();
    for (auto& start : trackStarts_)
        start -= first;
    // Asked of the source itself: the pipeline loses the length for a while at each change of track.
    gint64 discNs = 0;
    if (!gst_element_query_duration(source, GST_FORMAT_TIME, &discNs) || discNs <= 0)
        failOpen("The audio CD's table of contents cannot be read.");
    discLengthMs_ = discNs / kNsPerMs;
}

void GstMediaDevice::startDiscAfreshAtItsEnd()
{
    GstElement* source = nullptr;
    g_object_get(pipeline_, "source", &source, nullptr);
    if (source == nullptr)
        return;
    ObjectPtr owned(GST_OBJECT(source));
    guint current = 0;
    g_object_get(source, "track", &current, nullptr);
    // GStreamer 1.22 aborts the program on a seek once the source has read past the last track, which on the
    // last track it may do at any moment, read-ahead included. The disc read afresh may be another one.
    if (current == 0 || current >= trackStarts_.size()) {
        owned.reset();
        openCD();
    }
}

bool GstMediaDevice::moveToTrackOf(std::int64_t ms)
{
    // The source asserts in a time seek once it has read to the end of the disc (its current track
    // is then none); a seek to a track sets that track first, so every CD seek starts with one.
    const auto after = std::upper_bound(trackStarts_.begin(), trackStarts_.end(), ms);
    const auto track = std::max<std::ptrdiff_t>(after - trackStarts_.begin() - 1, 0);
    GstElement* source = nullptr;
    g_object_get(pipeline_, "source", &source, nullptr);
    if (source == nullptr)
        return false;
    ObjectPtr owned(GST_OBJECT(source));
    gst_element_send_event(source, gst_event_new_seek(1.0, gst_format_get_by_nick("track"), GST_SEEK_FLAG_FLUSH,
                                                      GST_SEEK_TYPE_SET, track, GST_SEEK_TYPE_NONE, -1));
    return trackStarts_[static_cast<std::size_t>(track)] == ms;
}

void GstMediaDevice::prepareMidi()
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline_));
    gst_iterator_foreach(
        it,
        [](const GValue* item, gpointer found) {
            auto* element = GST_ELEMENT(g_value_get_object(item));
            if (madeBy(element, "fluiddec")) {
                g_object_set(element, "synth-gain", kMidiGain, nullptr);
                *static_cast<bool*>(found) = true;
            }
        },
        &isMidi_);
    gst_iterator_free(it);
    if (isMidi_)
        applySynthLevel();
}

void GstMediaDevice::applySynthLevel()
{
    if (options_.synth == nullptr || pipeline_ == nullptr)
        return;
    const auto& level = options_.synth->level();
    g_object_set(pipeline_, "volume", level.volume / double(mixer::SoftwareSynth::kFullVolume), "mute",
                 level.muted ? TRUE : FALSE, nullptr);
}

GstElement* GstMediaDevice::makeDiscardingVideoSink()
{
    // Pictures nobody is to see still need a sink, or playbin would open a window of its own.
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

void GstMediaDevice::setDisplayWindow(DisplayWindow window)
{
    displayWindow_ = std::move(window);
}

std::string GstMediaDevice::workingVideoSinkFactory()
{
    // The XVideo sink needs an extension that virtual displays lack: try it before the plain X sink.
    for (const char* name : {"xvimagesink", "ximagesink"}) {
        GstElement* sink = gst_element_factory_make(name, nullptr);
        if (sink == nullptr)
            continue;
        gst_object_ref_sink(sink);
        const bool works = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        if (works)
            return name;
    }
    return {};
}

void GstMediaDevice::release()
{
    tookMediumAhead_ = false;
    if (pipeline_ == nullptr)
        return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
    bus_ = nullptr;
    pipeline_ = nullptr;
    isMidi_ = false;
    mode_ = Mode::NotReady;
    atEnd_ = false;
    endMs_ = 0;
    lastPositionMs_ = 0;
    trackStarts_.clear();
    discLengthMs_ = 0;
}

void GstMediaDevice::close()
{
    release();
    isCD_ = false;
    ejected_ = false;
}

bool GstMediaDevice::isOpen() const
{
    return pipeline_ != nullptr || ejected_;
}

void GstMediaDevice::requireOpen() const
{
    if (!isOpen())
        throw MediaDeviceError("No medium is open.");
}

void GstMediaDevice::requireMedium() const
{
    requireOpen();
    if (ejected_)
        throw MediaDeviceError("There is no disc in the drive: its door is open.");
}

void GstMediaDevice::readBus()
{
    if (pipeline_ == nullptr)
        return;
    // A decode error in the middle counts as the end, so that a playlist moves on to the next song.
    const auto types = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    while (MessagePtr message{gst_bus_pop_filtered(bus_, types)})
        markAtEnd();
}

void GstMediaDevice::markAtEnd()
{
    if (atEnd_)
        return;
    const std::int64_t duration = knownLengthMs();
    endMs_ = duration > 0 ? duration : std::max(queriedPositionMs(), lastPositionMs_);
    atEnd_ = true;
    mode_ = Mode::Stopped;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

std::int64_t GstMediaDevice::knownLengthMs() const
{
    return isCD_ ? discLengthMs_ : queriedDurationMs();
}

std::int64_t GstMediaDevice::queriedDurationMs() const
{
    gint64 ns = -1;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0)
        return -1;
    return ns / kNsPerMs;
}

std::int64_t GstMediaDevice::queriedPositionMs() const
{
    gint64 ns = -1;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0)
        return -1;
    return ns / kNsPerMs;
}

void GstMediaDevice::play()
{
    requireMedium();
    readBus();
    if (atEnd_)
        return;  // nothing rewinds by itself: the caller seeks first
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    mode_ = Mode::Playing;
}

bool GstMediaDevice::resume()
{
    if (pipeline_ == nullptr)
        return false;
    play();
    return true;
}

void GstMediaDevice::pause()
{
    requireOpen();
    if (ejected_)
        return;
    readBus();
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    mode_ = atEnd_ ? Mode::Stopped : Mode::Paused;
}

void GstMediaDevice::stop()
{
    requireOpen();
    if (ejected_)
        return;
    readBus();
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    mode_ = Mode::Stopped;
}

void GstMediaDevice::seek(std::int64_t ms)
{
    requireMedium();
    readBus();
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    mode_ = Mode::Stopped;
    if (isCD_)
        startDiscAfreshAtItsEnd();
    // Measured after that: the disc in the drive may have been swapped for a shorter one.
    const std::int64_t duration = knownLengthMs();
    if (duration > 0 && ms >= duration) {
        // The end is where a file's Next goes: rest there without asking the decoder to find it.
        atEnd_ = true;
        endMs_ = duration;
        return;
    }
    const std::int64_t target = std::max<std::int64_t>(ms, 0);
    // Pending end-of-stream news belongs to before the seek.
    gst_bus_set_flushing(bus_, TRUE);
    gst_bus_set_flushing(bus_, FALSE);
    // On a CD the offset within the track follows at once, before the source can read on to the end.
    const bool done = isCD_ && moveToTrackOf(target);
    if (!done && !gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 target * kNsPerMs))
        throw MediaDeviceError("The medium cannot move to " + std::to_string(target) + " ms.");
    // The seek completes when the pipeline has prerolled again; a bounded wait keeps positions exact.
    gst_element_get_state(pipeline_, nullptr, nullptr, kSettleBound);
    atEnd_ = false;
    lastPositionMs_ = target;
}

Mode GstMediaDevice::mode()
{
    readBus();
    return ejected_ ? Mode::Open : pipeline_ == nullptr ? Mode::NotReady : mode_;
}

std::int64_t GstMediaDevice::lengthMs()
{
    if (pipeline_ == nullptr)
        return 0;
    readBus();
    if (atEnd_)
        return endMs_;
    const std::int64_t duration = knownLengthMs();
    return duration > 0 ? duration : kUnknownLengthMs;
}

std::int64_t GstMediaDevice::positionMs()
{
    if (pipeline_ == nullptr)
        return 0;
    readBus();
    if (atEnd_)
        return endMs_;
    // The position is unknown for a moment while a state change or seek settles; keep the last one.
    if (const std::int64_t position = queriedPositionMs(); position >= 0)
        lastPositionMs_ = std::min(position, lengthMs());
    return lastPositionMs_;
}

Tags GstMediaDevice::tags()
{
    Tags found;
    if (pipeline_ == nullptr)
        return found;
    // playbin keeps the tags that have passed its first sound stream, the file's own among them.
    GstTagList* list = nullptr;
    g_signal_emit_by_name(pipeline_, "get-audio-tags", 0, &list);
    if (list == nullptr)
        return found;
    const auto text = [list](const char* tag) {
        gchar* read = nullptr;
        if (!gst_tag_list_get_string(list, tag, &read))
            return std::string();
        const GCharPtr value(read);
        return std::string(value.get());
    };
    found = {text(GST_TAG_TITLE), text(GST_TAG_ARTIST), text(GST_TAG_ALBUM)};
    gst_tag_list_unref(list);
    return found;
}

int GstMediaDevice::trackCount()
{
    return static_cast<int>(trackStarts_.size());
}

std::int64_t GstMediaDevice::trackStartMs(int track)
{
    requireMedium();
    if (track < 1 || track > trackCount())
        throw MediaDeviceError("There is no track " + std::to_string(track) + ".");
    return trackStarts_[static_cast<std::size_t>(track - 1)];
}

bool GstMediaDevice::canEject()
{
    struct stat info {};
    return isCD_ && (options_.openDoor || (::stat(options_.cdDevice.c_str(), &info) == 0 && S_ISBLK(info.st_mode)));
}

void GstMediaDevice::eject()
{
    if (!canEject())
        throw MediaDeviceError("This medium cannot be ejected.");
    // The drive must be released before its door opens. The device stays open, with no medium in it.
    release();
    ejected_ = true;
    const bool opened = options_.openDoor ? options_.openDoor(options_.cdDevice)
                                          : cdio_eject_media_drive(options_.cdDevice.c_str()) == DRIVER_OP_SUCCESS;
    if (!opened)
        throw MediaDeviceError("The CD drive " + options_.cdDevice + " did not open its door.");
}

}  // namespace media
