// The media player control: the player operations over one media device, and its strip of buttons.
#pragma once

#include "platform/media/MediaDevice.h"
#include "platform/vcl/Exception.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QToolButton;

namespace vcl {

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EMCIDeviceError"; }
};

enum TMPDeviceTypes : int { dtAutoSelect = 0, dtCDAudio = 2 };

// The control's modes are its device's, under the control's own names: one set of values for both.
using TMPModes = media::Mode;
inline constexpr TMPModes mpNotReady = TMPModes::NotReady;
inline constexpr TMPModes mpStopped = TMPModes::Stopped;
inline constexpr TMPModes mpPlaying = TMPModes::Playing;
inline constexpr TMPModes mpRecording = TMPModes::Recording;
inline constexpr TMPModes mpSeeking = TMPModes::Seeking;
inline constexpr TMPModes mpPaused = TMPModes::Paused;
inline constexpr TMPModes mpOpen = TMPModes::Open;

// The time formats of the media control interface that this control supports.
enum TMPTimeFormats : int { tfMilliseconds = 0, tfTMSF = 10 };

enum TMPBtnType : int { btPlay, btPause, btStop, btNext, btPrev, btEject };

// TMSF positions pack track, minutes, seconds and frames (1/75 s) into the four bytes, low to high;
// MSF lengths pack minutes, seconds and frames.
std::int32_t packTMSF(int track, std::int64_t msIntoTrack);
std::int32_t packMSF(std::int64_t ms);
inline int tmsfTrack(std::int32_t tmsf) { return tmsf & 0xFF; }

class TMediaPlayer : public QWidget {
public:
    TMediaPlayer(std::unique_ptr<media::MediaDevice> device, QWidget* parent = nullptr);
    // Releasing the control closes its device, which stops any playback.
    ~TMediaPlayer() override;

    bool Enabled() const { return isEnabledTo(nullptr); }
    void SetEnabled(bool enabled);

    TMPDeviceTypes DeviceType() const { return deviceType_; }
    void SetDeviceType(TMPDeviceTypes type) { deviceType_ = type; }

    // A file name as bytes, exactly as the playlist holds it.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }

    int TimeFormat() const { return timeFormat_; }
    void SetTimeFormat(int format);

    void Open();
    void Close();
    void Play();
    void Stop();
    void Pause();
    void Next();
    void Previous();
    void Eject();
    // Moves an open medium to a place given in milliseconds and goes on as it was: playing, paused or resting.
    void SeekTo(std::int64_t ms);

    TMPModes Mode() const;
    std::int32_t Length() const;
    std::int32_t Position() const;
    // What the open medium says about itself; nothing when no medium is open.
    media::Tags MediumTags() const;

    // Told after every operation that may have changed the device or the control's state, failed ones
    // included. The program's own handlers do not use it; the main window tells it on as its stateChanged.
    std::function<void()> OnStateChange;

    QToolButton* button(TMPBtnType type) const { return buttons_[type]; }

protected:
    // The arrow keys move the focus along the strip, not out of it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requireOpen() const;
    // Tells OnStateChange when the operation that made it ends, however it ends.
    class ChangeNotice;
    // The start of the track that the position lies in, and that track's number.
    int trackAt(std::int64_t ms) const;
    void seekThenPlayOn(std::int64_t ms, bool playOn);

    std::unique_ptr<media::MediaDevice> device_;
    TMPDeviceTypes deviceType_ = dtAutoSelect;
    std::string fileName_;
    int timeFormat_ = tfMilliseconds;
    std::array<QToolButton*, 6> buttons_{};
};

}  // namespace vcl
