// A flood of MPRIS Next calls on the running player, as a stuck media key or a faulty client sends them:
// how long after the flood's end the player answers again, and how many of the calls it took (each one a
// press of NEXT, a song skipped) and refused. Beside it, as the floor that no player can go below, the
// same number of reads of a property, which the bus carries and the player answers at once.
#include "BenchClock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vivarido");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int kHourMs = 3600 * 1000;

struct Flood {
    double sendingMs = 0;
    double freeMs = 0;  // from the last call sent until the player answers at once again
    int taken = 0;
    int refused = 0;
};

// Reads the probe again and again until it has been answered within a tenth of a second for a whole
// second: the time from `since` to the end of the last slow answer.
double freeAfter(QDBusConnection& bus, const QDBusMessage& probe, bench::Clock::time_point since)
{
    auto lastSlow = since;
    for (;;) {
        const auto asked = bench::Clock::now();
        bus.call(probe, QDBus::Block, kHourMs);
        const auto answered = bench::Clock::now();
        if (answered - asked > std::chrono::milliseconds(100))
            lastSlow = answered;
        else if (answered - lastSlow > std::chrono::seconds(1))
            return std::chrono::duration<double, std::milli>(lastSlow - since).count();
        QThread::msleep(20);
    }
}

Flood flood(QDBusConnection& bus, const QDBusMessage& call, int count, const QDBusMessage& probe)
{
    Flood result;
    const auto start = bench::Clock::now();
    std::vector<QDBusPendingCall> calls;
    calls.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        calls.push_back(bus.asyncCall(call, kHourMs));
    result.sendingMs = bench::millisecondsSince(start);
    result.freeMs = freeAfter(bus, probe, bench::Clock::now());
    for (std::size_t done = 0; done < calls.size();) {
        if (calls[done].isFinished())
            ++done;
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (const auto& pending : calls) {
        if (pending.reply().type() == QDBusMessage::ReplyMessage)
            ++result.taken;
        else if (pending.reply().errorName() == QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"))
            ++result.refused;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage next = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("Next"));
    QDBusMessage status = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    status << kPlayer << QStringLiteral("PlaybackStatus");
    if (bus.call(status, QDBus::Block, 5000).type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "no player answers on the session bus\n");
        return 1;
    }

    const Flood nexts = flood(bus, next, count, status);
    std::printf("Next calls: %d sent in %.0f ms; taken (songs skipped) %d, refused %d, other answers %d\n", count,
                nexts.sendingMs, nexts.taken, nexts.refused, count - nexts.taken - nexts.refused);
    std::printf("  the player answered at once again %.0f ms after the flood's end\n", nexts.freeMs);
    const Flood reads = flood(bus, status, count, status);
    std::printf("Property reads: %d sent in %.0f ms; the player answered at once again %.0f ms after the "
                "flood's end\n", count, reads.sendingMs, reads.freeMs);
    return 0;
}
