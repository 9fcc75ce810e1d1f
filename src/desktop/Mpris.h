// MPRIS 2 on the session bus: the interfaces through which media keys and desktop panels see and
// steer the player.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class QDBusMessage;

namespace desktop {

class MprisObject;
class PlayerRemote;

// The bus name that remote controls look for; owning it is also what makes this the one running player.
inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.vivarido";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";

// org.mpris.MediaPlayer2: who the player is, showing it and quitting it.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(MprisObject* object, PlayerRemote& remote);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    PlayerRemote& remote_;
    MprisObject& object_;
};

// org.mpris.MediaPlayer2.Player: playback, position, volume and the current song.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(MprisObject* object, PlayerRemote& remote);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    // The player plays at one speed; 0, which the interface asks to treat as Pause, pauses.
    void setRate(double rate);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri, const QDBusMessage& message);

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    PlayerRemote& remote_;
    MprisObject& object_;
};

// The object at /org/mpris/MediaPlayer2 with both interfaces. Changes of the player's properties go out
// as PropertiesChanged once it is on a bus. The call its adaptors serve is its context.
class MprisObject final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    explicit MprisObject(PlayerRemote& remote);
    ~MprisObject() override;

    // Puts the object on the connection; false when the connection would not take it. May be called
    // from another thread, before the object is used on its own.
    bool exportOn(const QDBusConnection& bus);
    const QDBusConnection& bus() const { return bus_; }
    // Whether the remote takes the request being served; when it does not, the caller is answered with
    // LimitsExceeded.
    bool takesRequest() const;

private:
    void tell(const QVariantMap& changed);

    PlayerRemote& remote_;
    QDBusConnection bus_{QString()};
    bool exported_ = false;
};

}  // namespace desktop
