// Floods on the running player, as a stuck media key or a faulty or hostile program on the session bus sends
// them: MPRIS Next calls, and clicks on Next in the icon's menu on a D-Bus tray (com.canonical.dbusmenu Event
// calls, which the player answers before it acts on them), and calls of the icon itself (Activate, ContextMenu).
// For each: how long after the flood's end the player answers again, and how many songs it skipped; for MPRIS
// also how many calls it took and refused. Beside
// them, as the floor that no player can go below, the same number of reads of a property, which the bus
// carries and the player answers at once.
// Songs skipped are counted by the player's opens of the files in the media folder: each NEXT opens its song,
// and a few single Next calls first say how many opens one NEXT makes.
#include "BenchClock.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vivarido");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kHourMs = 3600 * 1000;

struct Flood {
    double sendingMs = 0;
    double freeMs = 0;  // from the last call sent until the player answers at once again
    int taken = 0;
    int refused = 0;
    long opens = 0;
};

// Opens of the files in a folder, as inotify reports them.
class Opens {
public:
    explicit Opens(const char* folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder, IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Opens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // The opens since the last call.
    long take()
    {
        long opens = 0;
        alignas(inotify_event) char events[64 * 1024];
        for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;)
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        return opens;
    }

private:
    int fd_;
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

Flood flood(QDBusConnection& bus, const QDBusMessage& call, int count, const QDBusMessage& probe, Opens& opens)
{
    Flood result;
    opens.take();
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
    result.opens = opens.take();
    return result;
}

QVariant property(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, kProperties, QStringLiteral("Get"));
    get << interface << name;
    return bus.call(get, QDBus::Block, 5000).arguments().value(0).value<QDBusVariant>().variant();
}

// The bus name of the player's icon, the last StatusNotifierItem that registered; none without a host on the
// bus, which has to be there before the player starts.
std::optional<QString> icon(QDBusConnection& bus)
{
    const QStringList items = property(bus, QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
    if (items.isEmpty())
        return std::nullopt;
    return items.last();
}

// A click on the item of the player's icon menu with that label, as a D-Bus tray sends it.
std::optional<QDBusMessage> menuClick(QDBusConnection& bus, const QString& label)
{
    const std::optional<QString> registered = icon(bus);
    if (!registered)
        return std::nullopt;
    const QString item = *registered;
    const QString menu = property(bus, item, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                                  QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    // Item ids are small numbers given out in turn; the properties of those that are there come back, each
    // item as (id, {property: value}).
    QList<int> ids;
    for (int id = 1; id <= 10000; ++id)
        ids.append(id);
    QDBusMessage get = QDBusMessage::createMethodCall(item, menu, dbusmenu, QStringLiteral("GetGroupProperties"));
    get << QVariant::fromValue(ids) << QStringList{QStringLiteral("label")};
    const QDBusArgument found = bus.call(get, QDBus::Block, 5000).arguments().value(0).value<QDBusArgument>();
    found.beginArray();
    while (!found.atEnd()) {
        int id = 0;
        QVariantMap properties;
        found.beginStructure();
        found >> id >> properties;
        found.endStructure();
        if (properties.value(QStringLiteral("label")).toString() == label) {
            QDBusMessage click = QDBusMessage::createMethodCall(item, menu, dbusmenu, QStringLiteral("Event"));
            click << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            return click;
        }
    }
    return std::nullopt;
}

// A call of the player's icon itself (org.kde.StatusNotifierItem: Activate, ContextMenu, ...), which a D-Bus
// tray sends for a click on it and any program on the bus may send too.
std::optional<QDBusMessage> iconCall(QDBusConnection& bus, const QString& method)
{
    const std::optional<QString> item = icon(bus);
    if (!item)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(*item, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"), method);
    call << 10 << 10;
    return call;
}

// Opens per NEXT: a few Next calls one at a time, each given time to open its song.
double opensPerNext(QDBusConnection& bus, const QDBusMessage& next, Opens& opens)
{
    constexpr int kPresses = 3;
    opens.take();
    for (int i = 0; i < kPresses; ++i) {
        bus.call(next, QDBus::Block, 5000);
        QThread::msleep(700);
    }
    return double(opens.take()) / kPresses;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: vivarido_remote_flood_bench CALLS CLICKS MEDIA_FOLDER\n");
        return 2;
    }
    const int calls = std::atoi(argv[1]);
    const int clicks = std::atoi(argv[2]);
    Opens opens(argv[3]);
    if (!opens.watching()) {
        std::fprintf(stderr, "cannot watch %s\n", argv[3]);
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage next = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("Next"));
    QDBusMessage status = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    status << kPlayer << QStringLiteral("PlaybackStatus");
    if (bus.call(status, QDBus::Block, 5000).type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "no player answers on the session bus\n");
        return 1;
    }
    const double perNext = opensPerNext(bus, next, opens);
    std::printf("One NEXT opens its song %.1f times\n", perNext);
    const auto songs = [perNext](long opened) { return perNext > 0 ? double(opened) / perNext : 0.0; };

    const Flood nexts = flood(bus, next, calls, status, opens);
    std::printf("Next calls: %d sent in %.0f ms; taken %d, refused %d, other answers %d; songs skipped %.0f\n", calls,
                nexts.sendingMs, nexts.taken, nexts.refused, calls - nexts.taken - nexts.refused, songs(nexts.opens));
    std::printf("  the player answered at once again %.0f ms after the flood's end\n", nexts.freeMs);

    if (const std::optional<QDBusMessage> click = menuClick(bus, QStringLiteral("Next"))) {
        QThread::msleep(1500);  // the Next calls' flood has calmed down
        const Flood menu = flood(bus, *click, clicks, status, opens);
        std::printf("Clicks on Next in the icon's menu: %d sent in %.0f ms; songs skipped %.0f\n", clicks,
                    menu.sendingMs, songs(menu.opens));
        std::printf("  the player answered at once again %.0f ms after the flood's end\n", menu.freeMs);
    } else {
        std::printf("Clicks on the icon's menu: no menu with Next on the bus (no StatusNotifierItem host)\n");
    }

    // Each shows the player (the menu's first item) or opens the menu at the pointer.
    for (const QString& method : {QStringLiteral("Activate"), QStringLiteral("ContextMenu")}) {
        const std::optional<QDBusMessage> call = iconCall(bus, method);
        if (!call)
            break;
        QThread::msleep(1500);
        const Flood asked = flood(bus, *call, clicks, status, opens);
        std::printf("%s calls on the icon: %d sent in %.0f ms; the player answered at once again %.0f ms after the "
                    "flood's end\n", method.toLatin1().constData(), clicks, asked.sendingMs, asked.freeMs);
    }

    const Flood reads = flood(bus, status, calls, status, opens);
    std::printf("Property reads: %d sent in %.0f ms; the player answered at once again %.0f ms after the "
                "flood's end\n", calls, reads.sendingMs, reads.freeMs);
    return 0;
}
