// The player's place on the session bus, and the services that serve its main window.
#include "desktop/DesktopSession.h"

#include "desktop/DropTarget.h"
#include "desktop/InstanceChannel.h"
#include "desktop/Mpris.h"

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

DesktopSession::DesktopSession(QDBusConnection bus) : bus_(std::move(bus))
{
    if (!bus_.isConnected())
        return;
    // The objects are in place before the name is taken, so whoever sees the name can use them.
    mpris_ = std::make_unique<MprisObject>(bus_, remote_);
    channel_ = std::make_unique<InstanceChannel>();
    bus_.registerObject(QString::fromLatin1(kInstanceObjectPath), channel_.get(),
                        QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = bus_.interface()->registerService(
        QString::fromLatin1(kMprisServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (claim.isValid() && claim.value() == QDBusConnectionInterface::ServiceRegistered) {
        role_ = Role::First;
        return;
    }
    bus_.unregisterObject(QString::fromLatin1(kInstanceObjectPath));
    channel_.reset();
    mpris_.reset();
    // A bus that refuses the name for any other reason leaves the player on its own.
    role_ = claim.isValid() ? Role::Second : Role::Alone;
}

DesktopSession::~DesktopSession()
{
    if (role_ != Role::First)
        return;
    bus_.unregisterService(QString::fromLatin1(kMprisServiceName));
    bus_.unregisterObject(QString::fromLatin1(kInstanceObjectPath));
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
        std::fprintf(stderr, "vivarido: the running player did not answer: %s\n",
                     reply.errorMessage().toLocal8Bit().constData());
        return false;
    }
    return true;
}

void DesktopSession::attach(TForm1& form, std::vector<std::string> files)
{
    new DropTarget(form);
    remote_.attach(form);
    if (!files.empty())
        remote_.open(std::move(files));
    if (channel_)
        channel_->serve([this](std::vector<std::string> handed) { remote_.open(std::move(handed)); },
                        [this] { remote_.raise(); });
}

}  // namespace desktop
