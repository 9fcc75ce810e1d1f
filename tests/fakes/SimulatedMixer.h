// A mixer made up by the test: devices with lines and controls as described, their values, result codes
// injected per function, change notices posted on request, and a log of every call.
#pragma once

#include "platform/mixer/DeviceMixer.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SimulatedMixer final : public mixer::DeviceMixer {
public:
    enum Function { Open, Close, GetDevCaps, GetLineInfo, GetLineControls, GetControlDetails, SetControlDetails };

    SimulatedMixer() = default;
    ~SimulatedMixer() override;
    SimulatedMixer(const SimulatedMixer&) = delete;
    SimulatedMixer& operator=(const SimulatedMixer&) = delete;

    // Adds the next mixer device (identifiers count from 0); each value starts at its control's minimum.
    std::uint32_t addDevice(mixer::DeviceDesc description);
    // The mixer that a MIDI output identifier (MIDI_MAPPER too) opens; unmapped identifiers have none.
    void mapMidiOut(std::uint32_t midiId, std::uint32_t device) { midiOut_[midiId] = device; }
    // Every later call of the function returns the code and does nothing else; 0 lets calls through again.
    void inject(Function function, mixer::MMRESULT code) { injected_[function] = code; }

    // A control's values: one per channel of its line (times its items), in channel order.
    std::vector<std::uint32_t>& values(std::uint32_t controlId, std::uint32_t device = 0);
    // Tells every open handle's window that the control changed, as the system does for another program.
    void postControlChange(std::uint32_t controlId) { notifyAll(controlId); }

    // One line a call, made before it is answered. A write logs the values it declares (cChannels times
    // cMultipleItems), so a test passes a buffer that holds them even when the call is meant to be refused.
    const std::vector<std::string>& log() const { return log_; }
    void clearLog() { log_.clear(); }

    mixer::MMRESULT mixerOpen(mixer::HMIXER* phmx, std::uint32_t uMxId, mixer::NoticeWindow* dwCallback,
                              std::uintptr_t dwInstance, std::uint32_t fdwOpen) override;
    mixer::MMRESULT mixerClose(mixer::HMIXER hmx) override;
    mixer::MMRESULT mixerGetDevCapsA(mixer::HMIXER hmx, mixer::MIXERCAPSA* pmxcaps, std::uint32_t cbmxcaps) override;
    mixer::MMRESULT mixerGetLineInfoA(mixer::HMIXER hmx, mixer::MIXERLINEA* pmxl, std::uint32_t fdwInfo) override;
    mixer::MMRESULT mixerGetLineControlsA(mixer::HMIXER hmx, mixer::MIXERLINECONTROLSA* pmxlc,
                                          std::uint32_t fdwControls) override;
    mixer::MMRESULT mixerGetControlDetailsA(mixer::HMIXER hmx, mixer::MIXERCONTROLDETAILS* pmxcd,
                                            std::uint32_t fdwDetails) override;
    mixer::MMRESULT mixerSetControlDetails(mixer::HMIXER hmx, mixer::MIXERCONTROLDETAILS* pmxcd,
                                           std::uint32_t fdwDetails) override;

protected:
    mixer::MMRESULT openDevice(std::uint32_t id, bool midiOut, Notify notify,
                               std::unique_ptr<mixer::MixerDevice>& device) override;

private:
    friend class SimulatedDevice;

    // Logs the call, then answers with the injected code, if any, or lets the mixer answer.
    template <class Call>
    mixer::MMRESULT call(Function function, std::string entry, Call&& answer);

    std::vector<mixer::DeviceDesc> devices_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> values_;
    std::map<std::uint32_t, std::uint32_t> midiOut_;
    std::array<mixer::MMRESULT, 7> injected_{};
    std::vector<std::string> log_;
};
