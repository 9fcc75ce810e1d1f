// Requests from other programs (remote controls, the icon's menu on a D-Bus tray) let in at a bounded pace.
#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace vcl {

// A request from another program is carried out from the event loop, after the caller has had its answer,
// and one may take a while (NEXT opens a song). Requests that come faster than they are carried out (a stuck
// key, a faulty or hostile program) would pile up without end: so only a few may wait, and once one comes
// while they are all taken, none is let in until the requests have calmed down to fewer than ten a second,
// counted from the end of the last one carried out (the requests that came while it ran are heard only then).
// A flood is then carried out a few times, not thousands, and the window answers as soon as it ends.
// What a caller refused by the gate is told.
inline constexpr char kRequestRefused[] = "Too many requests at once; this one is refused.";

class RequestGate : public QObject {
public:
    // Milliseconds on a clock that never goes back; the default is the monotonic clock.
    using Clock = std::function<qint64()>;

    explicit RequestGate(Clock clock = {});

    // Whether a request, about to be made, is let in; the caller refuses or drops it otherwise. Every call
    // counts as a request that came, let in or not.
    bool admits();
    // Carries out a request that was let in from the event loop; it waits until then. Requests run in the
    // order they came; those still waiting when the gate goes never run.
    void later(std::function<void()> request);
    int waiting() const { return waiting_; }

private:
    Clock clock_;
    int waiting_ = 0;
    bool flooded_ = false;
    std::deque<qint64> arrivals_;  // when the latest requests came
    qint64 lastCarriedOut_ = 0;    // when the last request carried out ended
};

}  // namespace vcl
