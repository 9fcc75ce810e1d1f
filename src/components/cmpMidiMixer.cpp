// The mixer component and the multimedia error.
#include "components/cmpMidiMixer.h"

#include "platform/vcl/Application.h"

#include <algorithm>
#include <cstring>

using namespace mixer;

namespace {

// Uses the same code ranges as MMErrorText; a range changed in one must be changed in the other,
// or the kind and the text of a message contradict each other.
const char* ErrorKind(std::int32_t code)
{
    if (code >= 1 && code <= 20)
        return "System";
    if (code >= 1024 && code <= 1026)
        return "Mixer";
    return "Unknown";
}

// Code 2 from mixerOpen gives "Multimedia System Error 2 - Device ID out of range in mixerOpen".
std::string MessageFor(std::int32_t code, const std::string& function)
{
    return "Multimedia " + std::string(ErrorKind(code)) + " Error " + std::to_string(code) + " - "
        + MMErrorText(code) + " in " + function;
}

// The length is bounded by the field size, so a name that fills the field without a terminating
// zero is still read within it.
std::string ProductName(const MIXERCAPSA& caps)
{
    return std::string(caps.szPname, strnlen(caps.szPname, MAXPNAMELEN));
}

// A uniform control has one value for all channels, so reads and writes address it as a single
// channel.
bool Uniform(const MIXERCONTROLA& control)
{
    return (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0;
}

// The hidden window as the mixer sees it. A child of the window, it goes when the window goes.
class HiddenNoticeWindow final : public NoticeWindow {
public:
    explicit HiddenNoticeWindow(vcl::MessageWindow& window) : NoticeWindow(&window), window_(window) {}
    void postNotice(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        // The notice comes back through TMidiMixer::WndProc, the handler this window was created
        // with.
        window_.post(msg, wParam, lParam);
    }

private:
    vcl::MessageWindow& window_;
};

}  // namespace

std::string MMErrorText(std::int32_t code)
{
    // The position is the code minus 1, so the order is fixed and the 20 entries must match the
    // range test below.
    static const char* const systemTexts[] = {
        "Unspecified error",
        "Device ID out of range",
        "Driver failed enable",
        "Device already allocated",
        "Device handle is invalid",
        "No device driver present",
        "Memory allocation error",
        "Function isn't supported",
        "Error value out of range",
        "Invalid flag passed",
        "Invalid parameter passed",
        "Handle being used simultaneously on another thread (eg callback)",
        "Specified alias not found",
        "Bad registry database",
        "Registry key not found",
        "Registry read error",
        "Registry write error",
        "Registry delete error",
        "Registry value not found",
        "Driver does not call DriverCallback",
    };
    // Indexed by the code minus 1024: 1025 gives "Invalid Mixer Control".
    static const char* const mixerTexts[] = {"Invalid Mixer Line", "Invalid Mixer Control", "Invalid Mixer Value"};
    if (code >= 1 && code <= 20)
        return systemTexts[code - 1];
    if (code >= 1024 && code <= 1026)
        return mixerTexts[code - 1024];
    return "Unknown error";
}

EMMError::EMMError(std::int32_t code, const std::string& function) : vcl::Exception(MessageFor(code, function)) {}

// FActive starts true as a request, with no mixer open yet; Loaded() turns it into a real opening.
// The window is created before the notice object that refers to it, following the order in which
// the members are declared.
TMidiMixer::TMidiMixer(QObject* owner, Mixer& mixer)
    : TComponent(owner),
      mixer_(mixer),
      FWindowHandle(std::make_unique<vcl::MessageWindow>([this](const vcl::Message& m) { return WndProc(m); })),
      noticeWindow_(new HiddenNoticeWindow(*FWindowHandle)),
      FActive(true),
      FMidiDeviceID(-1)
{
}

TMidiMixer::~TMidiMixer()
{
    // The mixer is closed while the window still exists, so it never holds an open handle whose
    // notices go to a destroyed window.
    CloseMixer();
    FWindowHandle.reset();
}

void TMidiMixer::Loaded()
{
    // Comes first because SetActive() merely stores the value for as long as Loading() holds.
    TComponent::Loaded();
    if (FActive) {
        // SetActive() returns at once when the value is unchanged, so the stored request is
        // cleared before it is made again.
        FActive = false;
        SetActive(true);
    }
}

void TMidiMixer::SetActive(bool value)
{
    if (value == FActive)
        return;
    // During loading or designing the value is only remembered; no mixer is touched.
    if (Loading() || Designing()) {
        FActive = value;
        return;
    }
    if (value)
        OpenMixer();
    else
        CloseMixer();
}

void TMidiMixer::SetMidiDeviceID(std::int32_t value)
{
    if (value == FMidiDeviceID)
        return;
    if (Loading() || Designing()) {
        FMidiDeviceID = value;
        return;
    }
    // The mixer belongs to the old device, so it is closed and, if it was active, opened again for
    // the new one. CloseMixer() clears FActive, which is why SetActive(true) really opens. If that
    // throws, the new ID stays and the component is inactive; setting the same ID again does
    // nothing, so a retry goes through SetActive(true).
    const bool wasActive = FActive;
    CloseMixer();
    FMidiDeviceID = value;
    SetActive(wasActive);
}

std::int32_t TMidiMixer::Maximum(TMixerControlType control) const
{
    // Taken from the stored record without asking the mixer. Check Present() first, because
    // FindControl() does not reset the record of a control the line lacks.
    return static_cast<std::int32_t>(FControls[control].Bounds.dwMaximum);
}

void TMidiMixer::OpenMixer()
{
    // -2 opens mixer device 0 directly. Any other value is passed as a MIDI output device whose
    // mixer is wanted, so 1 means the mixer that belongs to MIDI output 1.
    const bool mixerItself = FMidiDeviceID == -2;
    const MMRESULT opened = mixer_.mixerOpen(&FMixerHandle, mixerItself ? 0 : static_cast<std::uint32_t>(FMidiDeviceID),
                                             noticeWindow_, reinterpret_cast<std::uintptr_t>(this),
                                             mixerItself ? CALLBACK_WINDOW : CALLBACK_WINDOW | MIXER_OBJECTF_MIDIOUT);
    if (opened != MMSYSERR_NOERROR)
        throw EMMError(opened, "mixerOpen");
    try {
        // The results of the capability and line queries are not looked at: a failed one leaves the record as
        // it was and the search goes on with it.
        mixer_.mixerGetDevCapsA(FMixerHandle, &FMixerCaps, SIZEOF_MIXERCAPSA);

        std::uint32_t destination = 0;
        // Leaving by break keeps both the index and FOutputLine at the speaker line. With three
        // destinations and no speakers the index ends at 3, equal to the count, which the test
        // below takes as not found; zero destinations end the same way.
        for (; destination < FMixerCaps.cDestinations; ++destination) {
            FOutputLine.cbStruct = SIZEOF_MIXERLINEA;
            FOutputLine.dwDestination = destination;
            FOutputLine.dwSource = 0;
            mixer_.mixerGetLineInfoA(FMixerHandle, &FOutputLine, MIXER_GETLINEINFOF_DESTINATION);
            if (FOutputLine.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
                break;
        }
        if (destination == FMixerCaps.cDestinations)
            throw vcl::Exception("Can't find audio output mixer line for " + ProductName(FMixerCaps));

        // A control the line lacks is no failure: its slot is marked absent and reads as a pair of
        // zeros. The slots must be filled before ReadControl() uses them.
        FindControl(FOutputLine, MIXERCONTROL_CONTROLTYPE_VOLUME, mcOutputVolume);
        FindControl(FOutputLine, MIXERCONTROL_CONTROLTYPE_MUTE, mcOutputMute);
        FindControl(FOutputLine, MIXERCONTROL_CONTROLTYPE_TREBLE, mcOutputTreble);
        FindControl(FOutputLine, MIXERCONTROL_CONTROLTYPE_BASS, mcOutputBass);
        for (TMixerControlType slot : {mcOutputVolume, mcOutputMute, mcOutputTreble, mcOutputBass})
            ReadControl(slot, FOutputLine.cChannels);

        // Searches only the sources that feed the speaker line found above, so its index must
        // still be valid here. Without a synthesizer among them the whole opening fails, even
        // though the output controls were found.
        std::uint32_t source = 0;
        for (; source < FOutputLine.cConnections; ++source) {
            FMidiLine.cbStruct = SIZEOF_MIXERLINEA;
            FMidiLine.dwDestination = destination;
            FMidiLine.dwSource = source;
            mixer_.mixerGetLineInfoA(FMixerHandle, &FMidiLine, MIXER_GETLINEINFOF_SOURCE);
            if (FMidiLine.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER)
                break;
        }
        if (source == FOutputLine.cConnections)
            throw vcl::Exception("Can't find MIDI output source line for " + ProductName(FMixerCaps));

        FindControl(FMidiLine, MIXERCONTROL_CONTROLTYPE_VOLUME, mcMidiVolume);
        FindControl(FMidiLine, MIXERCONTROL_CONTROLTYPE_MUTE, mcMidiMute);
        ReadControl(mcMidiVolume, FMidiLine.cChannels);
        ReadControl(mcMidiMute, FMidiLine.cChannels);
    } catch (...) {
        // FActive is still false at this point, so CloseMixer() would skip the handle; it has to
        // be closed here before the error goes on.
        mixer_.mixerClose(FMixerHandle);
        throw;
    }
    // Set last, so true means that both lines were found and the present controls were read.
    FActive = true;
}

void TMidiMixer::CloseMixer()
{
    // FActive alone tells whether there is a handle to close, which makes a repeated call
    // harmless. The stored values and presence flags stay as they were.
    if (FActive)
        mixer_.mixerClose(FMixerHandle);
    FActive = false;
}

void TMidiMixer::FindControl(const MIXERLINEA& line, std::uint32_t controlType, TMixerControlType control)
{
    // Asks for one control of the given type, and the mixer writes its record straight into the
    // slot.
    MIXERLINECONTROLSA lineControls{SIZEOF_MIXERLINECONTROLSA, line.dwLineID, controlType, 1, SIZEOF_MIXERCONTROLA,
                                    &FControls[control]};
    const MMRESULT result = mixer_.mixerGetLineControlsA(FMixerHandle, &lineControls, MIXER_GETLINECONTROLSF_ONEBYTYPE);
    // These two codes mean that the line has no such control, which is an expected answer; any
    // other error ends the opening.
    if (result != MMSYSERR_NOERROR && result != MIXERR_INVALLINE && result != MIXERR_INVALCONTROL)
        throw EMMError(result, "mixerGetLineControls");
    FPresent[control] = result == MMSYSERR_NOERROR;
}

// The line that owns the slot decides the channel count: the two MIDI slots belong to the
// synthesizer line, the rest to the speaker line.
std::uint32_t TMidiMixer::lineChannels(TMixerControlType control) const
{
    return control == mcMidiVolume || control == mcMidiMute ? FMidiLine.cChannels : FOutputLine.cChannels;
}

// No buffer may be overrun, whatever the mixer reports: when the values for every channel would not fit, the
// line is addressed as one channel (the mixer then reads its largest channel and writes all channels alike),
// so such a read gives two equal values and such a write sends Left to every channel. A control whose items
// alone do not fit is refused as invalid without calling the mixer.
std::uint32_t TMidiMixer::channelsToPass(TMixerControlType control, std::uint32_t channels, std::size_t room,
                                         const char* function) const
{
    // A plain control reports 0 items but still takes one value per channel, hence the minimum of
    // 1.
    const std::uint64_t items = std::max<std::uint32_t>(1, FControls[control].cMultipleItems);
    if (items > room)
        throw EMMError(MIXERR_INVALCONTROL, function);
    // With room for 16, 2 channels of 1 item pass as 2, while 8 channels of 4 items need 32 and
    // fall back to 1. The product is formed in 64 bits because in 32 bits a huge channel count
    // could wrap round to a small number and seem to fit.
    return std::uint64_t{channels} * items <= room ? channels : 1;
}

void TMidiMixer::ReadControl(TMixerControlType control, std::uint32_t channels)
{
    if (!FPresent[control]) {
        FValues[control] = {0, 0};
        return;
    }
    const MIXERCONTROLA& record = FControls[control];
    const std::uint32_t count =
        channelsToPass(control, Uniform(record) ? 1 : channels, kReadChannels, "mixerGetControlDetails");
    std::array<std::int32_t, kReadChannels> buffer{};
    MIXERCONTROLDETAILS details{SIZEOF_MIXERCONTROLDETAILS, record.dwControlID, count, record.cMultipleItems,
                                SIZEOF_MIXERCONTROLDETAILS_VALUE, buffer.data()};
    const MMRESULT result = mixer_.mixerGetControlDetailsA(FMixerHandle, &details, MIXER_GETCONTROLDETAILSF_VALUE);
    if (result != MMSYSERR_NOERROR)
        throw EMMError(result, "mixerGetControlDetails");
    // A single channel fills both sides, so a mono or uniform control gives Left equal to Right.
    FValues[control] = {buffer[0], count == 1 ? buffer[0] : buffer[1]};
}

void TMidiMixer::SetValue(TMixerControlType control, TMixerValue value)
{
    // Stored before anything can fail, so Value() returns the new pair even when the control is
    // absent or the write throws. For a uniform control just Left is sent; a Right that differs
    // stays stored until the next read replaces the pair.
    FValues[control] = value;
    if (!FPresent[control])
        return;
    const MIXERCONTROLA& record = FControls[control];
    const std::uint32_t count = channelsToPass(control, Uniform(record) ? 1 : lineChannels(control), kWriteChannels,
                                               "mixerSetControlDetails");
    std::array<std::int32_t, kWriteChannels> buffer{};
    buffer[0] = value.Left;
    buffer[1] = value.Right;
    MIXERCONTROLDETAILS details{SIZEOF_MIXERCONTROLDETAILS, record.dwControlID, count, record.cMultipleItems,
                                SIZEOF_MIXERCONTROLDETAILS_VALUE, buffer.data()};
    const MMRESULT result = mixer_.mixerSetControlDetails(FMixerHandle, &details, MIXER_SETCONTROLDETAILSF_VALUE);
    if (result != MMSYSERR_NOERROR)
        throw EMMError(result, "mixerSetControlDetails");
}

std::intptr_t TMidiMixer::WndProc(const vcl::Message& message)
{
    // Other messages get the window's default answer; 0 marks the notice as handled.
    if (message.msg != MM_MIXM_CONTROL_CHANGE)
        return vcl::MessageWindow::defaultAnswer(message);
    // A failed read ends here, at the application's default error report; the window goes on working.
    vcl::guarded([&] { MMControlChange(message); });
    return 0;
}

void TMidiMixer::MMControlChange(const vcl::Message& message)
{
    const auto controlId = static_cast<std::uint32_t>(message.lParam);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        // The presence test matters because an absent slot's record may still carry an ID that
        // happens to match.
        if (!FPresent[slot] || FControls[slot].dwControlID != controlId)
            continue;
        const auto control = static_cast<TMixerControlType>(slot);
        // Read before the handler is called, so that Value() already gives the new pair inside it.
        // If the read throws, the handler is not called.
        ReadControl(control, lineChannels(control));
        if (FOnControlChange)
            FOnControlChange(this, control);
        // One notice updates at most one slot; an ID that matches none falls out of the loop
        // without effect.
        return;
    }
}
