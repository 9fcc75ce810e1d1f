// The player as remote controls see it, over the main window's handlers.
#include "desktop/PlayerRemote.h"

#include "desktop/FileList.h"
#include "desktop/PlaylistIntake.h"
#include "platform/media/MediaDevice.h"
#include "platform/vcl/Application.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace desktop {
namespace {

// How long after a medium's foreseen end its state is read again; the device needs a moment to see it.
constexpr int kEndGraceMs = 250;
// How far the position may stray from where playing on would have taken it before it counts as a jump.
constexpr qint64 kJumpMs = 1000;

}  // namespace

PlayerRemote::PlayerRemote()
{
    // Both timers fire once per start. The first looks at the player when a medium should have
    // ended, and the second runs when the event loop is next free, so a newer volume can still
    // replace the one waiting.
    endWatch_.setSingleShot(true);
    connect(&endWatch_, &QTimer::timeout, this, &PlayerRemote::publish);
    volumeChange_.setSingleShot(true);
    connect(&volumeChange_, &QTimer::timeout, this, &PlayerRemote::moveVolumeSlider);
}

void PlayerRemote::attach(TForm1& form, PlaylistIntake& intake)
{
    form_ = &form;
    intake_ = &intake;
    for (const auto change :
         {&TForm1::listChanged, &TForm1::currentSongChanged, &TForm1::stateChanged, &TForm1::volumeChanged})
        connect(&form, change, this, &PlayerRemote::stateMayHaveChanged);
    // Called directly, not through the queue, so the first state is told before attach() returns.
    // last_ still holds its empty status here, so PlaybackStatus is always part of that first
    // telling.
    publish();
}

// --- State ------------------------------------------------------------------------------------

QString PlayerRemote::playbackStatus() const
{
    const vcl::TMPModes mode = form_ ? form_->playState() : vcl::mpNotReady;
    if (mode == vcl::mpPlaying)
        return QStringLiteral("Playing");
    if (mode == vcl::mpPaused)
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

PlayerRemote::Medium PlayerRemote::medium() const
{
    return form_ ? form_->medium() : Medium{};
}

QVariantMap PlayerRemote::metadata() const
{
    return metadata_;
}

// The number counts opened media and does not identify a file: a song opened again after another
// one gets a new path. With track_ at 3 the path is "/vivarido/track/3".
QDBusObjectPath PlayerRemote::trackPath() const
{
    return QDBusObjectPath(QStringLiteral("/vivarido/track/%1").arg(track_));
}

// Length and tags are read from the window, not from the argument, so `medium` has to be the one
// open now. form_ is used unchecked further down; publish(), the only caller, has tested it by
// then.
QVariantMap PlayerRemote::metadataOf(const Medium& medium) const
{
    QVariantMap data;
    if (!medium.open)
        return data;
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath()));
    if (medium.cd) {
        data.insert(QStringLiteral("xesam:title"), QStringLiteral("Audio CD"));
        return data;
    }
    data.insert(QStringLiteral("xesam:url"), playlistEntryUrl(medium.fileName));
    // MPRIS counts in microseconds: 215000 ms is told as 215000000. A length the device does not
    // know is left out of the map.
    if (const qint64 length = lengthMs(); length < media::kUnknownLengthMs)
        data.insert(QStringLiteral("mpris:length"), length * 1000);
    const media::Tags tags = form_->mediumTags();
    // For "/music/a.ogg" the slash is at 6 and the name starts at 7. Without a slash, npos + 1
    // wraps to 0 and the whole name is taken.
    const auto slash = medium.fileName.rfind('/');
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(medium.fileName.substr(slash + 1)));
    data.insert(QStringLiteral("xesam:title"), tags.title.empty() ? fileName : QString::fromStdString(tags.title));
    if (!tags.artist.empty())
        data.insert(QStringLiteral("xesam:artist"), QStringList{QString::fromStdString(tags.artist)});
    if (!tags.album.empty())
        data.insert(QStringLiteral("xesam:album"), QString::fromStdString(tags.album));
    return data;
}

qint64 PlayerRemote::positionMs() const
{
    return form_ ? form_->positionMs() : 0;
}

qint64 PlayerRemote::lengthMs() const
{
    return form_ ? form_->lengthMs() : 0;
}

qlonglong PlayerRemote::positionUs() const
{
    return positionMs() * 1000;
}

double PlayerRemote::volume() const
{
    return form_ ? form_->volumeLevel() : 1.0;
}

bool PlayerRemote::canGoNext() const
{
    return form_ && form_->canStep();
}

bool PlayerRemote::canGoPrevious() const
{
    return canGoNext();
}

bool PlayerRemote::canPlay() const
{
    return medium().open || (form_ && !form_->quitting() && !form_->entries().empty());
}

bool PlayerRemote::canPause() const
{
    return canPlay();
}

// Also the guard for everything that reckons with positions: noticeJumps(), watchForTheEnd(),
// seek() and setPosition() do nothing of the kind for a CD or with nothing open.
bool PlayerRemote::canSeek() const
{
    const Medium now = medium();
    return now.open && !now.cd;
}

// --- Telling changes --------------------------------------------------------------------------

void PlayerRemote::stateMayHaveChanged()
{
    // A handler changes several things in a row; they are told together once it has returned.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { publish(); });
}

PlayerRemote::Shown PlayerRemote::shown() const
{
    return {playbackStatus(), volume(), canGoNext(), canGoPrevious(), canPlay(), canPause(), canSeek()};
}

void PlayerRemote::publish()
{
    // Cleared before anything is read, so a change signalled while this round is being told queues
    // another round and is not lost.
    pending_ = false;
    if (!form_)
        return;
    const Medium now = medium();
    const bool newMedium = !(now == medium_);
    if (newMedium) {
        // The order matters: metadataOf() puts trackPath() into the map, so the number must have
        // gone up first. Closing a medium leaves the number alone and only empties the metadata.
        medium_ = now;
        if (now.open)
            ++track_;
        metadata_ = metadataOf(now);
    }
    const Shown next = shown();
    QVariantMap changed;
    const auto tell = [&](const char* name, bool differs, const QVariant& value) {
        if (differs)
            changed.insert(QString::fromLatin1(name), value);
    };
    tell("PlaybackStatus", next.status != last_.status, next.status);
    tell("Metadata", newMedium, metadata_);
    tell("Volume", next.volume != last_.volume, next.volume);
    tell("CanGoNext", next.canGoNext != last_.canGoNext, next.canGoNext);
    tell("CanGoPrevious", next.canGoPrevious != last_.canGoPrevious, next.canGoPrevious);
    tell("CanPlay", next.canPlay != last_.canPlay, next.canPlay);
    tell("CanPause", next.canPause != last_.canPause, next.canPause);
    tell("CanSeek", next.canSeek != last_.canSeek, next.canSeek);
    // Taken before last_ is overwritten, because noticeJumps() needs to know whether the time
    // since the previous reading was spent playing. watchForTheEnd() in turn reads the new status
    // from last_, so it has to come after.
    const bool wasPlaying = last_.status == QLatin1String("Playing");
    last_ = next;
    if (!changed.isEmpty())
        Q_EMIT propertiesChanged(changed);
    noticeJumps(newMedium, wasPlaying);
    watchForTheEnd();
}

// If the last reading was 10000 ms and 5000 ms of playing have passed, 15000 is expected: 15400
// passes as playing on, 42000 is told as a jump. When the player was not playing, the position is
// expected to have stayed where it was.
void PlayerRemote::noticeJumps(bool newMedium, bool wasPlaying)
{
    const qint64 position = positionMs();
    if (!newMedium && sinceLastPosition_.isValid() && canSeek()) {
        const qint64 playedOn = wasPlaying ? sinceLastPosition_.elapsed() : 0;
        // Held to the length, so a song that has reached its end is not taken for one that jumped
        // back.
        const qint64 expected = std::min(lastPositionMs_ + playedOn, lengthMs());
        if (std::abs(position - expected) > kJumpMs)
            Q_EMIT seeked(position * 1000);
    }
    // Noted even when nothing was compared, so a new medium's first position becomes the base for
    // the next comparison.
    lastPositionMs_ = position;
    sinceLastPosition_.start();
}

// At 185000 ms of 200000 the timer is set to 15250 ms. It fires into publish(), which comes back
// here, so a medium still reported as playing at its very end is looked at again every 250 ms.
void PlayerRemote::watchForTheEnd()
{
    // An earlier deadline was worked out from a position or medium that may no longer hold, for
    // instance after a pause or a seek.
    endWatch_.stop();
    if (last_.status != QLatin1String("Playing") || !canSeek())
        return;
    // No end is waited for when the device does not know the length.
    const qint64 left = lengthMs() - positionMs();
    if (left < media::kUnknownLengthMs)
        endWatch_.start(static_cast<int>(std::max<qint64>(left, 0)) + kEndGraceMs);
}

// --- Requests ---------------------------------------------------------------------------------

bool PlayerRemote::admits()
{
    return gate_.admits();
}

// The window is tested when the request runs, not when it is made, since it may have gone or begun
// to quit in between.
void PlayerRemote::later(std::function<void(TForm1&)> request)
{
    gate_.later([this, request = std::move(request)] {
        if (form_ && !form_->quitting())
            vcl::guarded([&] { request(*form_); });
    });
}

void PlayerRemote::play()
{
    // The mode is read inside the request, so it reflects what earlier requests did. A playing
    // medium is left alone because PlayPause1Click() would pause it.
    later([](TForm1& form) {
        const vcl::TMPModes mode = form.playState();
        if (mode == vcl::mpPaused)
            form.PlayPause1Click();
        else if (mode != vcl::mpPlaying)
            form.BitBtn1Click();
    });
}

void PlayerRemote::pause()
{
    later([](TForm1& form) {
        if (form.playState() == vcl::mpPlaying)
            form.PlayPause1Click();
    });
}

void PlayerRemote::playPause()
{
    later([](TForm1& form) {
        const vcl::TMPModes mode = form.playState();
        if (mode == vcl::mpPlaying || mode == vcl::mpPaused)
            form.PlayPause1Click();
        else
            form.BitBtn1Click();
    });
}

void PlayerRemote::stop()
{
    // With nothing open STOP could only report "No MCI device open"; a remote's Stop then does nothing.
    later([](TForm1& form) {
        if (form.playState() != vcl::mpNotReady)
            form.BitBtn2Click();
    });
}

void PlayerRemote::next()
{
    later([](TForm1& form) { form.Next1Click(); });
}

void PlayerRemote::previous()
{
    later([](TForm1& form) { form.previousSong(); });
}

// The position is read back instead of trusting `ms`, and becomes the new base, so the next
// publish() does not tell the same move a second time.
void PlayerRemote::seekTo(TForm1& form, qint64 ms)
{
    form.seekTo(ms);
    lastPositionMs_ = positionMs();
    sinceLastPosition_.start();
    Q_EMIT seeked(lastPositionMs_ * 1000);
}

void PlayerRemote::seek(qlonglong offsetUs)
{
    later([this, offsetUs](TForm1& form) {
        if (!canSeek())
            return;
        // Counted from the position at the time the request runs, so several waiting seeks add up.
        // From 3000 ms, an offset of -10000000 µs gives -7000 and is raised to 0.
        const qint64 target = std::max<qint64>(positionMs() + offsetUs / 1000, 0);
        // Past the end is where the next song begins.
        if (target > lengthMs())
            form.Next1Click();
        else
            seekTo(form, target);
    });
}

// The window may already have another medium while publish() has yet to run; trackPath() then
// still names the old one, so medium() is compared with medium_ as well. Positions out of range
// are ignored, not clamped as in seek().
void PlayerRemote::setPosition(const QDBusObjectPath& track, qlonglong positionUs)
{
    later([this, track, positionUs](TForm1& form) {
        // A request meant for a song that has gone since is stale.
        if (!canSeek() || track != trackPath() || !(medium() == medium_) || positionUs < 0 ||
            positionUs / 1000 > lengthMs())
            return;
        seekTo(form, positionUs / 1000);
    });
}

void PlayerRemote::setVolume(double volume)
{
    // A slider dragged on a panel sends one place after another, and only the last one matters: it waits
    // alone, however many come.
    wantedVolume_ = volume;
    // Starting a running timer restarts it, so a single call to moveVolumeSlider() is due at a
    // time.
    volumeChange_.start(0);
}

// Volume does not pass through later(), so the tests made there are repeated here.
void PlayerRemote::moveVolumeSlider()
{
    if (!form_ || form_->quitting())
        return;
    vcl::guarded([this] { form_->setVolumeLevel(wantedVolume_); });
}

void PlayerRemote::open(std::vector<std::string> files, std::function<void(const Taken&)> done)
{
    // Mutable because the names and the callback are moved out, which makes the request good for
    // one run.
    later([this, files = std::move(files), done = std::move(done)](TForm1&) mutable {
        if (intake_)
            intake_->take(std::move(files), {}, {.playFirst = true, .fromAnotherProgram = true}, std::move(done));
    });
}

void PlayerRemote::raise()
{
    later([](TForm1& form) { form.ShowForm1Click(); });
}

void PlayerRemote::quit()
{
    later([](TForm1& form) { form.Quit1Click(); });
}

}  // namespace desktop
