// The MPRIS 2 interfaces over the player's remote.
#include "desktop/Mpris.h"

#include "desktop/FileList.h"
#include "desktop/MediaKinds.h"
#include "desktop/PlayerRemote.h"
#include "desktop/PlaylistIntake.h"
#include "platform/vcl/RequestGate.h"
#include "platform/vcl/StandardError.h"

#include <QDBusMessage>
#include <QUrl>

namespace desktop {

// --- org.mpris.MediaPlayer2 -------------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(MprisObject* object, PlayerRemote& remote)
    : QDBusAbstractAdaptor(object), remote_(remote), object_(*object)
{
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Vivarido");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("vivarido");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

// Built from the same table that kindOf searches, so the types announced and the extensions
// recognized change together.
QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    QStringList types;
    for (const auto& type : takenMimeTypes())
        types.push_back(QString::fromStdString(type));
    return types;
}

// As in the other request slots, the gate is asked first. On a refusal takesRequest has already
// answered the caller, so nothing more is done here.
void MprisRootAdaptor::Raise()
{
    if (object_.takesRequest())
        remote_.raise();
}

void MprisRootAdaptor::Quit()
{
    if (object_.takesRequest())
        remote_.quit();
}

// --- org.mpris.MediaPlayer2.Player ------------------------------------------------------------

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisObject* object, PlayerRemote& remote)
    : QDBusAbstractAdaptor(object), remote_(remote), object_(*object)
{
    // Signal to signal: a jump reported by the remote is emitted again by the adaptor, from where
    // Qt relays it to the bus.
    connect(&remote_, &PlayerRemote::seeked, this, &MprisPlayerAdaptor::Seeked);
}

// The getters keep no copy; each read from the bus asks the remote for its present value.
QString MprisPlayerAdaptor::playbackStatus() const { return remote_.playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return remote_.metadata(); }
double MprisPlayerAdaptor::volume() const { return remote_.volume(); }
void MprisPlayerAdaptor::setVolume(double volume) { remote_.setVolume(volume); }
qlonglong MprisPlayerAdaptor::position() const { return remote_.positionUs(); }
bool MprisPlayerAdaptor::canGoNext() const { return remote_.canGoNext(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return remote_.canGoPrevious(); }
bool MprisPlayerAdaptor::canPlay() const { return remote_.canPlay(); }
bool MprisPlayerAdaptor::canPause() const { return remote_.canPause(); }
bool MprisPlayerAdaptor::canSeek() const { return remote_.canSeek(); }

// Asks the remote directly instead of through takesRequest, which would send an error reply. A
// rate other than 0 changes nothing and does not reach the gate.
void MprisPlayerAdaptor::setRate(double rate)
{
    // A property's writer has no answer to refuse with: a pause refused is dropped.
    if (rate == 0.0 && remote_.admits())
        remote_.pause();
}

void MprisPlayerAdaptor::Next()
{
    if (object_.takesRequest())
        remote_.next();
}

void MprisPlayerAdaptor::Previous()
{
    if (object_.takesRequest())
        remote_.previous();
}

void MprisPlayerAdaptor::Pause()
{
    if (object_.takesRequest())
        remote_.pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    if (object_.takesRequest())
        remote_.playPause();
}

void MprisPlayerAdaptor::Stop()
{
    if (object_.takesRequest())
        remote_.stop();
}

void MprisPlayerAdaptor::Play()
{
    if (object_.takesRequest())
        remote_.play();
}

// Offset is relative to the present position, in microseconds, and negative to go back.
void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    if (object_.takesRequest())
        remote_.seek(Offset);
}

// Position is absolute, unlike Seek's offset, and goes on together with the track it was meant
// for.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    if (object_.takesRequest())
        remote_.setPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message)
{
    if (!object_.takesRequest())
        return;
    // The answer waits until the name has been read: whether it gives anything is known only then.
    message.setDelayedReply(true);
    // A copy of the connection, which the callback below captures, so that answering later does
    // not need this adaptor.
    const QDBusConnection bus = object_.bus();
    // Strict parsing leaves a malformed address invalid instead of repairing it.
    const std::optional<std::string> file = localFileOf(QUrl(Uri, QUrl::StrictMode));
    if (!file) {
        // With the reply delayed, Qt sends none when the slot returns, so this path must answer by
        // itself.
        bus.send(message.createErrorReply(QDBusError::InvalidArgs,
                                          QStringLiteral("Only local files (file: addresses) can be opened: ") + Uri));
        return;
    }
    // Everything is captured by value, since the callback may run after this call has returned and
    // its parameters are gone. Its three branches send one reply each: refused, at least one file
    // taken, or nothing taken.
    remote_.open({*file}, [bus, message, name = *file](const Taken& taken) {
        // Tested before the file count, so that a refusal is reported as a limit and not as a bad
        // name. A refusal must carry at least one problem, because front() needs an element.
        if (taken.refused)
            bus.send(message.createErrorReply(QDBusError::LimitsExceeded,
                                              QString::fromStdString(taken.problems.front())));
        else if (taken.files > 0)
            bus.send(message.createReply());
        else
            bus.send(message.createErrorReply(QDBusError::InvalidArgs,
                                              QString::fromLocal8Bit(taken.problems.empty() ? vcl::shownName(name)
                                                                                            : taken.problems.front())));
    });
}

// --- The object -------------------------------------------------------------------------------

MprisObject::MprisObject(PlayerRemote& remote) : remote_(remote)
{
    // Both adaptors become children of this object, which is how Qt finds them for the export and
    // why no pointer is kept: QObject deletes them with their parent.
    new MprisRootAdaptor(this, remote);
    new MprisPlayerAdaptor(this, remote);
    connect(&remote, &PlayerRemote::propertiesChanged, this, &MprisObject::tell);
}

// Unregisters only after a successful export; until then there is no registration to undo.
MprisObject::~MprisObject()
{
    if (exported_)
        bus_.unregisterObject(QString::fromLatin1(kMprisObjectPath));
}

bool MprisObject::exportOn(const QDBusConnection& bus)
{
    bus_ = bus;
    // Only the adaptors' interfaces are exported, so this class's own methods do not appear on the
    // bus.
    exported_ = bus_.registerObject(QString::fromLatin1(kMprisObjectPath), this, QDBusConnection::ExportAdaptors);
    return exported_;
}

// Call it only while a D-Bus call is being served, because the error reply goes to the caller in
// the current context. That reply also stops Qt from sending the normal one, so on false the slot
// must simply return.
bool MprisObject::takesRequest() const
{
    if (remote_.admits())
        return true;
    sendErrorReply(QDBusError::LimitsExceeded, QString::fromLatin1(vcl::kRequestRefused));
    return false;
}

// Changes that come before the export are dropped; a client that connects later reads the present
// values through the getters.
void MprisObject::tell(const QVariantMap& changed)
{
    if (!exported_)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMprisObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal's arguments are the interface, the changed properties with their values, and the
    // names of properties sent without a value, here an empty list.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    bus_.send(signal);
}

}  // namespace desktop
