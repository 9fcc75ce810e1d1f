// The main window: its layout and menus, playback of the playlist and of audio CDs, the playlist
// and its file.
#pragma once

#include "platform/media/MediaDevice.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/vcl/MediaPlayer.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class TMidiMixer;
class TTrayIcon;

namespace mixer {
class Mixer;
}

namespace vcl {
class OpenDialog;
class TListBox;
class TTimer;
}  // namespace vcl

// What the main window takes from the platform; the program passes the real services, tests fakes.
struct MainWindowServices {
    std::unique_ptr<media::MediaDevice> mediaDevice;
    vcl::OpenDialog* openDialog = nullptr;
    shell::NotifyIconShell* trayShell = nullptr;
    mixer::Mixer* mixer = nullptr;
    // The running executable's full path; the remembered playlist lives in its folder where it can.
    std::string executablePath;
};

// The index of the playlist entry that PLAY plays; reset when the main window is created and
// afterwards changed only by NEXT.
extern int CurrentSong;

// The main window keeps its controls to itself: other rooms change the playlist and playback through its
// operations and handlers, read it through the small face below, and hear of changes through its signals.
// The controls carry their layout names as object names, so a test finds them as a user's tools do.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Opening the mixer while the layout is read may fail: the error then leaves the constructor,
    // the half-made window is gone again, and FormCreate has not run.
    explicit TForm1(MainWindowServices services);
    ~TForm1() override;

    const std::string& appFolder() const { return FAppFolder; }
    bool quitting() const { return FQuitting; }

    // Handlers.
    void FormCreate();
    void About1Click();
    void BitBtn5Click();
    void ShowForm1Click();
    void Quit1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Next1Click();
    void BitBtn4Click();
    void PlayAudioCD1Click();
    void PlayPause1Click();
    void Button1Click();
    void Timer1Timer();
    void Open1Click();
    void ListBox1DblClick();
    void tbGVolumeChange();

    // The playlist and playback operations that the chooser, the Open command and the desktop use: nothing
    // outside the window writes the list's items or CurrentSong. Each keeps the song count with the list.
    //
    // Who hands the songs in decides when the instructions panel follows the list: the chooser applies the
    // rule when it closes, and the Open command leaves the panel as it was; files from outside (a drop, the
    // command line, a later start, a remote control) uncover the list at once.
    enum class From { Window, Outside };
    void showSongCount();
    void applyPanelRule();
    // Replaces the list with a playlist file's entries; a file that cannot be read leaves it as it was.
    void loadPlaylistFrom(const std::string& path, From from = From::Window);
    // The same with the file's entries read already (player::readPlaylistFile), off the window's thread.
    void replacePlaylist(std::vector<std::string> entries, From from = From::Window);
    // Appends the songs at the end of the list as the chooser's ADD appends one: the media player control
    // takes input, and the count shows the new number. A name that cannot be an entry refuses them all
    // (vcl::Exception, saying why). However many they are, the list takes them in one step. Returns the
    // index of the first one appended, -1 for none.
    int appendSongs(std::vector<std::string> songs, From from = From::Window);
    // Empties the list as the chooser's CLEAR does: the instructions panel covers it and the count says 0.
    void clearPlaylist();
    // PLAY from the entry given, which becomes the current song.
    void playEntry(int index);
    // NEXT's mirror image: the entry above the selected one (the last above the first), on a CD the
    // track before.
    void previousSong();
    // Moves an open medium to a place given in milliseconds; it goes on as it was.
    void seekTo(std::int64_t ms);
    // Moves the volume slider to a level from 0 (its bottom end) to 1 (its top end), so that its change
    // handler writes the mixer; also when the slider is there already, as at the end of a user's drag.
    void setVolumeLevel(double level);

    // --- The face: what other rooms read of the window ---------------------------------------------

    // What the media player control has open.
    struct Medium {
        bool open = false;
        bool cd = false;       // the audio CD; otherwise the file named
        std::string fileName;  // empty for the CD
        bool operator==(const Medium&) const = default;
    };

    const std::vector<std::string>& entries() const;
    int currentSong() const { return CurrentSong; }
    // mpNotReady with nothing open, and once Quit has released the media player control.
    vcl::TMPModes playState() const;
    Medium medium() const;
    media::Tags mediumTags() const;
    // The place in an open file and its length; 0 for the CD and with nothing open.
    std::int64_t positionMs() const;
    std::int64_t lengthMs() const;
    // The slider's place: 0 at its bottom end, 1 at its top end, the loudest.
    double volumeLevel() const;
    // Whether NEXT and the previous step act: the media player control takes input, and there is a CD or a
    // list to step through.
    bool canStep() const;

Q_SIGNALS:
    // Entries were added, removed or replaced.
    void listChanged();
    void currentSongChanged();
    // The media player control's device or state may have changed, by any operation, failed ones included.
    void stateChanged();
    // The volume slider moved.
    void volumeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildLayout(std::unique_ptr<media::MediaDevice> device);
    void buildMenus();
    // The non-visual components, read as a stored layout: the icon shows at once, the mixer opens last.
    void loadComponents(mixer::Mixer& mixer);
    // Where no notification area shows the icon, a hidden window would leave no way back to it.
    void trayHostChanged(bool present);
    void FormMouseDown(QMouseEvent* event);
    // Releases the media player control and ends the run, which then releases the chooser and the About window.
    void finishQuit();
    void loadRememberedPlaylist();
    void saveRememberedPlaylist();
    std::string rememberedPlaylistPath() const;
    // Runs NEXT once the current handling has returned, so a run of failures never deepens the stack.
    void queueNext();
    void setCurrentSong(int index);
    // NEXT, and the previous song's step: on a CD the next or previous track, otherwise the entry after or
    // before the selected one, which becomes the current song and plays as PLAY plays it.
    enum class Step { Forward, Back };
    void step(Step direction);

    // Controls and components, by their layout names.
    QFrame* Panel2 = nullptr;                  // the lowered face that holds every control but Button1
    QPushButton* BitBtn1 = nullptr;            // PLAY
    QPushButton* BitBtn2 = nullptr;            // STOP
    QPushButton* BitBtn3 = nullptr;            // NEXT
    vcl::TListBox* ListBox1 = nullptr;         // the playlist
    QFrame* Panel1 = nullptr;                  // the black instructions panel over the empty list
    QLabel* Label4 = nullptr;                  // instructions: "Press the ADD BUTTON ..."
    QLabel* Label5 = nullptr;                  // instructions: "Press PLAY ..."
    QLabel* Label6 = nullptr;                  // instructions: "I can play ..."
    QLabel* Label7 = nullptr;                  // instructions: "Windows Media Audio ..."
    QPushButton* BitBtn5 = nullptr;            // ADD: shows the chooser
    QLabel* Label3 = nullptr;                  // the song count
    vcl::TMediaPlayer* Mediaplayer1 = nullptr;  // the player and its strip of buttons; gone once Quit released it
    QPushButton* BitBtn4 = nullptr;            // PLAY AUDIO CD
    QSlider* tbGVolume = nullptr;              // the volume slider, loudest at the top
    QLabel* Label1 = nullptr;                  // "MAX" above the slider
    QLabel* Label2 = nullptr;                  // "MIN" below it
    QPushButton* Button1 = nullptr;            // hidden; its click plays the selected entry
    QMenuBar* MainMenu1 = nullptr;             // File and About
    QMenu* PopupMenu1 = nullptr;               // Show Player, Pause, Next, Quit: the window's and the icon's menu
    vcl::TTimer* Timer1 = nullptr;             // the two-second end-of-song watch
    TTrayIcon* TrayIcon1 = nullptr;            // the notification-area icon
    TMidiMixer* MidiMixer1 = nullptr;          // the mixer the slider sets

    vcl::OpenDialog* OpenDialog1;
    shell::NotifyIconShell& trayShell_;
    std::string executablePath_;
    std::string FAppFolder;
    bool FQuitting = false;
    // A run of entries that cannot be played: how many failed one after another, and whether the PLAY
    // now starting goes on from such a failure.
    int failedInRow_ = 0;
    bool retryingAfterFailure_ = false;
};

// The application-wide reference to the main window.
extern TForm1* Form1;
