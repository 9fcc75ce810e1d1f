/*
 * Builds the wrapped device on demand in device(), while close() leaves an unmade one unmade.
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

MediaDevice& DeferredMediaDevice::device()
{
    // If make_ throws, device_ stays null, which permits the retry.
    if (!device_)
        device_ = make_();
    return *device_;
}

}  // namespace media
