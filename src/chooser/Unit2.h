// The song chooser: walks drives and folders and appends chosen files to the main window's playlist.
#pragma once

#include "platform/vcl/Forms.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TForm1;

namespace vcl {
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;
}  // namespace vcl

// The chooser keeps no data of its own: the playlist, the count label, the instructions panel and the
// media player control it changes all belong to the main window. It is hidden, never destroyed, when
// it closes, so its folder, filter, selection, focus and count text are there at the next showing.
class TForm2 : public QDialog {
public:
    // Becomes the application-wide Form2 until it is released.
    explicit TForm2(TForm1& form1, QWidget* parent = nullptr);
    ~TForm2() override;

    // Controls, by their layout names.
    QFrame* Panel2 = nullptr;
    vcl::TDriveComboBox* DriveComboBox1 = nullptr;
    vcl::TFilterComboBox* FilterComboBox1 = nullptr;
    vcl::TDirectoryListBox* DirectoryListBox1 = nullptr;
    vcl::TFileListBox* FileListBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* ClearButton1 = nullptr;
    QPushButton* AddButton1 = nullptr;
    QPushButton* DONE = nullptr;

    // Handlers.
    void AddButton1Click();
    void ClearButton1Click();
    void DONEClick();
    void FormClose(vcl::TCloseAction& Action);

    // Shows the chooser modally and returns when it closes, with Accepted for DONE.
    int ShowModal() { return exec(); }
    // Closes a showing chooser as its close button does, so that a running ShowModal() returns once
    // control is back in its loop. Quit calls this before it ends the run that owns the chooser.
    void endModalShowing();

    void setVisible(bool visible) override;
    // Every close but DONE's: the caption bar's close button, the system menu, the close key.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // The chooser's own count label, set only by ADD and CLEAR.
    void showSongCount();
    // Raises the close event with the action that hides the window, then hides it.
    void closeWith(int result);

    TForm1& form1_;
    bool placed_ = false;
    bool closing_ = false;
};

// The application-wide reference to the chooser.
extern TForm2* Form2;
