// A simulated sound card for the simulated mixer: a recording destination first, then the speakers
// with a wave source and a synthesizer source, each part optional.
#pragma once

#include "platform/mixer/DeviceMixer.h"

#include <string>

namespace simulated {

using namespace mixer;

constexpr std::uint32_t kDstWaveIn = 7;
constexpr std::uint32_t kSrcWaveOut = 0x1008;

// Control identifiers of the simulated device.
enum : std::uint32_t {
    kOutVolume = 11,
    kOutMute = 12,
    kTreble = 13,
    kBass = 14,
    kWaveVolume = 21,
    kMidiVolume = 31,
    kMidiMute = 32,
    kRecordVolume = 41,
};

// A sound card: a recording destination first, then the speakers with a wave source and a synthesizer source.
struct Shape {
    std::string name = "Simulated Audio";
    bool speaker = true;
    bool synth = true;
    bool tone = true;
    std::uint32_t speakerChannels = 2;
    std::uint32_t synthChannels = 2;
    std::uint32_t volumeFlags = 0;
    std::uint32_t volumeItems = 0;
};

inline DeviceDesc device(const Shape& shape)
{
    DeviceDesc device{shape.name, {}};
    device.destinations.push_back(
        {{kDstWaveIn, 2, {{.id = kRecordVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .maximum = 65535}}}, {}});
    if (!shape.speaker)
        return device;
    DestinationDesc speakers{{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, shape.speakerChannels, {}}, {}};
    speakers.line.controls = {
        {.id = kOutVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .flags = shape.volumeFlags,
         .multipleItems = shape.volumeItems, .maximum = 65535},
        {.id = kOutMute, .type = MIXERCONTROL_CONTROLTYPE_MUTE, .flags = MIXERCONTROL_CONTROLF_UNIFORM, .maximum = 1},
    };
    if (shape.tone) {
        speakers.line.controls.push_back({.id = kTreble, .type = MIXERCONTROL_CONTROLTYPE_TREBLE, .maximum = 100});
        speakers.line.controls.push_back({.id = kBass, .type = MIXERCONTROL_CONTROLTYPE_BASS, .maximum = 200});
    }
    speakers.sources.push_back(
        {kSrcWaveOut, 2, {{.id = kWaveVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .maximum = 65535}}});
    if (shape.synth)
        speakers.sources.push_back({MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
                                    shape.synthChannels,
                                    {{.id = kMidiVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .maximum = 32767},
                                     {.id = kMidiMute, .type = MIXERCONTROL_CONTROLTYPE_MUTE, .maximum = 1}}});
    device.destinations.push_back(std::move(speakers));
    return device;
}

}  // namespace simulated
