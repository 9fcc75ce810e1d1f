// The mixer functions of the system multimedia library: records, flags, result codes and the interface.
//
// Contract, one rule a line:
// - Every function returns MMSYSERR_NOERROR (0) or an error code; nothing throws.
// - A failing call leaves every record and variable it was handed as it was.
// - mixerOpen takes a mixer identifier, or with MIXER_OBJECTF_MIDIOUT a MIDI output identifier (MIDI_MAPPER too).
// - An identifier with no device behind it, and a device that is missing or unreachable, give MMSYSERR_BADDEVICEID.
// - Flags outside those listed here give MMSYSERR_INVALFLAG; only CALLBACK_NULL and CALLBACK_WINDOW are callbacks.
// - Handles are never 0 and never reused; every other function takes only an open handle, else MMSYSERR_INVALHANDLE.
// - A missing record, a wrong cbStruct, caps size, cbmxctrl or cbDetails gives MMSYSERR_INVALPARAM.
// - A line index or line identifier that does not exist gives MIXERR_INVALLINE; an unknown control MIXERR_INVALCONTROL.
// - Line identifiers: destination d is d; source s of destination d is ((s + 1) << 16) | d.
// - Details carry cChannels values (times cMultipleItems, which must equal the control's): cChannels is 1 or the
//   line's channel count, and a control marked MIXERCONTROL_CONTROLF_UNIFORM takes only 1; else MMSYSERR_INVALPARAM.
// - Reading one channel of a multi-channel control gives its largest channel value; writing one sets every channel.
// - Written values must lie within the control's bounds (else MIXERR_INVALVALUE, nothing changed); a switch
//   (mute) takes any non-zero value as 1.
// - A value changed elsewhere (another handle, another program) posts MM_MIXM_CONTROL_CHANGE to the handle's
//   callback window, wParam the handle and lParam the control's identifier; a handle's own writes do not.
// - A device that goes away while open makes later calls on it fail with MMSYSERR_NODRIVER.
#pragma once

#include <QObject>

#include <cstdint>

namespace mixer {

using MMRESULT = std::int32_t;
using HMIXER = std::uintptr_t;

// Result codes.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

// mixerOpen flags and identifiers.
constexpr std::uint32_t CALLBACK_NULL = 0x00000000;
constexpr std::uint32_t CALLBACK_WINDOW = 0x00010000;
constexpr std::uint32_t MIXER_OBJECTF_MIXER = 0x00000000;
constexpr std::uint32_t MIXER_OBJECTF_MIDIOUT = 0x30000000;
constexpr std::uint32_t MIDI_MAPPER = 0xFFFFFFFF;

// Query flags.
constexpr std::uint32_t MIXER_GETLINEINFOF_DESTINATION = 0;
constexpr std::uint32_t MIXER_GETLINEINFOF_SOURCE = 1;
constexpr std::uint32_t MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;
constexpr std::uint32_t MIXER_GETCONTROLDETAILSF_VALUE = 0;
constexpr std::uint32_t MIXER_SETCONTROLDETAILSF_VALUE = 0;

// Line component types.
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;

// Control types and flags.
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_BASS = 0x50030002;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_TREBLE = 0x50030003;
constexpr std::uint32_t MIXERCONTROL_CT_CLASS_MASK = 0xF0000000;
constexpr std::uint32_t MIXERCONTROL_CT_CLASS_SWITCH = 0x20000000;
constexpr std::uint32_t MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;

// The notice posted to the callback window when a control's value changed.
constexpr unsigned MM_MIXM_CONTROL_CHANGE = 0x3D1;

// Record sizes as the system counts them (its ANSI forms); the records below hold only the fields we use.
constexpr std::uint32_t SIZEOF_MIXERCAPSA = 48;
constexpr std::uint32_t SIZEOF_MIXERLINEA = 168;
constexpr std::uint32_t SIZEOF_MIXERLINECONTROLSA = 24;
constexpr std::uint32_t SIZEOF_MIXERCONTROLA = 148;
constexpr std::uint32_t SIZEOF_MIXERCONTROLDETAILS = 24;
constexpr std::uint32_t SIZEOF_MIXERCONTROLDETAILS_VALUE = 4;

constexpr int MAXPNAMELEN = 32;

struct MIXERCAPSA {
    char szPname[MAXPNAMELEN];  // zero-terminated
    std::uint32_t cDestinations;
};

struct MIXERLINEA {
    std::uint32_t cbStruct;
    std::uint32_t dwDestination;
    std::uint32_t dwSource;
    std::uint32_t dwLineID;
    std::uint32_t dwComponentType;
    std::uint32_t cChannels;
    std::uint32_t cConnections;
};

struct MIXERCONTROLA {
    std::uint32_t cbStruct;
    std::uint32_t dwControlID;
    std::uint32_t dwControlType;
    std::uint32_t fdwControl;
    std::uint32_t cMultipleItems;
    struct {
        std::uint32_t dwMinimum;
        std::uint32_t dwMaximum;
    } Bounds;
};

struct MIXERLINECONTROLSA {
    std::uint32_t cbStruct;
    std::uint32_t dwLineID;
    std::uint32_t dwControlType;
    std::uint32_t cControls;
    std::uint32_t cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    std::uint32_t cbStruct;
    std::uint32_t dwControlID;
    std::uint32_t cChannels;
    std::uint32_t cMultipleItems;
    std::uint32_t cbDetails;
    std::int32_t* paDetails;
};

// Where an open handle's change notices go (CALLBACK_WINDOW): the caller's own hidden window. A notice only
// queues there, to reach the window from the UI thread's loop; one for a window that has gone is dropped.
class NoticeWindow : public QObject {
public:
    using QObject::QObject;
    virtual void postNotice(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

class Mixer {
public:
    virtual ~Mixer() = default;

    // dwInstance is kept for the caller and not used: notices carry the handle instead.
    virtual MMRESULT mixerOpen(HMIXER* phmx, std::uint32_t uMxId, NoticeWindow* dwCallback,
                               std::uintptr_t dwInstance, std::uint32_t fdwOpen) = 0;
    virtual MMRESULT mixerClose(HMIXER hmx) = 0;
    virtual MMRESULT mixerGetDevCapsA(HMIXER hmx, MIXERCAPSA* pmxcaps, std::uint32_t cbmxcaps) = 0;
    virtual MMRESULT mixerGetLineInfoA(HMIXER hmx, MIXERLINEA* pmxl, std::uint32_t fdwInfo) = 0;
    virtual MMRESULT mixerGetLineControlsA(HMIXER hmx, MIXERLINECONTROLSA* pmxlc, std::uint32_t fdwControls) = 0;
    virtual MMRESULT mixerGetControlDetailsA(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails) = 0;
    virtual MMRESULT mixerSetControlDetails(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails) = 0;
};

}  // namespace mixer
