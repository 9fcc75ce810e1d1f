// A StatusNotifierItem watcher and host for the tests, as the D-Bus trays of current desktops are: it owns
// org.kde.StatusNotifierWatcher on the session bus, says that a host is there, records the items that
// register, and acts on the last of them on commands (lines on standard input), as such a tray does:
// - "activate": calls Activate, as for a click on the icon; reports "activated".
// - "menu": reads the item's Menu property and the menu's layout there (com.canonical.dbusmenu), as for a
//   right click; reports "menu: <label>|<label>|..." with the items in order, or "no menu at <path>".
// - "click <label>": sends Event(id, "clicked") for the item of the last layout read with that label, without
//   waiting for an answer, as a panel does when an item is picked; reports "clicked <label>".
// - "flood <count> <label>": sends that click count times without waiting, as a faulty or hostile program on
//   the bus may, then waits for every answer; reports "flooded <label>: <answers> answers".
// - "flood-item <count> <method>": the same with a method of the item itself (Activate, ContextMenu,
//   SecondaryActivate), which any program on the bus may call too; reports "flooded <method>: <answers> answers".
// It reports "ready" and "registered <item>" on standard output too.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <vector>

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

    void floodItem(int count, const QString& method)
    {
        if (items_.isEmpty()) {
            say(QStringLiteral("no item"));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(items_.last(), QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"), method);
        call << 10 << 10;
        say(QStringLiteral("flooded %1: %2 answers").arg(method).arg(sendAll(call, count)));
    }

    // Reads the menu as a panel does before showing it: the item's Menu property, then its whole layout.
    void readMenu()
    {
        if (items_.isEmpty()) {
            say(QStringLiteral("no item"));
            return;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(items_.last(), QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage property = QDBusConnection::sessionBus().call(get);
        menuPath_ = property.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        QDBusMessage layout = QDBusMessage::createMethodCall(items_.last(), menuPath_,
                                                             QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            say(QStringLiteral("no menu at ") + menuPath_);
            return;
        }
        // The root item: (id, properties, children), each child a variant holding an item of the same form.
        const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
        int rootId = 0;
        QVariantMap rootProperties;
        root.beginStructure();
        root >> rootId >> rootProperties;
        QStringList labels;
        ids_.clear();
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument item = child.variant().value<QDBusArgument>();
            int id = 0;
            QVariantMap properties;
            item.beginStructure();
            item >> id >> properties;
            item.endStructure();
            const QString label = properties.value(QStringLiteral("label")).toString();
            labels.append(label);
            ids_[label] = id;
        }
        root.endArray();
        root.endStructure();
        say(QStringLiteral("menu: ") + labels.join(QLatin1Char('|')));
    }

    void click(const QString& label)
    {
        const auto found = ids_.find(label);
        if (found == ids_.end()) {
            say(QStringLiteral("no item ") + label);
            return;
        }
        QDBusConnection::sessionBus().asyncCall(clickOn(found->second));
        say(QStringLiteral("clicked ") + label);
    }

    void flood(int count, const QString& label)
    {
        const auto found = ids_.find(label);
        if (found == ids_.end()) {
            say(QStringLiteral("no item ") + label);
            return;
        }
        say(QStringLiteral("flooded %1: %2 answers").arg(label).arg(sendAll(clickOn(found->second), count)));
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
    // Sends the call count times without waiting, then waits for every answer; how many answered.
    static int sendAll(const QDBusMessage& message, int count)
    {
        std::vector<QDBusPendingCall> calls;
        for (int i = 0; i < count; ++i)
            calls.push_back(QDBusConnection::sessionBus().asyncCall(message, 120000));
        int answers = 0;
        for (QDBusPendingCall& call : calls) {
            call.waitForFinished();
            answers += call.isError() ? 0 : 1;
        }
        return answers;
    }

    QDBusMessage clickOn(int id) const
    {
        QDBusMessage event = QDBusMessage::createMethodCall(items_.last(), menuPath_,
                                                            QStringLiteral("com.canonical.dbusmenu"),
                                                            QStringLiteral("Event"));
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return event;
    }

    QStringList items_;
    QString menuPath_;
    std::map<QString, int> ids_;  // the labels of the last layout read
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
        char chunk[256] = {};
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk - 1);
        if (got <= 0) {
            QCoreApplication::quit();  // the test has gone
            return;
        }
        // Commands written together arrive together.
        const QStringList commands = QString::fromLocal8Bit(chunk, got).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& command : commands) {
            if (command == QLatin1String("activate"))
                watcher.activateLast();
            else if (command == QLatin1String("menu"))
                watcher.readMenu();
            else if (command.startsWith(QLatin1String("click ")))
                watcher.click(command.mid(6));
            else if (command.startsWith(QLatin1String("flood-item ")))
                watcher.floodItem(command.section(QLatin1Char(' '), 1, 1).toInt(), command.section(QLatin1Char(' '), 2));
            else if (command.startsWith(QLatin1String("flood ")))
                watcher.flood(command.section(QLatin1Char(' '), 1, 1).toInt(), command.section(QLatin1Char(' '), 2));
        }
    });
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "sni_host.moc"
