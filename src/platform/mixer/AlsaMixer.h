// The mixer functions on the ALSA simple mixer (libasound).
//
// - Mixer 0 is ALSA's `default` mixer (the desktop's sound server where there is one); mixer n >= 1 is the
//   n-th sound card.
// - MIDI output 0 and the MIDI mapper are the program's software synthesizer, which plays through `default`;
//   MIDI output n >= 1 is the n-th card with a raw MIDI port. Each opens the mixer it plays through.
// - One destination, the speaker line: the first of Master, Speaker, PCM, Headphone with a playback volume,
//   with its volume, its mute (the playback switch turned off) and Bass / Treble elements as tone controls.
//   No such element: no destination.
// - Its one source, the synthesizer line: a Synth or MIDI element where the card has one, otherwise the
//   software synthesizer (one channel, volume and mute), whose level softwareSynth() keeps for MIDI playback.
// - Volumes are presented as 0 to 65535 and scaled to each element's own range.
// - A line has at most two channels, left and right. An element with more (a surround output) is presented as
//   its two sides: a write sets each channel on the left to the left value, each on the right to the right
//   value and the others (centre, subwoofer) to their mean; a read gives the loudest channel of each side.
// - Changes are read from the mixer's poll descriptors by socket notifiers on the UI thread.
// - `default` follows the sound server's default output: when the server names another (DefaultOutputWatch),
//   every handle on `default` opens it again on the UI thread and announces the controls whose values differ
//   there. While no output answers, calls fail with MMSYSERR_NODRIVER; each one looks for an output again.
#pragma once

#include "platform/mixer/DefaultOutputWatch.h"
#include "platform/mixer/DeviceMixer.h"
#include "platform/mixer/SoftwareSynth.h"

#include <future>
#include <memory>
#include <string>

struct _snd_mixer;  // libasound's snd_mixer_t

namespace mixer {

class DefaultOutput;

class AlsaMixer final : public DeviceMixer {
public:
    AlsaMixer();
    ~AlsaMixer() override;
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    SoftwareSynth& softwareSynth() { return synth_; }

    // Starts opening the default mixer on a worker thread; the next open of the default mixer takes over the
    // result, success or failure, as if it had opened it itself. Through a sound server the opening is a good
    // part of the program's start, which it can overlap. The worker touches nothing but its own handle and
    // the server watch it starts.
    void openDefaultAhead();

    // An opening of an ALSA mixer: the handle or a negative errno; for `default`, the sound server's default
    // output as heard just before it, and the server watch if this opening started it.
    struct Opening {
        _snd_mixer* mixer = nullptr;
        int error = 0;
        std::string output;
        std::unique_ptr<DefaultOutputWatch> watch;
    };
    static Opening openMixer(const std::string& name);

protected:
    MMRESULT openDevice(std::uint32_t id, bool midiOut, Notify notify, std::unique_ptr<MixerDevice>& device) override;

private:
    // Learns the server's default output first and then opens `default`, which binds to that output or to a
    // later one, whose change the watch then reports.
    static Opening openDefault(const DefaultOutputWatch* watch);

    SoftwareSynth synth_;
    std::unique_ptr<DefaultOutput> defaultOutput_;
    std::future<Opening> defaultAhead_;
};

}  // namespace mixer
