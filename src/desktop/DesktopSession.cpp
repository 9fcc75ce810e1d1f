// The player's place on the session bus, and the services that serve its main window.
#include "desktop/DesktopSession.h"

#include "desktop/DropTarget.h"
#include "desktop/InstanceChannel.h"
#include "desktop/Mpris.h"
#include "desktop/PlaylistIntake.h"
#include "platform/vcl/StandardError.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

#include <cstdio>

namespace desktop {
namespace {

// The running player answers at once, even while it shows a message box; a longer wait means it hangs.
constexpr int kHandOverTimeoutMs = 10000;

}  // namespace

DesktopSession::DesktopSession(Connect connect)
    : mpris_(std::make_unique<MprisObject>(remote_)),
      channel_(std::make_unique<InstanceChannel>([this] { return remote_.admits(); }))
{
    claiming_ = std::async(std::launch::async, [this, connect = std::move(connect)] { return claim(connect); });
}

DesktopSession::~DesktopSession()
{
    if (role() != Role::First)
        return;
    bus_.unregisterService(QString::fromLatin1(kMprisServiceName));
    bus_.unregisterObject(QString::fromLatin1(kInstanceObjectPath));
}

DesktopSession::Role DesktopSession::claim(const Connect& connect)
{
    bus_ = connect();
    if (!bus_.isConnected())
        return Role::Alone;
    // The objects are in place before the name is taken, so whoever sees the name can use them.
    if (!mpris_->exportOn(bus_) || !bus_.registerObject(QString::fromLatin1(kInstanceObjectPath), channel_.get(),
                                                        QDBusConnection::ExportScriptableSlots))
        return Role::Alone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed = bus_.interface()->registerService(
        QString::fromLatin1(kMprisServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered)
        return Role::First;
    // A bus that refuses the name for any other reason leaves the player on its own.
    return claimed.isValid() ? Role::Second : Role::Alone;
}

DesktopSession::Role DesktopSession::role()
{
    if (!role_) {
        role_ = claiming_.get();
        // Objects that serve no name leave the bus as they go.
        if (*role_ != Role::First) {
            channel_.reset();
            mpris_.reset();
        }
    }
    return *role_;
}

bool DesktopSession::anotherPlayerRuns()
{
    return role() == Role::Second;
}

bool DesktopSession::handOver(const FileList& opened)
{
    const bool namedNothing = opened.files.empty() && opened.problems.empty();
    if (!namedNothing && opened.files.empty())
        return true;  // every name was reported; nothing to hand over
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kMprisServiceName), QString::fromLatin1(kInstanceObjectPath),
        QString::fromLatin1(kInstanceInterface), namedNothing ? QStringLiteral("ShowPlayer") : QStringLiteral("Open"));
    if (!namedNothing) {
        qDBusRegisterMetaType<QByteArrayList>();
        QByteArrayList files;
        for (const auto& file : opened.files)
            files.push_back(QByteArray::fromStdString(file));
        call << QVariant::fromValue(files);
    }
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kHandOverTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        vcl::tellStandardError("vivarido: the running player did not answer: " +
                               reply.errorMessage().toLocal8Bit().toStdString());
        return false;
    }
    return true;
}

void DesktopSession::attach(TForm1& form, PlaylistIntake& intake)
{
    role();
    intake.serve(form);
    new DropTarget(form, intake);
    remote_.attach(form, intake);
    if (channel_)
        channel_->serve([this](std::vector<std::string> handed) { remote_.open(std::move(handed)); },
                        [this] { remote_.raise(); });
}

}  // namespace desktop
