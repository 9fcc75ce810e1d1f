// The mixer functions over a described device.
#include "platform/mixer/DeviceMixer.h"

#include <algorithm>

namespace mixer {
namespace {

// Answers the mixer calls from a device's description and passes only the reading and writing of
// values to the device itself. An open stores the device and its callback window in a map under a
// new handle, and later calls look the handle up there before they look at their arguments. Line
// and control identifiers are then resolved against the description, and values travel as one
// whole array per control, channel after channel. Results go into locals first and reach the
// caller's record only once nothing can fail. Notices run the other way, from a device through its
// handle to the window.
constexpr std::uint32_t kCallbackMask = 0x00070000;
constexpr std::uint32_t kObjectMask = 0xF0000000;

// A control described with multipleItems 0 still holds one value per channel. Without the floor of
// 1 its value arrays would be empty.
std::uint32_t items(const ControlDesc& control)
{
    return std::max<std::uint32_t>(1, control.multipleItems);
}

// Takes apart the identifier that mixerGetLineInfoA builds: 0x00020001 gives destination 1 and
// source 2, which is sources[1]. The pointer leads into the description and is null when either
// half is out of range.
const LineDesc* findLine(const DeviceDesc& device, std::uint32_t lineId)
{
    const std::uint32_t destination = lineId & 0xFFFF;
    const std::uint32_t source = lineId >> 16;
    if (destination >= device.destinations.size())
        return nullptr;
    const DestinationDesc& found = device.destinations[destination];
    // Must come before the subtraction below, where an unsigned source of 0 would wrap around.
    if (source == 0)
        return &found.line;
    return source - 1 < found.sources.size() ? &found.sources[source - 1] : nullptr;
}

const ControlDesc* findControl(const LineDesc& line, std::uint32_t id)
{
    const auto it = std::find_if(line.controls.begin(), line.controls.end(),
                                 [id](const ControlDesc& control) { return control.id == id; });
    return it == line.controls.end() ? nullptr : &*it;
}

// Both pointers are set or both are null, and they borrow from the device's description.
struct Located {
    const LineDesc* line = nullptr;
    const ControlDesc* control = nullptr;
};

// Control identifiers are unique within the device, so the first match is the only one and its
// line needs no naming by the caller.
Located locate(const DeviceDesc& device, std::uint32_t controlId)
{
    for (const DestinationDesc& destination : device.destinations) {
        if (const ControlDesc* control = findControl(destination.line, controlId))
            return {&destination.line, control};
        for (const LineDesc& source : destination.sources)
            if (const ControlDesc* control = findControl(source, controlId))
                return {&source, control};
    }
    return {};
}

// The checks that reading and writing details share; on success `found` names the control and its line.
MMRESULT checkDetails(const MixerDevice* opened, const MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails,
                      Located& found)
{
    // The order decides which error a call with several mistakes gets, and each check guards the
    // next: the handle and record are tested for null before they are used.
    if (opened == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (pmxcd == nullptr || pmxcd->cbStruct != SIZEOF_MIXERCONTROLDETAILS)
        return MMSYSERR_INVALPARAM;
    // The value query and the value setting share the number 0, the only one offered.
    if (fdwDetails != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    found = locate(opened->description(), pmxcd->dwControlID);
    if (found.control == nullptr)
        return MIXERR_INVALCONTROL;
    // Compared with the raw multipleItems, not with items(): for a control described with 0 the
    // caller must pass 0, not 1.
    if (pmxcd->cbDetails != SIZEOF_MIXERCONTROLDETAILS_VALUE || pmxcd->paDetails == nullptr
        || pmxcd->cMultipleItems != found.control->multipleItems)
        return MMSYSERR_INVALPARAM;
    const bool uniform = (found.control->flags & MIXERCONTROL_CONTROLF_UNIFORM) != 0;
    // On a stereo line a plain control takes 1 or 2 channels, while a uniform one takes only 1.
    if (pmxcd->cChannels != 1 && (uniform || pmxcd->cChannels != found.line->channels))
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

}  // namespace

// A stereo line's control with multipleItems 0 holds 2 * 1 = 2 values. The MixerDevice calls get
// spans of this length.
std::size_t valueCount(const LineDesc& line, const ControlDesc& control)
{
    return std::size_t{line.channels} * items(control);
}

MMRESULT DeviceMixer::mixerOpen(HMIXER* phmx, std::uint32_t uMxId, NoticeWindow* dwCallback, std::uintptr_t,
                                std::uint32_t fdwOpen)
{
    const std::uint32_t callback = fdwOpen & kCallbackMask;
    const std::uint32_t object = fdwOpen & kObjectMask;
    if ((fdwOpen & ~(kCallbackMask | kObjectMask)) != 0 || (callback != CALLBACK_NULL && callback != CALLBACK_WINDOW)
        || (object != MIXER_OBJECTF_MIXER && object != MIXER_OBJECTF_MIDIOUT))
        return MMSYSERR_INVALFLAG;
    if (phmx == nullptr || (callback == CALLBACK_WINDOW && dwCallback == nullptr))
        return MMSYSERR_INVALPARAM;

    // Only proposed here: lastHandle_ moves on after the device has opened, so a failed open uses
    // up no number.
    const HMIXER handle = lastHandle_ + 1;
    std::unique_ptr<MixerDevice> opened;
    // The notify function carries the handle rather than a pointer to the entry. A notice raised
    // while the device is still opening finds no entry in post() and is dropped.
    const MMRESULT result = openDevice(uMxId, object == MIXER_OBJECTF_MIDIOUT,
                                       [this, handle](std::uint32_t controlId) { post(handle, controlId); }, opened);
    if (result != MMSYSERR_NOERROR)
        return result;
    lastHandle_ = handle;
    // A window passed along with CALLBACK_NULL is ignored.
    open_[handle] = Open{std::move(opened), callback == CALLBACK_WINDOW ? dwCallback : nullptr};
    *phmx = handle;
    return MMSYSERR_NOERROR;
}

MMRESULT DeviceMixer::mixerClose(HMIXER hmx)
{
    // Erasing the entry also destroys the device it owns.
    return open_.erase(hmx) == 1 ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT DeviceMixer::mixerGetDevCapsA(HMIXER hmx, MIXERCAPSA* pmxcaps, std::uint32_t cbmxcaps)
{
    const MixerDevice* opened = device(hmx);
    if (opened == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (pmxcaps == nullptr || cbmxcaps != SIZEOF_MIXERCAPSA)
        return MMSYSERR_INVALPARAM;
    const DeviceDesc& description = opened->description();
    // The zero fill ends the name: std::string::copy writes no terminator, and at most 31
    // characters are copied into the 32.
    MIXERCAPSA caps{};
    description.name.copy(caps.szPname, MAXPNAMELEN - 1);
    caps.cDestinations = static_cast<std::uint32_t>(description.destinations.size());
    *pmxcaps = caps;
    return MMSYSERR_NOERROR;
}

MMRESULT DeviceMixer::mixerGetLineInfoA(HMIXER hmx, MIXERLINEA* pmxl, std::uint32_t fdwInfo)
{
    const MixerDevice* opened = device(hmx);
    if (opened == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (pmxl == nullptr || pmxl->cbStruct != SIZEOF_MIXERLINEA)
        return MMSYSERR_INVALPARAM;
    if (fdwInfo != MIXER_GETLINEINFOF_DESTINATION && fdwInfo != MIXER_GETLINEINFOF_SOURCE)
        return MMSYSERR_INVALFLAG;

    const auto& destinations = opened->description().destinations;
    if (pmxl->dwDestination >= destinations.size())
        return MIXERR_INVALLINE;
    const DestinationDesc& destination = destinations[pmxl->dwDestination];
    // Starts from the caller's record, so the size and the two indexes it came with are kept in
    // the answer.
    MIXERLINEA line = *pmxl;
    if (fdwInfo == MIXER_GETLINEINFOF_DESTINATION) {
        line.dwLineID = pmxl->dwDestination;
        line.dwComponentType = destination.line.componentType;
        line.cChannels = destination.line.channels;
        line.cConnections = static_cast<std::uint32_t>(destination.sources.size());
    } else {
        if (pmxl->dwSource >= destination.sources.size())
            return MIXERR_INVALLINE;
        const LineDesc& source = destination.sources[pmxl->dwSource];
        // Adding 1 keeps the first source apart from the destination: source 0 of destination 0
        // becomes 0x00010000, while the destination itself is 0.
        line.dwLineID = ((pmxl->dwSource + 1) << 16) | pmxl->dwDestination;
        line.dwComponentType = source.componentType;
        line.cChannels = source.channels;
        line.cConnections = 0;
    }
    *pmxl = line;
    return MMSYSERR_NOERROR;
}

MMRESULT DeviceMixer::mixerGetLineControlsA(HMIXER hmx, MIXERLINECONTROLSA* pmxlc, std::uint32_t fdwControls)
{
    const MixerDevice* opened = device(hmx);
    if (opened == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (pmxlc == nullptr || pmxlc->cbStruct != SIZEOF_MIXERLINECONTROLSA)
        return MMSYSERR_INVALPARAM;
    if (fdwControls != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALFLAG;
    if (pmxlc->cControls != 1 || pmxlc->cbmxctrl != SIZEOF_MIXERCONTROLA || pmxlc->pamxctrl == nullptr)
        return MMSYSERR_INVALPARAM;

    const LineDesc* line = findLine(opened->description(), pmxlc->dwLineID);
    if (line == nullptr)
        return MIXERR_INVALLINE;
    // If a line has several controls of the type, the first in the description's order is given.
    const auto it = std::find_if(line->controls.begin(), line->controls.end(),
                                 [type = pmxlc->dwControlType](const ControlDesc& c) { return c.type == type; });
    if (it == line->controls.end())
        return MIXERR_INVALCONTROL;
    *pmxlc->pamxctrl = MIXERCONTROLA{SIZEOF_MIXERCONTROLA, it->id, it->type, it->flags, it->multipleItems,
                                     {it->minimum, it->maximum}};
    return MMSYSERR_NOERROR;
}

MMRESULT DeviceMixer::mixerGetControlDetailsA(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails)
{
    Located found;
    if (const MMRESULT checked = checkDetails(device(hmx), pmxcd, fdwDetails, found); checked != MMSYSERR_NOERROR)
        return checked;
    const ControlDesc& control = *found.control;
    // Read in full even when one channel is asked for, since the device deals in whole controls. A
    // failed read leaves paDetails untouched.
    std::vector<std::uint32_t> whole(valueCount(*found.line, control));
    if (const MMRESULT result = device(hmx)->read(control, whole); result != MMSYSERR_NOERROR)
        return result;

    const std::uint32_t perChannel = items(control);
    // Also covers a mono line asked for its one channel. A uniform control on a stereo line goes
    // on to the maximum below.
    if (pmxcd->cChannels == found.line->channels) {
        std::transform(whole.begin(), whole.end(), pmxcd->paDetails,
                       [](std::uint32_t value) { return static_cast<std::int32_t>(value); });
        return MMSYSERR_NOERROR;
    }
    // One channel asked of several: the largest of them, item by item.
    for (std::uint32_t item = 0; item < perChannel; ++item) {
        std::uint32_t largest = 0;
        // Steps from channel to channel for the same item. With two channels of two items, 10, 20,
        // 30, 5, item 0 compares 10 with 30 and item 1 compares 20 with 5, giving 30 and 20.
        for (std::size_t at = item; at < whole.size(); at += perChannel)
            largest = std::max(largest, whole[at]);
        pmxcd->paDetails[item] = static_cast<std::int32_t>(largest);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT DeviceMixer::mixerSetControlDetails(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails)
{
    Located found;
    if (const MMRESULT checked = checkDetails(device(hmx), pmxcd, fdwDetails, found); checked != MMSYSERR_NOERROR)
        return checked;
    const ControlDesc& control = *found.control;
    const bool isSwitch = (control.type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_SWITCH;
    const std::uint32_t perChannel = items(control);
    std::vector<std::uint32_t> given(std::size_t{pmxcd->cChannels} * perChannel);
    for (std::size_t i = 0; i < given.size(); ++i) {
        const auto value = static_cast<std::uint32_t>(pmxcd->paDetails[i]);
        // The cast turns -1 into 4294967295, which a switch takes as 1 and another control refuses
        // unless its maximum reaches that far.
        given[i] = isSwitch && value != 0 ? 1 : value;
        // The whole input is checked before write() is called, so one bad value among several
        // changes nothing.
        if (given[i] < control.minimum || given[i] > control.maximum)
            return MIXERR_INVALVALUE;
    }
    std::vector<std::uint32_t> whole(valueCount(*found.line, control));
    for (std::size_t at = 0; at < whole.size(); ++at)
        whole[at] = given[at % given.size()];
    return device(hmx)->write(control, whole);
}

void DeviceMixer::notifyAll(std::uint32_t controlId)
{
    for (const auto& [handle, opened] : open_)
        post(handle, controlId);
}

// Has to run while the subclass's members still exist: open_ belongs to the base class and would
// otherwise be destroyed after them.
void DeviceMixer::closeAll()
{
    open_.clear();
}

void DeviceMixer::post(HMIXER handle, std::uint32_t controlId)
{
    // Looked up afresh for each notice, so one for a closed handle is dropped. The QPointer turns
    // null when its window is destroyed, which drops that notice too.
    const auto it = open_.find(handle);
    if (it != open_.end() && it->second.window)
        it->second.window->postNotice(MM_MIXM_CONTROL_CHANGE, handle, static_cast<std::intptr_t>(controlId));
}

// Null for a handle that is not open. The map keeps ownership, so the pointer is good only until
// the handle is closed.
MixerDevice* DeviceMixer::device(HMIXER handle) const
{
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second.device.get();
}

}  // namespace mixer
