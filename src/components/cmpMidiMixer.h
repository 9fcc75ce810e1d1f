// TMidiMixer: opens the system mixer, finds the speaker line and the synthesizer line that feeds it, and keeps,
// writes and follows their volume, mute, treble and bass; EMMError and MMErrorText for failed mixer calls.
#pragma once

#include "platform/mixer/Mixer.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageWindow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The text of a multimedia error code.
std::string MMErrorText(std::int32_t code);

// A mixer function that returned an error code: "Multimedia <kind> Error <code> - <text> in <function>".
class EMMError : public vcl::Exception {
public:
    EMMError(std::int32_t code, const std::string& function);
    std::string className() const override { return "EMMError"; }
};

enum TMixerControlType {
    mcMidiVolume,
    mcOutputVolume,
    mcMidiMute,
    mcOutputMute,
    mcOutputTreble,
    mcOutputBass,
};

struct TMixerValue {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    bool operator==(const TMixerValue&) const = default;
};

class TMidiMixer;
using TMixerNotifyEvent = std::function<void(TMidiMixer* sender, TMixerControlType control)>;

class TMidiMixer : public vcl::TComponent {
public:
    // Channel values a read has room for, and the size of the buffer a write passes.
    static constexpr std::size_t kReadChannels = 16;
    static constexpr std::size_t kWriteChannels = 1025;

    TMidiMixer(QObject* owner, mixer::Mixer& mixer);
    ~TMidiMixer() override;
    TMidiMixer(const TMidiMixer&) = delete;
    TMidiMixer& operator=(const TMidiMixer&) = delete;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    std::int32_t MidiDeviceID() const { return FMidiDeviceID; }
    void SetMidiDeviceID(std::int32_t value);
    const TMixerNotifyEvent& OnControlChange() const { return FOnControlChange; }
    void SetOnControlChange(TMixerNotifyEvent handler) { FOnControlChange = std::move(handler); }

    bool Present(TMixerControlType control) const { return FPresent[control]; }
    std::int32_t Maximum(TMixerControlType control) const;
    // The stored pair; reading asks nothing of the mixer.
    TMixerValue Value(TMixerControlType control) const { return FValues[control]; }
    void SetValue(TMixerControlType control, TMixerValue value);

    // The hidden window that receives the mixer's notices.
    vcl::MessageWindow& windowHandle() const { return *FWindowHandle; }

protected:
    void Loaded() override;

private:
    static constexpr std::size_t kSlots = 6;

    std::intptr_t WndProc(const vcl::Message& message);
    void MMControlChange(const vcl::Message& message);
    void OpenMixer();
    void CloseMixer();
    void FindControl(const mixer::MIXERLINEA& line, std::uint32_t controlType, TMixerControlType control);
    void ReadControl(TMixerControlType control, std::uint32_t channels);
    std::uint32_t lineChannels(TMixerControlType control) const;
    std::uint32_t channelsToPass(TMixerControlType control, std::uint32_t channels, std::size_t room,
                                 const char* function) const;

    mixer::Mixer& mixer_;
    std::unique_ptr<vcl::MessageWindow> FWindowHandle;
    // The hidden window as the mixer sees it: the place its notices are posted to. Owned by the window.
    mixer::NoticeWindow* noticeWindow_ = nullptr;
    mixer::HMIXER FMixerHandle = 0;
    mixer::MIXERCAPSA FMixerCaps{};
    mixer::MIXERLINEA FMidiLine{};
    mixer::MIXERLINEA FOutputLine{};
    bool FActive = false;
    std::int32_t FMidiDeviceID = 0;
    std::array<mixer::MIXERCONTROLA, kSlots> FControls{};
    std::array<bool, kSlots> FPresent{};
    std::array<TMixerValue, kSlots> FValues{};
    TMixerNotifyEvent FOnControlChange;
};
