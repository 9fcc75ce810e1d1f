// A StatusNotifierItem watcher and host for the tests, as the D-Bus trays of current desktops are: it owns
// org.kde.StatusNotifierWatcher on the session bus, says that a host is there, records the items that
// register, and on the command "activate" (a line on standard input) calls Activate on the last of them, as
// such a tray does when its icon is clicked. It reports "ready", "registered <item>" and "activated" on
// standard output.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // Calls Activate on the last item, at a point on the screen, as the host does for a click.
    void activateLast()
    {
        if (items_.isEmpty()) {
            say(QStringLiteral("no item"));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(items_.last(), QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 10 << 10;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        say(reply.type() == QDBusMessage::ErrorMessage ? QStringLiteral("failed ") + reply.errorMessage()
                                                       : QStringLiteral("activated"));
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        items_.append(service);
        say(QStringLiteral("registered ") + service);
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        say(QStringLiteral("cannot register: ") + bus.lastError().message());
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &watcher, [&] {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            QCoreApplication::quit();  // the test has gone
            return;
        }
        if (std::string(line, static_cast<std::size_t>(got)).rfind("activate", 0) == 0)
            watcher.activateLast();
    });
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "sni_host.moc"
