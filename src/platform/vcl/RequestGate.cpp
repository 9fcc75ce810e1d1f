// Requests from other programs let in at a bounded pace.
#include "platform/vcl/RequestGate.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vcl {
namespace {

// Only this many requests may wait for the event loop.
constexpr int kMostWaitingRequests = 4;
// A flood has calmed down once fewer than this many requests come in a second.
constexpr std::size_t kCalmRequestsPerSecond = 10;

}  // namespace

RequestGate::RequestGate(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        clock_ = [started] { return started->elapsed(); };
    }
}

bool RequestGate::admits()
{
    const qint64 now = clock_();
    arrivals_.push_back(now);
    if (arrivals_.size() > kCalmRequestsPerSecond)
        arrivals_.pop_front();
    // While a request was carried out, those that came meanwhile waited to be heard: that time was not quiet.
    const qint64 heardSince = std::max(arrivals_.front(), lastCarriedOut_);
    const bool calm = arrivals_.size() < kCalmRequestsPerSecond || now - heardSince >= 1000;
    if (flooded_ && calm)
        flooded_ = false;
    if (waiting_ >= kMostWaitingRequests)
        flooded_ = true;
    return !flooded_;
}

void RequestGate::later(std::function<void()> request)
{
    ++waiting_;
    QTimer::singleShot(0, this, [this, request = std::move(request)] {
        --waiting_;
        // The request may end the gate's owner.
        const QPointer<RequestGate> gate(this);
        request();
        if (gate)
            lastCarriedOut_ = clock_();
    });
}

}  // namespace vcl
