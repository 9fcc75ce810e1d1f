/*
 * Only device() makes the device; close() and setDisplayWindow() test device_ themselves, so
 * neither causes it to be made.
 */
#include "platform/media/DeferredMediaDevice.h"

#include <utility>

namespace media {

DeferredMediaDevice::DeferredMediaDevice(Maker make) : make_(std::move(make)) {}

void DeferredMediaDevice::close()
{
    if (device_)
        device_->close();
}

void DeferredMediaDevice::setDisplayWindow(DisplayWindow window)
{
    // Copied before the move below empties the parameter, so device() can still pass it on later.
    displayWindow_ = window;
    if (device_)
        device_->setDisplayWindow(std::move(window));
}

MediaDevice& DeferredMediaDevice::device()
{
    if (!device_) {
        device_ = make_();
        if (displayWindow_)
            device_->setDisplayWindow(displayWindow_);
    }
    return *device_;
}

}  // namespace media
