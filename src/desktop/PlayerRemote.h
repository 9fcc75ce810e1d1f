// The player as remote controls see it: media keys, desktop panels and other programs (through MPRIS).
#pragma once

#include "platform/vcl/RequestGate.h"
#include "player/Unit1.h"

#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

class PlaylistIntake;
struct Taken;

// What a remote control may read and ask. Every request is carried out through the main window's own
// handlers and operations (Play is PLAY's, Next is NEXT's, Volume moves the slider), so what it does, and
// every message it shows, is what the matching button or menu item does. Requests run from the event loop,
// after the caller has had its answer, because a handler may hold a message box open.
//
// Changes are told as they happen, however they came about (a button, the tray menu, the playback
// timer, a remote request): the main window's signals say when something may have changed, and the remote
// compares what it would show, read through the window's face, with what it showed last. The end of a
// medium that nothing was waiting for is seen when the medium should have ended.
class PlayerRemote final : public QObject {
    Q_OBJECT
public:
    PlayerRemote();

    // Starts serving the main window, whose files from outside come through the intake. Until then the
    // player shows as stopped with nothing to play, and requests do nothing.
    void attach(TForm1& form, PlaylistIntake& intake);

    // The state, under the names and in the forms that MPRIS gives them.
    QString playbackStatus() const;  // "Playing", "Paused" or "Stopped"
    QVariantMap metadata() const;    // the open medium; empty when none is open
    qlonglong positionUs() const;    // in a file; 0 otherwise
    double volume() const;           // the slider's place, 0 at its bottom end to 1 at its top end
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

    // Whether a remote control's request, about to be made, is taken; the caller refuses it otherwise. The
    // requests pass one gate (vcl::RequestGate): a flood skips a few songs, not thousands, and the window
    // answers as soon as it ends. A volume is not asked about: it only replaces the one that waits.
    bool admits();

    // Requests.
    void play();       // resumes a paused medium; otherwise, unless something plays, PLAY
    void pause();      // pauses what plays
    void playPause();  // pauses what plays, resumes what is paused, otherwise PLAY
    void stop();       // STOP, when a medium is open
    void next();       // NEXT
    void previous();   // the entry before the selected one (the last before the first); on a CD the previous track
    void seek(qlonglong offsetUs);
    void setPosition(const QDBusObjectPath& track, qlonglong positionUs);
    void setVolume(double volume);
    // Takes the files (absolute names) through the intake and plays the first; `done` is told what came of it.
    void open(std::vector<std::string> files, std::function<void(const Taken&)> done = {});
    void raise();                                 // "Show Player"
    void quit();                                  // "Quit", with its question

Q_SIGNALS:
    // The properties whose values changed since they were last told, under their MPRIS names.
    void propertiesChanged(const QVariantMap& changed);
    // The position moved other than by playing on.
    void seeked(qlonglong positionUs);

private:
    using Medium = TForm1::Medium;
    struct Shown {
        QString status;
        double volume = 0;
        bool canGoNext = false;
        bool canGoPrevious = false;
        bool canPlay = false;
        bool canPause = false;
        bool canSeek = false;
    };

    void later(std::function<void(TForm1&)> request);
    void moveVolumeSlider();
    void stateMayHaveChanged();
    void publish();
    Shown shown() const;
    Medium medium() const;
    QVariantMap metadataOf(const Medium& medium) const;
    QDBusObjectPath trackPath() const;
    qint64 positionMs() const;
    qint64 lengthMs() const;
    // Tells a jump of the position that playing on does not explain, and notes where it is now.
    void noticeJumps(bool newMedium, bool wasPlaying);
    void seekTo(TForm1& form, qint64 ms);
    void watchForTheEnd();

    QPointer<TForm1> form_;
    QPointer<PlaylistIntake> intake_;
    bool pending_ = false;
    Shown last_;
    Medium medium_;
    quint64 track_ = 0;
    QVariantMap metadata_;
    qint64 lastPositionMs_ = 0;
    QElapsedTimer sinceLastPosition_;
    QTimer endWatch_;
    vcl::RequestGate gate_;
    double wantedVolume_ = 0;
    QTimer volumeChange_;
};

}  // namespace desktop
