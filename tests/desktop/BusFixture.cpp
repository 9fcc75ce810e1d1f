// The main window on the bus, and the other program's end.
#include "desktop/BusFixture.h"

#include "desktop/Mpris.h"
#include "desktop/PlaylistIntake.h"

#include <QDBusMetaType>
#include <QTest>

namespace {

// Puts a main window on the session bus through one private connection and talks to it through a
// second, so calls and signals cross the bus although both ends live in one thread. serve() comes
// first: it builds the window and the session, then subscribes the recorder. Reads, writes and
// method calls all go through call(), which waits with the event loop running and then settles the
// bus, so a test can look at the recorder as soon as a call returns.
int connections = 0;

QDBusConnection connectionNamed(const char* role)
{
    // Qt gives back the existing connection when a name is used again, so the counter makes each
    // name new: player-1 and remote-2 for the first fixture.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("%1-%2").arg(QLatin1String(role)).arg(++connections));
}

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

}  // namespace

std::vector<QVariant> ChangeRecorder::valuesOf(const QString& name) const
{
    std::vector<QVariant> values;
    // A signal that does not carry the property adds nothing, and equal values told twice are both
    // kept.
    for (const auto& change : changes)
        if (change.contains(name))
            values.push_back(change.value(name));
    return values;
}

void ChangeRecorder::record(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // The subscription takes PropertiesChanged for whichever interface of the object it comes
    // from; changes of the others are dropped here, so settleBus() does not count them either.
    if (interface == kPlayerInterface)
        changes.push_back(changed);
}

QVariantMap asMap(const QVariant& value)
{
    // A dictionary that arrives inside a variant is still an undecoded QDBusArgument, which
    // toMap() would turn into an empty map.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

BusTest::BusTest() : serverBus(connectionNamed("player")), clientBus(connectionNamed("remote")) {}

BusTest::~BusTest()
{
    // The session was attached to the window, so it goes first, and both go while the connections
    // are still open.
    session.reset();
    mainWindow.reset();
    QDBusConnection::disconnectFromBus(serverBus.name());
    QDBusConnection::disconnectFromBus(clientBus.name());
}

TForm1& BusTest::serve(const std::vector<std::string>& entries)
{
    createWith(entries);
    session = std::make_unique<desktop::DesktopSession>([this] { return serverBus; });
    session->attach(*mainWindow, *new desktop::PlaylistIntake(mainWindow.get()));
    // The empty service name accepts the signal from any sender; the path and the interface narrow
    // it down.
    clientBus.connect(QString(), QString::fromLatin1(desktop::kMprisObjectPath),
                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                      &recorder, SLOT(record(QString, QVariantMap, QStringList)));
    clientBus.connect(QString(), QString::fromLatin1(desktop::kMprisObjectPath), kPlayerInterface,
                      QStringLiteral("Seeked"), &recorder, SLOT(recordSeek(qlonglong)));
    // Signals that arrive here stay in the recorder until clear() is called.
    settleBus();
    return *mainWindow;
}

QDBusMessage BusTest::call(const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(desktop::kMprisServiceName),
                                                          QString::fromLatin1(desktop::kMprisObjectPath),
                                                          interface, method);
    message.setArguments(arguments);
    // The player answers from this thread's loop, which must run while the call waits.
    QDBusMessage reply = clientBus.call(message, QDBus::BlockWithGui, 5000);
    // The reply can come before the signals about what the request changed, so these are gathered
    // before returning.
    settleBus();
    return reply;
}

QDBusMessage BusTest::callPlayer(const QString& method, const QVariantList& arguments)
{
    return call(kPlayerInterface, method, arguments);
}

QVariant BusTest::property(const QString& interface, const QString& name)
{
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {interface, name});
    // A failed read fails the test and gives an invalid QVariant; the test goes on.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ADD_FAILURE() << "reading " << name.toStdString() << ": " << reply.errorMessage().toStdString();
        return {};
    }
    return reply.arguments().front().value<QDBusVariant>().variant();
}

QVariant BusTest::playerProperty(const QString& name)
{
    return property(kPlayerInterface, name);
}

QDBusMessage BusTest::setPlayerProperty(const QString& name, const QVariant& value)
{
    // Set takes its value as a D-Bus variant; without the QDBusVariant the value would travel
    // under its own plain type.
    return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {kPlayerInterface, name, QVariant::fromValue(QDBusVariant(value))});
}

void BusTest::settleBus()
{
    // Requests run from the loop, and what they change is told once they have returned. A call to the player
    // is answered only after the signals it sent before, so a round trip that brings nothing new means that
    // everything has been told.
    std::size_t seen = recorder.changes.size() + recorder.seeks.size();
    for (int trip = 0; trip < 100; ++trip) {
        QCoreApplication::processEvents();
        // Sent directly, since property() would come back here through call().
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QString::fromLatin1(desktop::kMprisServiceName), QString::fromLatin1(desktop::kMprisObjectPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        ping.setArguments({QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")});
        clientBus.call(ping, QDBus::BlockWithGui, 5000);
        QCoreApplication::processEvents();
        const std::size_t now = recorder.changes.size() + recorder.seeks.size();
        // At least two trips are made. If two signals arrive on trip 0, seen goes from 0 to 2;
        // trip 1 finds 2 again and returns.
        if (now == seen && trip > 0)
            return;
        seen = now;
    }
}
