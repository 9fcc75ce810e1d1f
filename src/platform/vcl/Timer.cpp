// The timer on QTimer.
#include "platform/vcl/Timer.h"

#include "platform/vcl/Application.h"

namespace vcl {

// A new timer runs at once: enabled_ starts true and interval_ at 1000, and update() puts both
// into effect.
TTimer::TTimer(QObject* owner) : QObject(owner)
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            guarded(OnTimer);
    });
    update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    update();
}

void TTimer::SetInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    update();
}

void TTimer::update()
{
    // Starting a QTimer that already runs restarts its period; an interval of zero or less stops
    // it.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

}  // namespace vcl
