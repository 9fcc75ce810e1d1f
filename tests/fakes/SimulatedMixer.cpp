// The simulated mixer.
#include "fakes/SimulatedMixer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace mixer;

namespace {

// Overrides the mixer functions so that each logs one line and then either returns an injected
// code or passes the call on to DeviceMixer. openDevice() supplies the SimulatedDevice behind a
// handle, which reads and writes values_, the same vectors that values() gives the test. A
// device's index in devices_ is its identifier and also the first half of the key of its values,
// so devices are only added at the end.
std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

}  // namespace

// Holds no values of its own, just the mixer and an index: devices opened twice share one state,
// and none may be used after the mixer is gone.
class SimulatedDevice final : public MixerDevice {
public:
    SimulatedDevice(SimulatedMixer& mixer, std::uint32_t device) : mixer_(mixer), device_(device) {}

    // Refers into devices_, which addDevice() may reallocate, so the reference must not be kept
    // across that call.
    const DeviceDesc& description() const override { return mixer_.devices_[device_]; }
    MMRESULT read(const ControlDesc& control, std::span<std::uint32_t> values) override
    {
        const auto& held = mixer_.values(control.id, device_);
        // Copies all the held values whatever the size of the span, so the caller must give room
        // for them.
        std::copy(held.begin(), held.end(), values.begin());
        return MMSYSERR_NOERROR;
    }
    MMRESULT write(const ControlDesc& control, std::span<const std::uint32_t> values) override
    {
        // The control takes on the length of the span as well as its values.
        mixer_.values(control.id, device_).assign(values.begin(), values.end());
        return MMSYSERR_NOERROR;
    }

private:
    SimulatedMixer& mixer_;
    std::uint32_t device_;
};

SimulatedMixer::~SimulatedMixer()
{
    // Open devices refer to devices_ and values_, which are already destroyed when the base
    // destructor runs, so the handles are closed here.
    closeAll();
}

std::uint32_t SimulatedMixer::addDevice(DeviceDesc description)
{
    const auto device = static_cast<std::uint32_t>(devices_.size());
    // All lines of a device share one key space, so control identifiers must differ across its
    // lines; a repeated one would share a single set of values.
    const auto addLine = [&](const LineDesc& line) {
        for (const ControlDesc& control : line.controls)
            values_[{device, control.id}].assign(valueCount(line, control), control.minimum);
    };
    for (const DestinationDesc& destination : description.destinations) {
        addLine(destination.line);
        for (const LineDesc& source : destination.sources)
            addLine(source);
    }
    // Moved only now, because the loops above still read the description.
    devices_.push_back(std::move(description));
    return device;
}

std::vector<std::uint32_t>& SimulatedMixer::values(std::uint32_t controlId, std::uint32_t device)
{
    // A lookup with [] would quietly create an empty control for an unknown identifier; this way
    // the test gets an exception.
    const auto it = values_.find({device, controlId});
    if (it == values_.end())
        throw std::out_of_range("no simulated control " + std::to_string(controlId));
    return it->second;
}

template <class Call>
MMRESULT SimulatedMixer::call(Function function, std::string entry, Call&& answer)
{
    log_.push_back(std::move(entry));
    // The answer is passed as a callable so that under an injected code DeviceMixer is not reached
    // at all: no handle is opened and no value written.
    return injected_[function] != MMSYSERR_NOERROR ? injected_[function] : answer();
}

MMRESULT SimulatedMixer::mixerOpen(HMIXER* phmx, std::uint32_t uMxId, NoticeWindow* dwCallback,
                                   std::uintptr_t dwInstance, std::uint32_t fdwOpen)
{
    // Both numbers are logged in hexadecimal, so device 0 with no flags gives "mixerOpen 0x0 0x0".
    return call(Open, "mixerOpen " + hex(uMxId) + " " + hex(fdwOpen),
                [&] { return DeviceMixer::mixerOpen(phmx, uMxId, dwCallback, dwInstance, fdwOpen); });
}

MMRESULT SimulatedMixer::mixerClose(HMIXER hmx)
{
    return call(Close, "mixerClose", [&] { return DeviceMixer::mixerClose(hmx); });
}

MMRESULT SimulatedMixer::mixerGetDevCapsA(HMIXER hmx, MIXERCAPSA* pmxcaps, std::uint32_t cbmxcaps)
{
    return call(GetDevCaps, "mixerGetDevCapsA " + std::to_string(cbmxcaps),
                [&] { return DeviceMixer::mixerGetDevCapsA(hmx, pmxcaps, cbmxcaps); });
}

MMRESULT SimulatedMixer::mixerGetLineInfoA(HMIXER hmx, MIXERLINEA* pmxl, std::uint32_t fdwInfo)
{
    // The text is built before the call is answered, so a null pointer has to be caught here; it
    // is still passed on. Source 0 of destination 1 reads "source 1.0", and any fdwInfo other than
    // exactly MIXER_GETLINEINFOF_SOURCE logs the destination alone.
    const std::string where = pmxl == nullptr ? std::string("null")
        : fdwInfo == MIXER_GETLINEINFOF_SOURCE
        ? "source " + std::to_string(pmxl->dwDestination) + "." + std::to_string(pmxl->dwSource)
        : "destination " + std::to_string(pmxl->dwDestination);
    return call(GetLineInfo, "mixerGetLineInfoA " + where,
                [&] { return DeviceMixer::mixerGetLineInfoA(hmx, pmxl, fdwInfo); });
}

MMRESULT SimulatedMixer::mixerGetLineControlsA(HMIXER hmx, MIXERLINECONTROLSA* pmxlc, std::uint32_t fdwControls)
{
    return call(GetLineControls,
                "mixerGetLineControlsA "
                    + (pmxlc == nullptr ? std::string("null")
                                        : "line " + hex(pmxlc->dwLineID) + " type " + hex(pmxlc->dwControlType)),
                [&] { return DeviceMixer::mixerGetLineControlsA(hmx, pmxlc, fdwControls); });
}

MMRESULT SimulatedMixer::mixerGetControlDetailsA(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails)
{
    return call(GetControlDetails,
                "mixerGetControlDetailsA "
                    + (pmxcd == nullptr ? std::string("null")
                                        : std::to_string(pmxcd->dwControlID) + " channels "
                                              + std::to_string(pmxcd->cChannels)),
                [&] { return DeviceMixer::mixerGetControlDetailsA(hmx, pmxcd, fdwDetails); });
}

MMRESULT SimulatedMixer::mixerSetControlDetails(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails)
{
    std::string sent = "null";
    if (pmxcd != nullptr && pmxcd->paDetails != nullptr) {
        sent = std::to_string(pmxcd->dwControlID) + ":";
        // An item count of 0 counts as 1, or a plain control would log no values: control 11 with
        // two channels holding 5 and 6 gives "11: 5 6", while two channels of three items give six
        // values.
        for (std::uint32_t i = 0; i < pmxcd->cChannels * std::max<std::uint32_t>(1, pmxcd->cMultipleItems); ++i)
            sent += " " + std::to_string(pmxcd->paDetails[i]);
    }
    return call(SetControlDetails, "mixerSetControlDetails " + sent,
                [&] { return DeviceMixer::mixerSetControlDetails(hmx, pmxcd, fdwDetails); });
}

MMRESULT SimulatedMixer::openDevice(std::uint32_t id, bool midiOut, Notify, std::unique_ptr<MixerDevice>& device)
{
    std::uint32_t index = id;
    // A MIDI output identifier is not an index, so it is translated through midiOut_ first.
    if (midiOut) {
        const auto it = midiOut_.find(id);
        if (it == midiOut_.end())
            return MMSYSERR_BADDEVICEID;
        index = it->second;
    }
    // Mapped indexes are checked as well, since mapMidiOut() accepts a device that has not been
    // added.
    if (index >= devices_.size())
        return MMSYSERR_BADDEVICEID;
    device = std::make_unique<SimulatedDevice>(*this, index);
    return MMSYSERR_NOERROR;
}
