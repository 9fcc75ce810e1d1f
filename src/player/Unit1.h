// The main window: its layout and menus, playback of the playlist and of audio CDs, the playlist
// and its file.
#pragma once

#include "platform/media/MediaDevice.h"
#include "platform/shell/NotifyIcon.h"

#include <QWidget>

#include <functional>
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
class TMediaPlayer;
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
    // Runs once the layout has been read, before the creation event asks anything: the start may end
    // there by throwing, as a failing mixer ends it.
    std::function<void()> beforeCreate = {};
};

// The index of the playlist entry that PLAY plays; reset when the main window is created and
// afterwards changed only by NEXT.
extern int CurrentSong;

class TForm1 : public QWidget {
public:
    // Opening the mixer while the layout is read may fail: the error then leaves the constructor,
    // the half-made window is gone again, and FormCreate has not run.
    explicit TForm1(MainWindowServices services);
    ~TForm1() override;

    // Controls, by their layout names.
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    vcl::TListBox* ListBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QLabel* Label3 = nullptr;
    vcl::TMediaPlayer* Mediaplayer1 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QSlider* tbGVolume = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    TTrayIcon* TrayIcon1 = nullptr;
    TMidiMixer* MidiMixer1 = nullptr;

    const std::string& AppFolder() const { return FAppFolder; }
    bool Quitting() const { return FQuitting; }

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
    // outside the window writes the list's items or CurrentSong.
    void ShowSongCount();
    void ApplyPanelRule();
    void LoadPlaylistFrom(const std::string& path);
    // Appends the songs at the end of the list as the chooser's ADD appends one: the media player control
    // takes input, and the count shows the new number. A name that cannot be an entry refuses them all
    // (vcl::Exception, saying why). Returns the index of the first one appended, -1 for none.
    int AppendSongs(std::vector<std::string> songs);
    // Empties the list as the chooser's CLEAR does: the instructions panel covers it and the count says 0.
    void ClearPlaylist();
    // PLAY from the entry given, which becomes the current song.
    void PlayEntry(int index);
    // NEXT's mirror image: the entry above the selected one (the last above the first), on a CD the
    // track before.
    void PreviousSong();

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
    void TrayHostChanged(bool present);
    void FormMouseDown(QMouseEvent* event);
    // Releases the chooser and the media player control and ends the program.
    void FinishQuit();
    void LoadRememberedPlaylist();
    void SaveRememberedPlaylist();
    std::string RememberedPlaylistPath() const;
    // Runs NEXT once the current handling has returned, so a run of failures never deepens the stack.
    void QueueNext();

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
