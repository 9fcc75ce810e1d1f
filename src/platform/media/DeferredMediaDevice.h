// A media device made at its first use.
#pragma once

#include "platform/media/MediaDevice.h"

#include <functional>
#include <memory>

namespace media {

// Stands for the device that `make` returns, and calls `make` only when something is asked of it that
// needs the device: the program starts without loading the media framework, and a user who never plays
// anything never pays for it. Until then nothing is open, the mode is NotReady and closing does nothing,
// exactly as the device would answer; the display window is kept for the device. A `make` that throws
// (MediaDeviceError) fails that call; the next call tries again.
class DeferredMediaDevice final : public MediaDevice {
public:
    using Maker = std::function<std::unique_ptr<MediaDevice>()>;
    explicit DeferredMediaDevice(Maker make);

    void openFile(const std::string& fileName) override { device().openFile(fileName); }
    void openCD() override { device().openCD(); }
    void close() override;
    bool isOpen() const override { return device_ && device_->isOpen(); }

    void play() override { device().play(); }
    void pause() override { device().pause(); }
    bool resume() override { return device().resume(); }
    void stop() override { device().stop(); }
    void seek(std::int64_t ms) override { device().seek(ms); }

    Mode mode() override { return device_ ? device_->mode() : Mode::NotReady; }
    std::int64_t lengthMs() override { return device().lengthMs(); }
    std::int64_t positionMs() override { return device().positionMs(); }

    Tags tags() override { return device_ ? device_->tags() : Tags{}; }

    int trackCount() override { return device().trackCount(); }
    std::int64_t trackStartMs(int track) override { return device().trackStartMs(track); }

    bool canEject() override { return device().canEject(); }
    void eject() override { device().eject(); }

    void setDisplayWindow(DisplayWindow window) override;

private:
    MediaDevice& device();

    Maker make_;
    std::unique_ptr<MediaDevice> device_;
    DisplayWindow displayWindow_;
};

}  // namespace media
