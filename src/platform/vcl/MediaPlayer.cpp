// The media player control on a media device.
#include "platform/vcl/MediaPlayer.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Glyphs.h"
#include "platform/vcl/StandardError.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>

namespace vcl {
namespace {

// The factor for turning a millisecond remainder into frames. The packers multiply by it before
// dividing by 1000, so 999 ms gives 74 and a frame count never reaches 75.
constexpr std::int64_t kFramesPerSecond = 75;

// The program's own messages say only that a medium could not be played; the device's account of why goes
// to standard error, one line a failure, where a user or a packager can find it.
void tellCause(const std::string& subject, const char* cause)
{
    std::string line = QCoreApplication::applicationName().toStdString() + ": ";
    if (!subject.empty())
        line += shownName(subject) + ": ";
    // The device's account may run to several lines.
    std::string because(cause);
    // tellStandardError would show a newline as the escape \x0A, so spaces keep the account
    // readable on its one line.
    std::replace(because.begin(), because.end(), '\n', ' ');
    tellStandardError(line + because);
}

// Runs a device operation and passes its result through. A MediaDeviceError is written to standard
// error and thrown again as EMCIDeviceError with the same text, so callers deal with one error
// type; other exceptions pass unchanged.
template <class Operation>
auto onDevice(Operation&& operation, const std::string& subject = {})
{
    try {
        return operation();
    } catch (const media::MediaDeviceError& error) {
        tellCause(subject, error.what());
        throw EMCIDeviceError(error.what());
    }
}

struct StripButton {
    TMPBtnType type;
    Glyph glyph;
    QColor colour;
    // What a screen reader says of the button, which shows only its glyph.
    const char* name;
    const char* description;
};

// The strip's buttons in their order; all but stop are coloured.
constexpr QColor kBlue(0, 0, 190);
// The order here must stay that of TMPBtnType: the layout follows this table, while the arrow keys
// step through buttons_, which is indexed by the type.
const StripButton kStrip[] = {
    {btPlay, Glyph::Play, QColor(0, 140, 0), "Play", "Plays the open song or CD."},
    {btPause, Glyph::Pause, QColor(200, 150, 0), "Pause", "Pauses, or plays on when paused."},
    {btStop, Glyph::Stop, QColor(Qt::black), "Stop", "Stops playing."},
    {btNext, Glyph::Next, kBlue, "Next", "To the end of the song, or to the next track of a CD."},
    {btPrev, Glyph::Previous, kBlue, "Previous", "To the start of the song, or to the previous track of a CD."},
    {btEject, Glyph::Eject, QColor(120, 0, 120), "Eject", "Ejects the CD."},
};

}  // namespace

// Example: track 3 at 65500 ms is 1 minute, 5 seconds and 500 * 75 / 1000 = 37 frames, packed as
// 0x25050103. Frames stay below 75, so the top byte never sets the sign bit.
std::int32_t packTMSF(int track, std::int64_t msIntoTrack)
{
    // Capped at one byte; a larger count would spill into the seconds.
    const std::int64_t minutes = std::min<std::int64_t>(msIntoTrack / 60000, 255);
    const std::int64_t seconds = msIntoTrack / 1000 % 60;
    const std::int64_t frames = msIntoTrack % 1000 * kFramesPerSecond / 1000;
    return static_cast<std::int32_t>((track & 0xFF) | minutes << 8 | seconds << 16 | frames << 24);
}

// Example: 225000 ms is 3 minutes, 45 seconds and 0 frames, packed as 0x2D03. The top byte stays
// zero.
std::int32_t packMSF(std::int64_t ms)
{
    const std::int64_t minutes = std::min<std::int64_t>(ms / 60000, 255);
    const std::int64_t seconds = ms / 1000 % 60;
    const std::int64_t frames = ms % 1000 * kFramesPerSecond / 1000;
    return static_cast<std::int32_t>(minutes | seconds << 8 | frames << 16);
}

// Each operation declares its notice first, so it is destroyed last and the handler sees the state
// the operation left behind, after a return or a throw alike. The handler runs in a destructor, so
// it must not let an exception out.
class TMediaPlayer::ChangeNotice {
public:
    explicit ChangeNotice(const TMediaPlayer& player) : player_(player) {}
    ~ChangeNotice()
    {
        if (player_.OnStateChange)
            player_.OnStateChange();
    }
    ChangeNotice(const ChangeNotice&) = delete;
    ChangeNotice& operator=(const ChangeNotice&) = delete;

private:
    const TMediaPlayer& player_;
};

TMediaPlayer::TMediaPlayer(std::unique_ptr<media::MediaDevice> device, QWidget* parent)
    : QWidget(parent), device_(std::move(device))
{
    // A medium with pictures shows them in the control itself, where a native window exists. The window is
    // made only when such a medium asks for it: making it costs the start a few milliseconds, and turns the
    // controls beside it into native windows too.
    device_->setDisplayWindow([this]() -> std::uintptr_t {
        // Asking for winId() is what creates the native window; on platforms other than X11 the
        // answer is 0, meaning no window.
        return QGuiApplication::platformName() == QLatin1String("xcb") ? static_cast<std::uintptr_t>(winId()) : 0;
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [type, glyphShape, colour, name, description] : kStrip) {
        auto* button = new QToolButton(this);
        button->setIcon(drawGlyph(glyphShape, colour));
        button->setAccessibleName(QString::fromLatin1(name));
        button->setAccessibleDescription(QString::fromLatin1(description));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        // Only a pointer for lookup; the control owns the button as its Qt parent.
        buttons_[type] = button;
        button->installEventFilter(this);
        // The operations throw when nothing is open or the device fails, and Qt does not support
        // exceptions leaving a slot, so each click runs inside guarded.
        connect(button, &QToolButton::clicked, this, [this, type] {
            guarded([this, type] {
                switch (type) {
                case btPlay: Play(); break;
                case btPause: Pause(); break;
                case btStop: Stop(); break;
                case btNext: Next(); break;
                case btPrev: Previous(); break;
                case btEject: Eject(); break;
                }
            });
        });
    }
}

TMediaPlayer::~TMediaPlayer()
{
    // Goes to the device directly instead of through Close(), so OnStateChange is not told of a
    // control that is being destroyed.
    device_->close();
}

void TMediaPlayer::requireOpen() const
{
    if (!device_->isOpen())
        throw EMCIDeviceError("No MCI device open");
}

void TMediaPlayer::SetEnabled(bool enabled)
{
    const ChangeNotice notice(*this);
    setEnabled(enabled);
}

// The format decides the units of Length and Position and whether Next and Previous move by track.
// Open resets it, so a choice of one's own must come after Open. An unsupported value leaves the
// old format in place.
void TMediaPlayer::SetTimeFormat(int format)
{
    if (format != tfMilliseconds && format != tfTMSF)
        throw EMCIDeviceError("The specified time format is not supported");
    timeFormat_ = format;
}

// Whatever was open is closed first, so a failed open does not bring the earlier medium back. The
// time format changes only once the open has succeeded.
void TMediaPlayer::Open()
{
    const ChangeNotice notice(*this);
    device_->close();
    onDevice(
        [this] {
            if (deviceType_ == dtCDAudio)
                device_->openCD();
            else
                device_->openFile(fileName_);
        },
        deviceType_ == dtCDAudio ? std::string("the audio CD") : "\"" + fileName_ + "\"");
    timeFormat_ = deviceType_ == dtCDAudio ? tfTMSF : tfMilliseconds;
}

void TMediaPlayer::Close()
{
    const ChangeNotice notice(*this);
    device_->close();
}

// A refusal does not go through onDevice, so it is neither thrown nor written to standard error;
// Mode() tells whether playing began. With nothing open it still throws.
void TMediaPlayer::Play()
{
    const ChangeNotice notice(*this);
    requireOpen();
    // A refusal by the device is not an error of the program's.
    try {
        device_->play();
    } catch (const media::MediaDeviceError&) {
    }
}

void TMediaPlayer::Stop()
{
    const ChangeNotice notice(*this);
    requireOpen();
    onDevice([this] { device_->stop(); });
}

// Works as a toggle. If the device cannot resume from a pause, playing is started instead; in
// modes other than playing and paused nothing happens.
void TMediaPlayer::Pause()
{
    const ChangeNotice notice(*this);
    requireOpen();
    onDevice([this] {
        const auto mode = device_->mode();
        if (mode == media::Mode::Playing)
            device_->pause();
        else if (mode == media::Mode::Paused && !device_->resume())
            device_->play();
    });
}

// Tracks count from 1. With starts at 0, 180000 and 400000, 200000 ms lies in track 2, and exactly
// 400000 already in track 3. Positions past the last start give the last track.
int TMediaPlayer::trackAt(std::int64_t ms) const
{
    const int tracks = device_->trackCount();
    int track = 1;
    while (track < tracks && device_->trackStartMs(track + 1) <= ms)
        ++track;
    return track;
}

void TMediaPlayer::seekThenPlayOn(std::int64_t ms, bool playOn)
{
    device_->seek(ms);
    if (playOn)
        device_->play();
}

void TMediaPlayer::Next()
{
    const ChangeNotice notice(*this);
    requireOpen();
    onDevice([this] {
        if (timeFormat_ != tfTMSF) {
            device_->seek(device_->lengthMs());
            return;
        }
        // Read before the seek, so that it tells how things stood before the move. Only playing is
        // carried over, not a pause.
        const bool playing = device_->mode() == media::Mode::Playing;
        // On the last track the minimum keeps the number in range, so Next goes back to that
        // track's start.
        const int track = std::min(trackAt(device_->positionMs()) + 1, device_->trackCount());
        seekThenPlayOn(device_->trackStartMs(track), playing);
    });
}

void TMediaPlayer::Previous()
{
    const ChangeNotice notice(*this);
    requireOpen();
    onDevice([this] {
        if (timeFormat_ != tfTMSF) {
            device_->seek(0);
            return;
        }
        const bool playing = device_->mode() == media::Mode::Playing;
        // With track 2 starting at 180000, a position of 185000 returns to 180000, while 180400
        // goes to the start of track 1. In track 1 it is always that track's own start.
        const std::int64_t position = device_->positionMs();
        int track = trackAt(position);
        // Within the first second of a track, Previous goes back one more track.
        if (position - device_->trackStartMs(track) < 1000 && track > 1)
            --track;
        seekThenPlayOn(device_->trackStartMs(track), playing);
    });
}

void TMediaPlayer::Eject()
{
    const ChangeNotice notice(*this);
    requireOpen();
    onDevice([this] {
        if (device_->canEject())
            device_->eject();
    });
}

void TMediaPlayer::SeekTo(std::int64_t ms)
{
    const ChangeNotice notice(*this);
    requireOpen();
    onDevice([&] {
        // Taken before the seek, then restored by a fresh play or pause; in other modes the medium
        // stays at rest in the new place.
        const auto mode = device_->mode();
        device_->seek(ms);
        if (mode == media::Mode::Playing)
            device_->play();
        else if (mode == media::Mode::Paused)
            device_->pause();
    });
}

TMPModes TMediaPlayer::Mode() const
{
    return device_->mode();
}

std::int32_t TMediaPlayer::Length() const
{
    requireOpen();
    const std::int64_t length = onDevice([this] { return device_->lengthMs(); });
    if (timeFormat_ == tfTMSF)
        return packMSF(length);
    // Milliseconds beyond the 32-bit range, about 24.8 days, stay at the limit instead of wrapping
    // round.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
}

// Unlike Length, this answers 0 when nothing is open, though a device failure still throws. In
// TMSF the time counts from the track's start: 200000 ms in a track 2 that starts at 180000 gives
// 0x00140002.
std::int32_t TMediaPlayer::Position() const
{
    if (!device_->isOpen())
        return 0;
    return onDevice([this] {
        const std::int64_t position = device_->positionMs();
        if (timeFormat_ == tfTMSF) {
            const int track = trackAt(position);
            return packTMSF(track, position - device_->trackStartMs(track));
        }
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
    });
}

media::Tags TMediaPlayer::MediumTags() const
{
    return device_->tags();
}

bool TMediaPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const auto focused = std::find(buttons_.begin(), buttons_.end(), watched);
    if (step == 0 || focused == buttons_.end())
        return QWidget::eventFilter(watched, event);
    // At either end the index stays put: Right on the sixth button gives 6, clamped to 5. The key
    // is consumed even so, which keeps the focus from leaving the strip.
    const auto index = std::clamp<std::ptrdiff_t>(focused - buttons_.begin() + step, 0, std::ssize(buttons_) - 1);
    buttons_[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace vcl
