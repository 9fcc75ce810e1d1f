// The mixer functions on the ALSA simple mixer.
#include "platform/mixer/AlsaMixer.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

namespace mixer {
namespace {

constexpr std::uint32_t kPresentedMaximum = 65535;

// libasound prints its own complaints on standard error; the layer reports failures by their codes instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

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

bool hasRawMidi(int card)
{
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0)
        return false;
    int device = -1;
    const bool found = snd_ctl_rawmidi_next_device(ctl, &device) == 0 && device >= 0;
    snd_ctl_close(ctl);
    return found;
}

// The ALSA name of the n-th card (counted from 0), of those with a raw MIDI port when midiOnly; empty if none.
std::string nthCard(std::uint32_t n, bool midiOnly)
{
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        if (midiOnly && !hasRawMidi(card))
            continue;
        if (n-- == 0)
            return "hw:" + std::to_string(card);
    }
    return {};
}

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
    if (channels.empty() || snd_mixer_selem_is_playback_mono(element))
        channels = {SND_MIXER_SCHN_MONO};
    return channels;
}

class AlsaDevice final : public MixerDevice {
public:
    AlsaDevice(snd_mixer_t* mixer, const std::string& name, SoftwareSynth& synth, std::function<void(std::uint32_t)> notify);
    ~AlsaDevice() override;
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    const DeviceDesc& description() const override { return description_; }
    MMRESULT read(const ControlDesc& control, std::span<std::uint32_t> values) override;
    MMRESULT write(const ControlDesc& control, std::span<const std::uint32_t> values) override;

private:
    enum class Kind { Volume, Mute, SynthVolume, SynthMute };
    struct Binding {
        Kind kind;
        snd_mixer_elem_t* element = nullptr;  // none for the software synthesizer, and once the element is gone
        std::vector<snd_mixer_selem_channel_id_t> channels;
        bool uniform = false;
        long minimum = 0;
        long maximum = 0;
        std::vector<std::uint32_t> last;  // as last seen or written: only real changes are announced
    };

    static int elementEvent(snd_mixer_elem_t* element, unsigned int mask);

    void addControl(LineDesc& line, std::uint32_t type, Kind kind, snd_mixer_elem_t* element);
    void addSynthesizerLine(DestinationDesc& destination, snd_mixer_elem_t* element);
    MMRESULT readBinding(const Binding& binding, std::span<std::uint32_t> values) const;
    void listen();
    void onReadable();
    void announceChanges(bool synthOnly);

    snd_mixer_t* mixer_;
    SoftwareSynth& synth_;
    std::function<void(std::uint32_t)> notify_;
    DeviceDesc description_;
    std::vector<Binding> bindings_;  // control identifier n is bindings_[n - 1]
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    int subscription_ = 0;
    bool gone_ = false;
};

AlsaDevice::AlsaDevice(snd_mixer_t* mixer, const std::string& name, SoftwareSynth& synth,
                       std::function<void(std::uint32_t)> notify)
    : mixer_(mixer), synth_(synth), notify_(std::move(notify))
{
    description_.name = name;
    snd_hctl_t* hctl = nullptr;
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca(&info);
    if (snd_mixer_get_hctl(mixer_, name.c_str(), &hctl) == 0 && snd_ctl_card_info(snd_hctl_ctl(hctl), info) == 0)
        description_.name = snd_ctl_card_info_get_name(info);

    snd_mixer_elem_t* speaker = nullptr;
    for (const char* candidate : {"Master", "Speaker", "PCM", "Headphone"}) {
        speaker = findElement(mixer_, candidate);
        if (speaker != nullptr && snd_mixer_selem_has_playback_volume(speaker))
            break;
        speaker = nullptr;
    }
    if (speaker != nullptr) {
        DestinationDesc destination;
        destination.line.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        destination.line.channels = static_cast<std::uint32_t>(playbackChannels(speaker).size());
        addControl(destination.line, MIXERCONTROL_CONTROLTYPE_VOLUME, Kind::Volume, speaker);
        if (snd_mixer_selem_has_playback_switch(speaker))
            addControl(destination.line, MIXERCONTROL_CONTROLTYPE_MUTE, Kind::Mute, speaker);
        for (const auto& [toneName, type] : {std::pair{"Bass", MIXERCONTROL_CONTROLTYPE_BASS},
                                         std::pair{"Treble", MIXERCONTROL_CONTROLTYPE_TREBLE}}) {
            snd_mixer_elem_t* tone = findElement(mixer_, toneName);
            if (tone != nullptr && snd_mixer_selem_has_playback_volume(tone))
                addControl(destination.line, type, Kind::Volume, tone);
        }
        snd_mixer_elem_t* synthesizer = findElement(mixer_, "Synth");
        addSynthesizerLine(destination, synthesizer != nullptr ? synthesizer : findElement(mixer_, "MIDI"));
        description_.destinations.push_back(std::move(destination));
    }
    for (Binding& binding : bindings_) {
        binding.last.resize(binding.element == nullptr ? 1 : binding.channels.size());
        readBinding(binding, binding.last);
    }
    listen();
}

AlsaDevice::~AlsaDevice()
{
    if (subscription_ != 0)
        synth_.unsubscribe(subscription_);
    notifiers_.clear();
    snd_mixer_close(mixer_);
}

// The synthesizer source: the card's own element, or the program's software synthesizer.
void AlsaDevice::addSynthesizerLine(DestinationDesc& destination, snd_mixer_elem_t* element)
{
    LineDesc line;
    line.componentType = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
    if (element != nullptr) {
        line.channels = static_cast<std::uint32_t>(playbackChannels(element).size());
        if (snd_mixer_selem_has_playback_volume(element))
            addControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, Kind::Volume, element);
        if (snd_mixer_selem_has_playback_switch(element))
            addControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, Kind::Mute, element);
    } else {
        line.channels = 1;
        addControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, Kind::SynthVolume, nullptr);
        addControl(line, MIXERCONTROL_CONTROLTYPE_MUTE, Kind::SynthMute, nullptr);
        subscription_ = synth_.subscribe([this](const SoftwareSynth::Level&) { announceChanges(true); });
    }
    destination.sources.push_back(std::move(line));
}

void AlsaDevice::addControl(LineDesc& line, std::uint32_t type, Kind kind, snd_mixer_elem_t* element)
{
    Binding binding{kind, element, {}, true, 0, 1, {}};
    if (element != nullptr) {
        binding.channels = playbackChannels(element);
        // An element with other channels than its line is set as one.
        binding.uniform = binding.channels.size() != line.channels
            || (kind == Kind::Volume ? snd_mixer_selem_has_playback_volume_joined(element)
                                     : snd_mixer_selem_has_playback_switch_joined(element));
        if (kind == Kind::Volume)
            snd_mixer_selem_get_playback_volume_range(element, &binding.minimum, &binding.maximum);
        snd_mixer_elem_set_callback(element, &AlsaDevice::elementEvent);
        snd_mixer_elem_set_callback_private(element, this);
    }
    const bool isVolume = kind == Kind::Volume || kind == Kind::SynthVolume;
    bindings_.push_back(std::move(binding));
    line.controls.push_back(ControlDesc{static_cast<std::uint32_t>(bindings_.size()), type,
                                        bindings_.back().uniform ? MIXERCONTROL_CONTROLF_UNIFORM : 0u, 0, 0,
                                        isVolume ? kPresentedMaximum : 1u});
}

int AlsaDevice::elementEvent(snd_mixer_elem_t* element, unsigned int mask)
{
    // A removed element is freed right after this call: forget it. Value changes are compared after the events.
    if (mask == SND_CTL_EVENT_MASK_REMOVE) {
        auto* device = static_cast<AlsaDevice*>(snd_mixer_elem_get_callback_private(element));
        for (Binding& binding : device->bindings_)
            if (binding.element == element)
                binding.element = nullptr;
    }
    return 0;
}

MMRESULT AlsaDevice::readBinding(const Binding& binding, std::span<std::uint32_t> values) const
{
    if (binding.kind == Kind::SynthVolume || binding.kind == Kind::SynthMute) {
        std::fill(values.begin(), values.end(),
                  binding.kind == Kind::SynthVolume ? synth_.level().volume : synth_.level().muted ? 1u : 0u);
        return MMSYSERR_NOERROR;
    }
    if (gone_ || binding.element == nullptr)
        return MMSYSERR_NODRIVER;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const snd_mixer_selem_channel_id_t channel = binding.channels[std::min(k, binding.channels.size() - 1)];
        long value = 0;
        int error = 0;
        if (binding.kind == Kind::Volume) {
            error = snd_mixer_selem_get_playback_volume(binding.element, channel, &value);
            const long span = binding.maximum - binding.minimum;
            values[k] = span <= 0 ? 0
                                  : static_cast<std::uint32_t>(std::clamp(
                                        std::lround(double(value - binding.minimum) * kPresentedMaximum / double(span)),
                                        0L, long{kPresentedMaximum}));
        } else {
            int on = 1;
            error = snd_mixer_selem_get_playback_switch(binding.element, channel, &on);
            values[k] = on ? 0 : 1;
        }
        if (error < 0)
            return fromAlsa(error, false);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaDevice::read(const ControlDesc& control, std::span<std::uint32_t> values)
{
    return readBinding(bindings_[control.id - 1], values);
}

MMRESULT AlsaDevice::write(const ControlDesc& control, std::span<const std::uint32_t> values)
{
    Binding& binding = bindings_[control.id - 1];
    if (binding.kind == Kind::SynthVolume || binding.kind == Kind::SynthMute) {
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
    if (gone_ || binding.element == nullptr)
        return MMSYSERR_NODRIVER;
    const auto alsaVolume = [&binding](std::uint32_t value) {
        return binding.minimum
            + std::lround(double(value) * double(binding.maximum - binding.minimum) / kPresentedMaximum);
    };
    int error = 0;
    // Each channel set is a round trip to the sound server: equal values go in one.
    const bool allAlike = binding.uniform || std::all_of(values.begin(), values.end(), [&](std::uint32_t value) {
                              return value == values[0];
                          });
    if (allAlike) {
        error = binding.kind == Kind::Volume
            ? snd_mixer_selem_set_playback_volume_all(binding.element, alsaVolume(values[0]))
            : snd_mixer_selem_set_playback_switch_all(binding.element, values[0] ? 0 : 1);
    }
    for (std::size_t k = 0; !allAlike && k < values.size() && error >= 0; ++k) {
        const snd_mixer_selem_channel_id_t channel = binding.channels[k];
        error = binding.kind == Kind::Volume
            ? snd_mixer_selem_set_playback_volume(binding.element, channel, alsaVolume(values[k]))
            : snd_mixer_selem_set_playback_switch(binding.element, channel, values[k] ? 0 : 1);
    }
    if (error < 0)
        return fromAlsa(error, false);
    // Our own write is no change to announce to ourselves.
    readBinding(binding, binding.last);
    return MMSYSERR_NOERROR;
}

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
    if (count > 0 && snd_mixer_poll_descriptors(mixer_, descriptors.data(), unsigned(count)) >= 0
        && poll(descriptors.data(), descriptors.size(), 0) >= 0)
        snd_mixer_poll_descriptors_revents(mixer_, descriptors.data(), unsigned(count), &events);
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0 || snd_mixer_handle_events(mixer_) < 0) {
        // The device has gone: stop listening, or a dead descriptor would wake the loop for ever.
        gone_ = true;
        for (const auto& notifier : notifiers_)
            notifier->setEnabled(false);
        return;
    }
    announceChanges(false);
}

void AlsaDevice::announceChanges(bool synthOnly)
{
    std::vector<std::uint32_t> now;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        Binding& binding = bindings_[i];
        const bool synth = binding.kind == Kind::SynthVolume || binding.kind == Kind::SynthMute;
        if (synthOnly != synth)
            continue;
        now.assign(binding.last.size(), 0);
        if (readBinding(binding, now) != MMSYSERR_NOERROR || now == binding.last)
            continue;
        binding.last = now;
        notify_(static_cast<std::uint32_t>(i + 1));
    }
}

}  // namespace

AlsaMixer::Opening AlsaMixer::openMixer(const std::string& name)
{
    snd_mixer_t* mixer = nullptr;
    int error = snd_mixer_open(&mixer, 0);
    if (error < 0)
        return {nullptr, error};
    if ((error = snd_mixer_attach(mixer, name.c_str())) < 0 || (error = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0
        || (error = snd_mixer_load(mixer)) < 0) {
        snd_mixer_close(mixer);
        return {nullptr, error};
    }
    return {mixer, 0};
}

AlsaMixer::AlsaMixer()
{
    snd_lib_error_set_handler(&quietAlsa);
}

AlsaMixer::~AlsaMixer()
{
    closeAll();
    if (defaultAhead_.valid()) {
        if (snd_mixer_t* unused = defaultAhead_.get().mixer)
            snd_mixer_close(unused);
    }
}

void AlsaMixer::openDefaultAhead()
{
    if (!defaultAhead_.valid())
        defaultAhead_ = std::async(std::launch::async, [] { return openMixer("default"); });
}

MMRESULT AlsaMixer::openDevice(std::uint32_t id, bool midiOut, Notify notify, std::unique_ptr<MixerDevice>& device)
{
    const bool viaDefault = id == 0 || (midiOut && id == MIDI_MAPPER);
    const std::string name = viaDefault ? std::string("default") : nthCard(id - 1, midiOut);
    if (name.empty())
        return MMSYSERR_BADDEVICEID;

    const Opening opening = viaDefault && defaultAhead_.valid() ? defaultAhead_.get() : openMixer(name);
    if (opening.error < 0)
        return fromAlsa(opening.error, true);
    device = std::make_unique<AlsaDevice>(opening.mixer, name, synth_, std::move(notify));
    return MMSYSERR_NOERROR;
}

}  // namespace mixer
