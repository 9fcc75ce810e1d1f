// A main window served on the session bus, and a second connection that talks to it as another program
// would. Each test program runs on its own bus (dbus-run-session), so the player's name is free.
#pragma once

#include "desktop/DesktopSession.h"
#include "player/MainWindowFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

// The PropertiesChanged signals that reach the second connection.
class ChangeRecorder final : public QObject {
    Q_OBJECT
public:
    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeks;
    // Every value told for the property, in order.
    std::vector<QVariant> valuesOf(const QString& name) const;
    void clear()
    {
        changes.clear();
        seeks.clear();
    }

public Q_SLOTS:
    void record(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void recordSeek(qlonglong positionUs) { seeks.push_back(positionUs); }
};

class BusTest : public MainWindowTest {
public:
    BusTest();
    ~BusTest() override;

    // The window with these entries, served on the bus as the program serves it.
    TForm1& serve(const std::vector<std::string>& entries = {});

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {});
    QDBusMessage callPlayer(const QString& method, const QVariantList& arguments = {});
    QVariant property(const QString& interface, const QString& name);
    QVariant playerProperty(const QString& name);
    QDBusMessage setPlayerProperty(const QString& name, const QVariant& value);
    // Lets queued requests and the changes they make be told, as the program's loop would.
    void settleBus();

    QDBusConnection serverBus;
    QDBusConnection clientBus;
    std::unique_ptr<desktop::DesktopSession> session;
    ChangeRecorder recorder;
};

// A D-Bus dictionary inside a variant, as a signal or a property delivers it.
QVariantMap asMap(const QVariant& value);
