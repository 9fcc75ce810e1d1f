// The mixer functions on the ALSA simple mixer.
#include "platform/mixer/AlsaMixer.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mixer {
namespace {

// Presents the ALSA simple mixer as lines and controls with MMSYSERR result codes, volumes scaled
// to 0..65535 and mutes as 0 or 1. AlsaMixer opens a mixer handle and gives it to an AlsaDevice,
// which describes its controls once and keeps a binding for each; read() and write() go through
// those bindings. Events on ALSA's descriptors, or from the software synthesizer, lead to a
// comparison with the values last seen, and only differences are announced. Handles on `default`
// share one DefaultOutput, which has them open their mixer again when the sound server's output
// changes.
constexpr std::uint32_t kPresentedMaximum = 65535;

// libasound prints its own complaints on standard error; the layer reports failures by their codes instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA returns errno values negated, so the sign is turned before the switch: -EBUSY becomes
// MMSYSERR_ALLOCATED. `opening` matters for an absent device or server only: -ENODEV reads as
// MMSYSERR_BADDEVICEID from openDevice() and as MMSYSERR_NODRIVER from a later read or write.
MMRESULT fromAlsa(int error, bool opening)
{
    switch (-error) {
    case ENOMEM:
        return MMSYSERR_NOMEM;
    case EBUSY:
        return MMSYSERR_ALLOCATED;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ECONNREFUSED:
    case ECONNRESET:
    case ENOTCONN:
    case EPIPE:
    case EBADFD:
    case EIO:
        // A device that is not there: unknown when opening, gone afterwards.
        return opening ? MMSYSERR_BADDEVICEID : MMSYSERR_NODRIVER;
    default:
        return MMSYSERR_ERROR;
    }
}

// A card whose control interface cannot be opened counts as having no MIDI port, so nthCard()
// passes over it.
bool hasRawMidi(int card)
{
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0)
        return false;
    // From -1 ALSA looks for the first device, and it leaves -1 when there is none; hence both the
    // result and the number are tested.
    int device = -1;
    const bool found = snd_ctl_rawmidi_next_device(ctl, &device) == 0 && device >= 0;
    snd_ctl_close(ctl);
    return found;
}

// The ALSA name of the n-th card (counted from 0), of those with a raw MIDI port when midiOnly; empty if none.
std::string nthCard(std::uint32_t n, bool midiOnly)
{
    // -1 asks for the first card, and snd_card_next() sets it back to -1 after the last one, which
    // ends the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        if (midiOnly && !hasRawMidi(card))
            continue;
        // Only cards that passed the filter count n down: with MIDI on cards 0 and 2 but not on 1,
        // n = 1 gives "hw:2".
        if (n-- == 0)
            return "hw:" + std::to_string(card);
    }
    return {};
}

// Finds the simple element of that name with index 0; null when the mixer has none. The element
// belongs to the mixer and must not be used once that is closed.
snd_mixer_elem_t* findElement(snd_mixer_t* mixer, const char* name)
{
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, name);
    snd_mixer_selem_id_set_index(id, 0);
    return snd_mixer_find_selem(mixer, id);
}

std::vector<snd_mixer_selem_channel_id_t> playbackChannels(snd_mixer_elem_t* element)
{
    std::vector<snd_mixer_selem_channel_id_t> channels;
    for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
        const auto id = static_cast<snd_mixer_selem_channel_id_t>(channel);
        if (snd_mixer_selem_has_playback_channel(element, id))
            channels.push_back(id);
    }
    // A mono element is addressed by its one channel. This also keeps the list from ever being
    // empty, which readBinding() relies on for its maximum and write() for targets[0].
    if (channels.empty() || snd_mixer_selem_is_playback_mono(element))
        channels = {SND_MIXER_SCHN_MONO};
    return channels;
}

// The channels that a line of this element presents: at most two, left and right.
std::uint32_t presentedChannels(snd_mixer_elem_t* element)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(playbackChannels(element).size(), 2));
}

// Which presented value each of an element's channels takes: 0 (left), 1 (right) or the mean of both.
constexpr int kMean = -1;

// Two lists of equal length: channels[k] takes the presented value takes[k], or the mean when that
// is kMean.
struct ChannelMap {
    std::vector<snd_mixer_selem_channel_id_t> channels;
    std::vector<int> takes;
};

// Channels on neither side, such as the centre and the woofer, fall to the mean.
int sideOf(snd_mixer_selem_channel_id_t channel)
{
    switch (channel) {
    case SND_MIXER_SCHN_FRONT_LEFT:
    case SND_MIXER_SCHN_REAR_LEFT:
    case SND_MIXER_SCHN_SIDE_LEFT:
        return 0;
    case SND_MIXER_SCHN_FRONT_RIGHT:
    case SND_MIXER_SCHN_REAR_RIGHT:
    case SND_MIXER_SCHN_SIDE_RIGHT:
        return 1;
    default:
        return kMean;
    }
}

// Pairs the element's channels with the one or two values its line presents. With two values, a
// mono element takes their mean, and front left, front right, rear left, rear right, centre and
// woofer take 0, 1, 0, 1, mean, mean. With one value every channel takes it.
ChannelMap mapChannels(snd_mixer_elem_t* element, std::size_t presented)
{
    ChannelMap map{playbackChannels(element), {}};
    for (std::size_t k = 0; k < map.channels.size(); ++k) {
        if (presented == 1)
            map.takes.push_back(0);
        else if (map.channels.size() == presented)
            map.takes.push_back(static_cast<int>(k));  // a stereo element: channel by channel
        else if (map.channels.size() == 1)
            map.takes.push_back(kMean);
        else
            map.takes.push_back(sideOf(map.channels[k]));
    }
    return map;
}

// One open mixer handle, which the device owns and closes. The description and the number of
// bindings are fixed by the constructor; a change of output only binds the same controls to other
// elements, so control identifiers stay valid for the life of the device. Its callbacks hold
// `this`, so it cannot be copied.
class AlsaDevice final : public MixerDevice {
public:
    // `output` is the sound server's output that the opening bound to; `defaultOutput` is given for `default`,
    // which follows it.
    AlsaDevice(snd_mixer_t* mixer, std::string name, std::string output, SoftwareSynth& synth,
               std::function<void(std::uint32_t)> notify, DefaultOutput* defaultOutput);
    ~AlsaDevice() override;
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    const DeviceDesc& description() const override { return description_; }
    MMRESULT read(const ControlDesc& control, std::span<std::uint32_t> values) override;
    MMRESULT write(const ControlDesc& control, std::span<const std::uint32_t> values) override;

private:
    enum class Kind { Volume, Mute, SynthVolume, SynthMute };
    struct Binding {
        Kind kind = Kind::Volume;
        std::string elementName;  // empty for the software synthesizer
        std::size_t presented = 1;  // values presented for it: its line's channel count
        snd_mixer_elem_t* element = nullptr;  // none for the software synthesizer, and while its element is gone
        ChannelMap map;
        // The element has a single value for all its channels, so write() sets them in one call.
        bool joined = false;
        // The element's own volume range, read again at each binding; a mute leaves these defaults
        // unused.
        long minimum = 0;
        long maximum = 1;
        std::vector<std::uint32_t> last;  // as last seen or written: only real changes are announced
    };

    static int elementEvent(snd_mixer_elem_t* element, unsigned int mask);
    static bool isSynth(const Binding& binding) { return binding.kind == Kind::SynthVolume || binding.kind == Kind::SynthMute; }

    void addControl(LineDesc& line, std::uint32_t type, Kind kind, snd_mixer_elem_t* element);
    void addSynthesizerLine(DestinationDesc& destination, snd_mixer_elem_t* element);
    void bindElements();
    MMRESULT readBinding(const Binding& binding, std::span<std::uint32_t> values) const;
    void listen();
    void onReadable();
    void announceChanges(bool synthOnly);
    // `default` only: opens it again for the server's output now, or keeps nothing when that fails.
    void followOutput(const std::string& output);
    // `default` only: an output that went away is looked for again before a call.
    void revive();
    bool bound() const;

    snd_mixer_t* mixer_;  // none while no output answers
    std::string name_;
    // The output last bound to; followOutput() compares against it to see whether there is
    // anything to do.
    std::string output_;
    SoftwareSynth& synth_;
    std::function<void(std::uint32_t)> notify_;
    // Null for a handle on a particular card, which neither follows an output nor is revived.
    // Otherwise it must outlive the device, whose destructor unfollows through it.
    DefaultOutput* defaultOutput_;
    int following_ = 0;
    DeviceDesc description_;
    std::vector<Binding> bindings_;  // control identifier n is bindings_[n - 1]
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    // 0 while the device has not subscribed, as when the card has a synthesizer element of its
    // own.
    int subscription_ = 0;
    // Set when the mixer's descriptors or events fail. Only followOutput() clears it, so a handle
    // on a particular card stays gone until it is closed.
    bool gone_ = false;
};

}  // namespace

// The default output that handles on `default` follow: the server watch, heard on the UI thread.
class DefaultOutput {
public:
    using Follower = std::function<void(const std::string& output)>;

    const DefaultOutputWatch* watch() const { return watch_.get(); }
    // The first watch an opening brings is kept; an opening brings one only while there is none.
    void adopt(std::unique_ptr<DefaultOutputWatch> watch);
    // The output now; a change that the watch has heard is first passed on to the followers.
    std::string now();
    // After the connection to the server was lost (the server restarted), a new watch follows the new server.
    void reconnectIfLost();

    int follow(Follower follower);
    void unfollow(int following) { followers_.erase(following); }

private:
    void changed();

    std::unique_ptr<DefaultOutputWatch> watch_;
    // Declared after watch_ so that it is destroyed first: it listens on the watch's descriptor.
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, Follower> followers_;
    int lastFollowing_ = 0;
};

void DefaultOutput::adopt(std::unique_ptr<DefaultOutputWatch> watch)
{
    if (!watch || watch_)
        return;
    watch_ = std::move(watch);
    notifier_ = std::make_unique<QSocketNotifier>(watch_->changeFd(), QSocketNotifier::Read);
    // The notifier is the connection's context as well, so replacing it also drops the lambda.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { changed(); });
}

std::string DefaultOutput::now()
{
    if (!watch_)
        return {};
    // The notifier fires only when the event loop runs, so a caller asking in between looks at the
    // descriptor itself. The timeout of 0 keeps this from waiting.
    pollfd pending{watch_->changeFd(), POLLIN, 0};
    if (poll(&pending, 1, 0) == 1)
        changed();
    return watch_->output();
}

void DefaultOutput::reconnectIfLost()
{
    if (watch_ && watch_->connected())
        return;
    // The old watch is given up only once a new one has started; when the server is still away,
    // the next call tries again.
    if (auto fresh = DefaultOutputWatch::start()) {
        // The notifier goes before the watch whose descriptor it uses, and watch_ must be empty or
        // adopt() would drop the new one.
        notifier_.reset();
        watch_.reset();
        adopt(std::move(fresh));
    }
}

// Identifiers count up from 1 and are not reused, so a late unfollow() cannot remove another
// follower.
int DefaultOutput::follow(Follower follower)
{
    followers_[++lastFollowing_] = std::move(follower);
    return lastFollowing_;
}

void DefaultOutput::changed()
{
    // Cleared before the output is read and the followers run, so that a change coming meanwhile
    // is not wiped out unread.
    watch_->clearChange();
    const std::string output = watch_->output();
    // A follower opens its mixer again, which runs no loop: none comes or goes meanwhile.
    for (const auto& [following, follower] : followers_)
        follower(output);
}

namespace {

AlsaDevice::AlsaDevice(snd_mixer_t* mixer, std::string name, std::string output, SoftwareSynth& synth,
                       std::function<void(std::uint32_t)> notify, DefaultOutput* defaultOutput)
    : mixer_(mixer), name_(std::move(name)), output_(std::move(output)), synth_(synth), notify_(std::move(notify)),
      defaultOutput_(defaultOutput)
{
    // The ALSA name stands in until the card's own name is found; either call below may fail
    // without harm to the opening.
    description_.name = name_;
    snd_hctl_t* hctl = nullptr;
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca(&info);
    if (snd_mixer_get_hctl(mixer_, name_.c_str(), &hctl) == 0 && snd_ctl_card_info(snd_hctl_ctl(hctl), info) == 0)
        description_.name = snd_ctl_card_info_get_name(info);

    snd_mixer_elem_t* speaker = nullptr;
    // The first candidate with a playback volume becomes the speaker line: a "Master" that has
    // only a switch is passed over for "Speaker". With none of the four the device has no
    // destinations and no controls.
    for (const char* candidate : {"Master", "Speaker", "PCM", "Headphone"}) {
        speaker = findElement(mixer_, candidate);
        if (speaker != nullptr && snd_mixer_selem_has_playback_volume(speaker))
            break;
        speaker = nullptr;
    }
    if (speaker != nullptr) {
        DestinationDesc destination;
        destination.line.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        destination.line.channels = presentedChannels(speaker);
        addControl(destination.line, MIXERCONTROL_CONTROLTYPE_VOLUME, Kind::Volume, speaker);
        if (snd_mixer_selem_has_playback_switch(speaker))
            addControl(destination.line, MIXERCONTROL_CONTROLTYPE_MUTE, Kind::Mute, speaker);
        // The tone controls join the speaker line, so they present as many values as it does,
        // whatever channels they have themselves.
        for (const auto& [toneName, type] : {std::pair{"Bass", MIXERCONTROL_CONTROLTYPE_BASS},
                                         std::pair{"Treble", MIXERCONTROL_CONTROLTYPE_TREBLE}}) {
            snd_mixer_elem_t* tone = findElement(mixer_, toneName);
            if (tone != nullptr && snd_mixer_selem_has_playback_volume(tone))
                addControl(destination.line, type, Kind::Volume, tone);
        }
        // When neither name is found a null element is passed on, which selects the software
        // synthesizer.
        snd_mixer_elem_t* synthesizer = findElement(mixer_, "Synth");
        addSynthesizerLine(destination, synthesizer != nullptr ? synthesizer : findElement(mixer_, "MIDI"));
        description_.destinations.push_back(std::move(destination));
    }
    bindElements();
    // Takes the starting values, against which later events are compared; a control that cannot be
    // read starts at 0.
    for (Binding& binding : bindings_) {
        binding.last.resize(binding.presented);
        readBinding(binding, binding.last);
    }
    listen();
    if (defaultOutput_ != nullptr)
        following_ = defaultOutput_->follow([this](const std::string& now) { followOutput(now); });
}

// Everything that could call back into the device is cut off before the mixer closes, and the
// notifiers are deleted while the descriptors they listen on are still open.
AlsaDevice::~AlsaDevice()
{
    if (defaultOutput_ != nullptr)
        defaultOutput_->unfollow(following_);
    if (subscription_ != 0)
        synth_.unsubscribe(subscription_);
    notifiers_.clear();
    if (mixer_ != nullptr)
        snd_mixer_close(mixer_);
}

// The synthesizer source: the card's own element, or the program's software synthesizer.
void AlsaDevice::addSynthesizerLine(DestinationDesc& destination, snd_mixer_elem_t* element)
{
    LineDesc line;
    line.componentType = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
    if (element != nullptr) {
        line.channels = presentedChannels(element);
        if (snd_mixer_selem_has_playback_volume(element))
            addControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, Kind::Volume, element);
        if (snd_mixer_selem_has_playback_switch(element))
            addControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, Kind::Mute, element);
    } else {
        // The software synthesizer has one volume and one mute flag, so its line presents a single
        // channel.
        line.channels = 1;
        addControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, Kind::SynthVolume, nullptr);
        addControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, Kind::SynthMute, nullptr);
        // Another handle or the program itself may change the level; only the synthesizer's
        // bindings are compared then, without a call to the sound server.
        subscription_ = synth_.subscribe([this](const SoftwareSynth::Level&) { announceChanges(true); });
    }
    destination.sources.push_back(std::move(line));
}

// Keeps the element's name, not the element: bindElements() looks it up now and again after each
// reopening. A null element marks a control of the software synthesizer, whose empty name makes
// bindElements() skip it.
void AlsaDevice::addControl(LineDesc& line, std::uint32_t type, Kind kind, snd_mixer_elem_t* element)
{
    Binding binding;
    binding.kind = kind;
    binding.presented = line.channels;
    bool uniform = true;
    if (element != nullptr) {
        binding.elementName = snd_mixer_selem_get_name(element);
        // An element with other channels than its line is set as one.
        uniform = presentedChannels(element) != line.channels
            || (kind == Kind::Volume ? snd_mixer_selem_has_playback_volume_joined(element)
                                     : snd_mixer_selem_has_playback_switch_joined(element));
    }
    const bool isVolume = kind == Kind::Volume || kind == Kind::SynthVolume;
    // Must come before the control is made, whose identifier is the size after this push: the
    // first control gets 1 and is bindings_[0].
    bindings_.push_back(std::move(binding));
    line.controls.push_back(ControlDesc{static_cast<std::uint32_t>(bindings_.size()), type,
                                        uniform ? MIXERCONTROL_CONTROLF_UNIFORM : 0u, 0, 0,
                                        isVolume ? kPresentedMaximum : 1u});
}

// Finds each control's element by its name in the mixer now open; one that is not there stays unbound.
void AlsaDevice::bindElements()
{
    for (Binding& binding : bindings_) {
        if (binding.elementName.empty())
            continue;
        snd_mixer_elem_t* element = mixer_ != nullptr ? findElement(mixer_, binding.elementName.c_str()) : nullptr;
        const bool volume = binding.kind == Kind::Volume;
        // An element of the same name on another output may lack the volume or the switch; it is
        // then treated as absent.
        if (element != nullptr
            && !(volume ? snd_mixer_selem_has_playback_volume(element) : snd_mixer_selem_has_playback_switch(element)))
            element = nullptr;
        binding.element = element;
        if (element == nullptr)
            continue;
        // The number of presented values stays as described, while the new element's channels may
        // differ, so the map is made afresh: a stereo line bound to a mono element now gives it
        // the mean.
        binding.map = mapChannels(element, binding.presented);
        binding.joined = volume ? snd_mixer_selem_has_playback_volume_joined(element)
                                : snd_mixer_selem_has_playback_switch_joined(element);
        if (volume)
            snd_mixer_selem_get_playback_volume_range(element, &binding.minimum, &binding.maximum);
        // Without the callback a removed element would leave a dangling pointer in its bindings.
        snd_mixer_elem_set_callback(element, &AlsaDevice::elementEvent);
        snd_mixer_elem_set_callback_private(element, this);
    }
}

// Controls of the software synthesizer have no element to lose and count as bound.
bool AlsaDevice::bound() const
{
    return !gone_ && std::all_of(bindings_.begin(), bindings_.end(), [](const Binding& binding) {
               return binding.elementName.empty() || binding.element != nullptr;
           });
}

// ALSA calls this from snd_mixer_handle_events(). The mask is compared whole because the remove
// mask has every bit set: a bit test would take value changes for removals.
int AlsaDevice::elementEvent(snd_mixer_elem_t* element, unsigned int mask)
{
    // A removed element is freed right after this call: forget it. Value changes are compared after the events.
    if (mask == SND_CTL_EVENT_MASK_REMOVE) {
        auto* device = static_cast<AlsaDevice*>(snd_mixer_elem_get_callback_private(element));
        // Goes through all bindings, since the volume and the mute of one element are two of them.
        for (Binding& binding : device->bindings_)
            if (binding.element == element)
                binding.element = nullptr;
    }
    return 0;
}

// Reads without reviving the device, because followOutput() itself ends up here through
// announceChanges(). On an error `values` is left as it was.
MMRESULT AlsaDevice::readBinding(const Binding& binding, std::span<std::uint32_t> values) const
{
    if (isSynth(binding)) {
        std::fill(values.begin(), values.end(),
                  binding.kind == Kind::SynthVolume ? synth_.level().volume : synth_.level().muted ? 1u : 0u);
        return MMSYSERR_NOERROR;
    }
    if (gone_ || binding.element == nullptr)
        return MMSYSERR_NODRIVER;
    const ChannelMap& map = binding.map;
    std::vector<std::uint32_t> channelValues(map.channels.size());
    for (std::size_t k = 0; k < map.channels.size(); ++k) {
        long value = 0;
        int error = 0;
        if (binding.kind == Kind::Volume) {
            error = snd_mixer_selem_get_playback_volume(binding.element, map.channels[k], &value);
            // Scales the element's range to 0..65535: in a range of 0 to 100, 50 gives 32767.5,
            // rounded to 32768. An empty range reads as 0, which avoids a division by zero.
            const long span = binding.maximum - binding.minimum;
            channelValues[k] = span <= 0 ? 0
                                         : static_cast<std::uint32_t>(std::clamp(
                                               std::lround(double(value - binding.minimum) * kPresentedMaximum / double(span)),
                                               0L, long{kPresentedMaximum}));
        } else {
            int on = 1;
            error = snd_mixer_selem_get_playback_switch(binding.element, map.channels[k], &on);
            // ALSA's switch is on when sound passes, while a mute is 1 when it does not.
            channelValues[k] = on ? 0 : 1;
        }
        if (error < 0)
            return fromAlsa(error, false);
    }
    // Each presented value is the loudest channel that takes it; one that no channel takes, the loudest of all.
    for (std::size_t j = 0; j < values.size(); ++j) {
        std::uint32_t loudest = 0;
        bool taken = false;
        // With front left at 40000 and rear left at 50000, the left value is 50000. For a mute the
        // maximum means that one muted channel makes its side read as muted.
        for (std::size_t k = 0; k < channelValues.size(); ++k) {
            if (map.takes[k] == static_cast<int>(j)) {
                loudest = std::max(loudest, channelValues[k]);
                taken = true;
            }
        }
        values[j] = taken ? loudest : *std::max_element(channelValues.begin(), channelValues.end());
    }
    return MMSYSERR_NOERROR;
}

// The control must come from this device's description, as its identifier is used directly as an
// index.
MMRESULT AlsaDevice::read(const ControlDesc& control, std::span<std::uint32_t> values)
{
    revive();
    return readBinding(bindings_[control.id - 1], values);
}

// `values` needs an entry for each side the binding's map takes. The software synthesizer is
// handled before revive(), since it works without a sound server.
MMRESULT AlsaDevice::write(const ControlDesc& control, std::span<const std::uint32_t> values)
{
    Binding& binding = bindings_[control.id - 1];
    if (isSynth(binding)) {
        SoftwareSynth::Level level = synth_.level();
        if (binding.kind == Kind::SynthVolume)
            level.volume = values[0];
        else
            level.muted = values[0] != 0;
        // Recorded before the observers hear of it, so that this handle is not told of its own change.
        binding.last.assign(binding.last.size(), values[0]);
        synth_.setLevel(level);
        return MMSYSERR_NOERROR;
    }
    // This may bind the control to a new element with another map and range, so both are used only
    // afterwards. The reference stays good because bindings_ is not resized after construction.
    revive();
    if (gone_ || binding.element == nullptr)
        return MMSYSERR_NODRIVER;
    // One target per channel: from 20000 and 40000 a centre channel gets 30000. A single value is
    // its own mean, as first and last are then the same entry.
    std::vector<std::uint32_t> targets;
    for (const int takes : binding.map.takes)
        targets.push_back(takes == kMean ? (values[0] + values[values.size() - 1]) / 2
                                         : values[static_cast<std::size_t>(takes)]);
    // The reverse of the scaling in readBinding(): in a range of 0 to 100, 33000 gives 50, which
    // reads back as 32768. That is why the value is read again after writing and not recorded as
    // given.
    const auto alsaVolume = [&binding](std::uint32_t value) {
        return binding.minimum
            + std::lround(double(value) * double(binding.maximum - binding.minimum) / kPresentedMaximum);
    };
    int error = 0;
    // Each channel set is a round trip to the sound server: equal values go in one.
    const bool allAlike = binding.joined || std::all_of(targets.begin(), targets.end(), [&](std::uint32_t value) {
                              return value == targets[0];
                          });
    if (allAlike) {
        error = binding.kind == Kind::Volume
            ? snd_mixer_selem_set_playback_volume_all(binding.element, alsaVolume(targets[0]))
            : snd_mixer_selem_set_playback_switch_all(binding.element, targets[0] ? 0 : 1);
    }
    // Stops at the first channel that fails; those set before it keep their new values.
    for (std::size_t k = 0; !allAlike && k < targets.size() && error >= 0; ++k) {
        const snd_mixer_selem_channel_id_t channel = binding.map.channels[k];
        error = binding.kind == Kind::Volume
            ? snd_mixer_selem_set_playback_volume(binding.element, channel, alsaVolume(targets[k]))
            : snd_mixer_selem_set_playback_switch(binding.element, channel, targets[k] ? 0 : 1);
    }
    if (error < 0)
        return fromAlsa(error, false);
    // Our own write is no change to announce to ourselves.
    readBinding(binding, binding.last);
    return MMSYSERR_NOERROR;
}

// Needs an open mixer. ALSA may hand out several descriptors, and each gets a notifier for the
// direction it asks for.
void AlsaDevice::listen()
{
    const int count = snd_mixer_poll_descriptors_count(mixer_);
    std::vector<pollfd> descriptors(static_cast<std::size_t>(std::max(count, 0)));
    if (descriptors.empty() || snd_mixer_poll_descriptors(mixer_, descriptors.data(), unsigned(count)) < 0)
        return;
    for (const pollfd& descriptor : descriptors) {
        const auto type = (descriptor.events & POLLOUT) != 0 ? QSocketNotifier::Write : QSocketNotifier::Read;
        auto notifier = std::make_unique<QSocketNotifier>(descriptor.fd, type);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { onReadable(); });
        notifiers_.push_back(std::move(notifier));
    }
}

void AlsaDevice::onReadable()
{
    const int count = snd_mixer_poll_descriptors_count(mixer_);
    std::vector<pollfd> descriptors(static_cast<std::size_t>(std::max(count, 0)));
    unsigned short events = 0;
    // ALSA translates the raw poll results itself, since a plug-in's descriptors need not mean
    // what their events say.
    if (count > 0 && snd_mixer_poll_descriptors(mixer_, descriptors.data(), unsigned(count)) >= 0
        && poll(descriptors.data(), descriptors.size(), 0) >= 0)
        snd_mixer_poll_descriptors_revents(mixer_, descriptors.data(), unsigned(count), &events);
    // Handling the events also refreshes the elements' values and runs elementEvent(), so it has
    // to come before announceChanges() reads anything.
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0 || snd_mixer_handle_events(mixer_) < 0) {
        // The device has gone: stop listening, or a dead descriptor would wake the loop for ever.
        gone_ = true;
        // Disabled and not deleted, because this runs inside the signal of one of them;
        // followOutput() or the destructor deletes them.
        for (const auto& notifier : notifiers_)
            notifier->setEnabled(false);
        // Nothing is announced: later reads report MMSYSERR_NODRIVER, unless revive() finds an
        // output again.
        return;
    }
    announceChanges(false);
}

void AlsaDevice::announceChanges(bool synthOnly)
{
    std::vector<std::uint32_t> now;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        Binding& binding = bindings_[i];
        if (synthOnly != isSynth(binding))
            continue;
        now.assign(binding.last.size(), 0);
        // A failed read keeps the old values, so that once the device is back only what differs
        // from before the loss is announced.
        if (readBinding(binding, now) != MMSYSERR_NOERROR || now == binding.last)
            continue;
        // Recorded before the observer is told, so that a comparison started from within the
        // notification does not announce it again.
        binding.last = now;
        notify_(static_cast<std::uint32_t>(i + 1));
    }
}

void AlsaDevice::followOutput(const std::string& output)
{
    // The same output still needs a new mixer when the old one has gone or lost an element.
    if (output == output_ && bound())
        return;
    AlsaMixer::Opening fresh = AlsaMixer::openMixer(name_);
    output_ = output;
    // As in the destructor, the notifiers go before the mixer that owns their descriptors.
    notifiers_.clear();
    if (mixer_ != nullptr)
        snd_mixer_close(mixer_);  // its elements go with it
    mixer_ = fresh.mixer;
    gone_ = mixer_ == nullptr;
    // Runs even without a mixer: it then clears the pointers to the closed mixer's elements.
    bindElements();
    if (mixer_ != nullptr)
        listen();
    // The new output may be set differently, and observers hear of each control that reads
    // otherwise than before.
    announceChanges(false);
}

// Costs nothing while all is bound, so ordinary reads and writes do not poll the watch.
void AlsaDevice::revive()
{
    if (defaultOutput_ == nullptr || bound())
        return;
    defaultOutput_->reconnectIfLost();
    // A change the watch has heard reaches this device through now(); otherwise the same output is tried again.
    const std::string output = defaultOutput_->now();
    // now() may have reopened the mixer already through changed(); a second opening is made only
    // if that did not help or no change was heard.
    if (!bound())
        followOutput(output);
}

}  // namespace

AlsaMixer::Opening AlsaMixer::openMixer(const std::string& name)
{
    snd_mixer_t* mixer = nullptr;
    int error = snd_mixer_open(&mixer, 0);
    if (error < 0)
        return {nullptr, error, {}, nullptr};
    // Elements can be found only after attaching, registering and loading, in this order. The
    // first step to fail ends the chain and leaves its code in `error`, and the half-open handle
    // is closed.
    if ((error = snd_mixer_attach(mixer, name.c_str())) < 0 || (error = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0
        || (error = snd_mixer_load(mixer)) < 0) {
        snd_mixer_close(mixer);
        return {nullptr, error, {}, nullptr};
    }
    return {mixer, 0, {}, nullptr};
}

AlsaMixer::Opening AlsaMixer::openDefault(const DefaultOutputWatch* watch)
{
    // A watch that cannot be started leaves the output's name empty, and the mixer is opened all
    // the same.
    std::unique_ptr<DefaultOutputWatch> started = watch != nullptr ? nullptr : DefaultOutputWatch::start();
    // Read before the mixer opens: if the output changes in between, the watch reports a name
    // other than the one recorded, and followOutput() opens the mixer again.
    const std::string output = watch != nullptr ? watch->output() : started ? started->output() : std::string();
    Opening opening = openMixer("default");
    opening.output = output;
    opening.watch = std::move(started);
    return opening;
}

AlsaMixer::AlsaMixer()
{
    // libasound has one error handler for the whole process, so this is not limited to this
    // object's handles.
    snd_lib_error_set_handler(&quietAlsa);
}

AlsaMixer::~AlsaMixer()
{
    closeAll();
    // An opening made ahead that no device took over still holds a mixer; get() waits for it to
    // finish so that it can be closed.
    if (defaultAhead_.valid()) {
        if (snd_mixer_t* unused = defaultAhead_.get().mixer)
            snd_mixer_close(unused);
    }
}

void AlsaMixer::openDefaultAhead()
{
    // Does nothing while an opening is pending or once `default` has been asked for. The task
    // touches no member, so it can run beside the UI thread.
    if (!defaultAhead_.valid() && !defaultOutput_)
        defaultAhead_ = std::async(std::launch::async, [] { return openDefault(nullptr); });
}

// Identifier 0, and MIDI_MAPPER for a MIDI output, mean `default`; the cards count from 1. On
// failure `device` is left as it was.
MMRESULT AlsaMixer::openDevice(std::uint32_t id, bool midiOut, Notify notify, std::unique_ptr<MixerDevice>& device)
{
    const bool viaDefault = id == 0 || (midiOut && id == MIDI_MAPPER);
    if (viaDefault) {
        if (!defaultOutput_)
            defaultOutput_ = std::make_unique<DefaultOutput>();
        // get() waits if the opening made ahead is still running, and it empties the future, so
        // the result serves one device only and later ones open for themselves.
        Opening opening = defaultAhead_.valid() ? defaultAhead_.get() : openDefault(defaultOutput_->watch());
        // Adopted before the error is looked at: the watch is kept even when the mixer did not
        // open, and the next opening uses it instead of starting another.
        defaultOutput_->adopt(std::move(opening.watch));
        if (opening.error < 0)
            return fromAlsa(opening.error, true);
        device = std::make_unique<AlsaDevice>(opening.mixer, "default", opening.output, synth_, std::move(notify),
                                              defaultOutput_.get());
        return MMSYSERR_NOERROR;
    }
    // For a MIDI output only cards with a raw MIDI port are counted: identifier 2 is then the
    // second such card, not the second card.
    const std::string name = nthCard(id - 1, midiOut);
    if (name.empty())
        return MMSYSERR_BADDEVICEID;
    const Opening opening = openMixer(name);
    if (opening.error < 0)
        return fromAlsa(opening.error, true);
    device = std::make_unique<AlsaDevice>(opening.mixer, name, std::string(), synth_, std::move(notify), nullptr);
    return MMSYSERR_NOERROR;
}

}  // namespace mixer
