// The timer: ticks through the guarded entry point every Interval ms while enabled.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vcl {

class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner);

    bool Enabled() const { return enabled_; }
    // Enabling a running timer changes nothing: its period is not restarted.
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);

    std::function<void()> OnTimer;

private:
    void update();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};

}  // namespace vcl
