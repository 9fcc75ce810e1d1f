// The mixer functions over a described device: handles, argument checks, records and notices, shared by
// the real mixer and the simulated one so that both answer every call alike.
#pragma once

#include "platform/mixer/Mixer.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mixer {

struct ControlDesc {
    std::uint32_t id = 0;  // unique within the device
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t multipleItems = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
};

struct LineDesc {
    std::uint32_t componentType = 0;
    std::uint32_t channels = 0;
    std::vector<ControlDesc> controls;
};

struct DestinationDesc {
    LineDesc line;
    std::vector<LineDesc> sources;
};

struct DeviceDesc {
    std::string name;
    std::vector<DestinationDesc> destinations;
};

// Values a control holds: one per channel of its line, times its items.
std::size_t valueCount(const LineDesc& line, const ControlDesc& control);

// One open mixer device. Its values are whole: one per channel (times items), in channel order.
class MixerDevice {
public:
    virtual ~MixerDevice() = default;
    virtual const DeviceDesc& description() const = 0;
    virtual MMRESULT read(const ControlDesc& control, std::span<std::uint32_t> values) = 0;
    virtual MMRESULT write(const ControlDesc& control, std::span<const std::uint32_t> values) = 0;
};

class DeviceMixer : public Mixer {
public:
    MMRESULT mixerOpen(HMIXER* phmx, std::uint32_t uMxId, NoticeWindow* dwCallback,
                       std::uintptr_t dwInstance, std::uint32_t fdwOpen) override;
    MMRESULT mixerClose(HMIXER hmx) override;
    MMRESULT mixerGetDevCapsA(HMIXER hmx, MIXERCAPSA* pmxcaps, std::uint32_t cbmxcaps) override;
    MMRESULT mixerGetLineInfoA(HMIXER hmx, MIXERLINEA* pmxl, std::uint32_t fdwInfo) override;
    MMRESULT mixerGetLineControlsA(HMIXER hmx, MIXERLINECONTROLSA* pmxlc, std::uint32_t fdwControls) override;
    MMRESULT mixerGetControlDetailsA(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails) override;
    MMRESULT mixerSetControlDetails(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, std::uint32_t fdwDetails) override;

protected:
    // Tells the handle's window that the control changed.
    using Notify = std::function<void(std::uint32_t controlId)>;

    // Opens the device behind an identifier; notify may be called from the UI thread's loop while it is open.
    virtual MMRESULT openDevice(std::uint32_t id, bool midiOut, Notify notify,
                                std::unique_ptr<MixerDevice>& device) = 0;

    // Posts the change notice for a control to every open handle's window.
    void notifyAll(std::uint32_t controlId);
    // Closes every handle; a subclass whose devices use its own members calls it from its destructor.
    void closeAll();

private:
    struct Open {
        std::unique_ptr<MixerDevice> device;
        QPointer<NoticeWindow> window;
    };
    void post(HMIXER handle, std::uint32_t controlId);
    MixerDevice* device(HMIXER handle) const;

    std::map<HMIXER, Open> open_;
    HMIXER lastHandle_ = 0;
};

}  // namespace mixer
