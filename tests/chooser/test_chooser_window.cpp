// The song chooser window against a main window on scripted services and a temporary folder tree.
#include "chooser/FolderTree.h"
#include "chooser/Unit2.h"
#include "platform/vcl/FileControls.h"
#include "player/MainWindowFixture.h"

#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

// Fixture that puts a real chooser on top of the base fixture's main window and points both at a
// temporary tree. Tests act on the chooser through mouse and key events or its controls' setters,
// then read the effect in three places: the playlist through entries(), the two count labels, and
// the main window's player and panel.
class ChooserWindow : public MainWindowTest {
protected:
    // The order matters: the files exist and Music is the current folder before the chooser is
    // built, since the chooser starts in the process's current folder. Checks here are EXPECT
    // because a gtest ASSERT returns from the function, which a constructor does not allow.
    ChooserWindow()
    {
        tree.folder("Music");
        tree.folder("Music/Rock");
        // notes.txt is a name the music filter leaves out, the byte E9 alone is not valid UTF-8,
        // and a line break is legal in a file name on Unix though not in a playlist entry.
        for (const char* name : {"b.mp3", "a.wav", "notes.txt", "caf\xe9.mp3", "two\nlines.mp3"})
            tree.file(std::string("Music/") + name);
        tree.file("Music/Rock/loud.wma");
        EXPECT_EQ(::chdir(tree.path("Music").c_str()), 0);
        form1 = &create();
        chooser = std::make_unique<TForm2>(*form1);
    }
    // The chooser was built on a reference to the main window, so it goes first, while the main
    // window and the tree still exist.
    ~ChooserWindow() override { chooser.reset(); }

    // Modeless showing. It waits for activation, not just exposure, because
    // QApplication::focusWidget() is null while no window of the application is active. A failed
    // ASSERT leaves this helper only; the test itself goes on.
    void show()
    {
        chooser->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser.get()));
    }
    // Shows the chooser modally, acts while it is shown, and returns the modal result.
    int showModalWhile(const std::function<void()>& action)
    {
        bool acted = false;
        // ShowModal() does not return until the chooser has closed, so the action is queued
        // beforehand and runs from the event loop of the modal showing.
        QTimer::singleShot(0, chooser.get(), [&] {
            action();
            acted = true;
            // Whatever the action left open ends here, so a failing test cannot hang.
            if (chooser->isVisible())
                chooser->done(-1);
        });
        const int result = chooser->ShowModal();
        // Without this check, a showing that ended before the timer fired would skip the action,
        // and every expectation inside it, unnoticed.
        EXPECT_TRUE(acted);
        return result;
    }
    // Compares raw bytes, so names that are not UTF-8 can be found too. It sets the index directly
    // and sends no mouse event. An unlisted name fails the test without stopping it, and the
    // previous selection stays.
    void select(const std::string& name)
    {
        auto* files = chooser->FileListBox1;
        for (int i = 0; i < files->Count(); ++i) {
            if (files->Item(i) == name) {
                files->SetItemIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "not listed: " << name;
    }
    void clickAdd() { QTest::mouseClick(chooser->AddButton1, Qt::LeftButton); }
    // The two windows each have a Label3 of their own. This one is still empty before the first
    // successful ADD or CLEAR, whatever the playlist already holds.
    std::string chooserCount() const { return chooser->Label3->text().toStdString(); }
    std::string mainCount() const { return ui(*form1).Label3->text().toStdString(); }

    // Declared before the chooser, so it is destroyed after it: members go in reverse order.
    FolderTree tree;
    TForm1* form1 = nullptr;
    std::unique_ptr<TForm2> chooser;
};

TEST_F(ChooserWindow, AddAppendsTheSelectedFilesFullPathAndSetsBothCounts)
{
    show();
    select("b.mp3");
    // Guards the last part of the test: the player must start disabled, or finding it enabled
    // later would not show that ADD did it.
    ASSERT_FALSE(ui(*form1).Mediaplayer1->Enabled());

    clickAdd();

    EXPECT_EQ(entries(), (std::vector<std::string>{tree.path("Music/b.mp3")}));
    EXPECT_EQ(chooserCount(), "1");
    EXPECT_EQ(mainCount(), "1");
    EXPECT_TRUE(ui(*form1).Mediaplayer1->Enabled());
    // The instructions panel waits for the chooser to close.
    EXPECT_TRUE(ui(*form1).Panel1->isVisibleTo(form1));
    EXPECT_TRUE(dialogs.shown().empty());
}

// There is no check for duplicates. The second click also relies on the selection surviving the
// first.
TEST_F(ChooserWindow, AddInASubfolderAndTheSameFileTwiceAppendsEveryTime)
{
    show();
    // Moving the folder list moves the file list with it, which is why loud.wma can be selected on
    // the next line.
    chooser->DirectoryListBox1->SetDirectory(tree.path("Music/Rock"));
    select("loud.wma");

    clickAdd();
    clickAdd();

    EXPECT_EQ(entries(), (std::vector<std::string>{tree.path("Music/Rock/loud.wma"), tree.path("Music/Rock/loud.wma")}));
    EXPECT_EQ(chooserCount(), "2");
    EXPECT_EQ(mainCount(), "2");
}

// With no row selected the file list's FileName() is empty, and ADD takes that as it is: two
// clicks give two empty entries, both counted, and the player is enabled just as for a real file.
TEST_F(ChooserWindow, AddWithNothingSelectedAppendsAnEmptyEntryAndCountsIt)
{
    show();
    clickAdd();
    clickAdd();

    EXPECT_EQ(entries(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(chooserCount(), "2");
    EXPECT_EQ(mainCount(), "2");
    EXPECT_TRUE(ui(*form1).Mediaplayer1->Enabled());
}

TEST_F(ChooserWindow, ADoubleClickOnAFileAddsItAsAddDoes)
{
    show();
    auto* files = chooser->FileListBox1;
    select("a.wav");
    // visualRect() is in viewport coordinates, so the click below has to go to the viewport and
    // not to the list widget itself.
    const QPoint row = files->visualRect(files->currentIndex()).center();

    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, row);

    // Exactly one entry: the presses that make up a double click must not add the file more than
    // once.
    EXPECT_EQ(entries(), (std::vector<std::string>{tree.path("Music/a.wav")}));
    EXPECT_EQ(chooserCount(), "1");
    EXPECT_EQ(mainCount(), "1");
    EXPECT_TRUE(ui(*form1).Mediaplayer1->Enabled());
}

// Guards against a trip through QString on the way to the playlist, where decoding the lone byte
// E9 as UTF-8 would replace it and leave a path that names no file.
TEST_F(ChooserWindow, ANameThatIsNotUtf8IsAppendedWithItsExactBytes)
{
    show();
    select("caf\xe9.mp3");
    clickAdd();

    // Fatal, because the next line indexes the vector and an empty one would be read out of range.
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0], tree.path("Music/caf\xe9.mp3"));
}

TEST_F(ChooserWindow, ANameWithALineBreakIsRefusedWithAReportAndNothingChanges)
{
    // Put straight into the list, past the chooser, so neither the count labels nor the player's
    // enabled state change. That lets the checks below tell a refusal that touches nothing from
    // one that does part of the work.
    ui(*form1).ListBox1->Items().Add("/earlier.mp3");
    show();
    select("two\nlines.mp3");
    auto* files = chooser->FileListBox1;

    clickAdd();
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(files->currentIndex()).center());

    // The button and the double click are each refused with their own report, hence the same box
    // twice below.
    const ShownBox refusal{ShownBox::ErrorReport, "vivarido",
                           "A file name with a line break cannot be added to the playlist."};
    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{refusal, refusal}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"/earlier.mp3"}));
    EXPECT_EQ(chooserCount(), "");
    EXPECT_FALSE(ui(*form1).Mediaplayer1->Enabled());
    EXPECT_TRUE(chooser->isVisible());
}

TEST_F(ChooserWindow, ClearEmptiesThePlaylistShowsThePanelAndPlaybackGoesOn)
{
    const std::string song1 = song("one.mp3");
    ui(*form1).ListBox1->Items().Add(song1);
    ui(*form1).ListBox1->Items().Add(song("two.mp3"));
    // With songs in the list the rule uncovers it, so a visible panel at the end can be put down
    // to CLEAR.
    form1->applyPanelRule();
    form1->BitBtn1Click();
    ASSERT_EQ(ui(*form1).Mediaplayer1->Mode(), vcl::mpPlaying);
    // A value other than 0, so that a CLEAR that reset the position would be caught by the last
    // check.
    CurrentSong = 1;
    show();

    QTest::mouseClick(chooser->ClearButton1, Qt::LeftButton);

    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(chooserCount(), "0");
    EXPECT_EQ(mainCount(), "0");
    EXPECT_TRUE(ui(*form1).Panel1->isVisibleTo(form1));
    EXPECT_EQ(ui(*form1).Mediaplayer1->Mode(), vcl::mpPlaying);
    // The player keeps the file it has open even though the playlist no longer names it.
    EXPECT_EQ(ui(*form1).Mediaplayer1->FileName(), song1);
    EXPECT_TRUE(ui(*form1).Mediaplayer1->Enabled());
    EXPECT_EQ(CurrentSong, 1);
}

// One way of closing the chooser: its label, which also becomes part of the test's name, the act
// itself, and the modal result it must give.
struct CloseCase {
    const char* how;
    std::function<void(TForm2&)> close;
    int result;
};

class ClosingTheChooser : public ChooserWindow, public ::testing::WithParamInterface<CloseCase> {};

// Shows the same chooser twice, first leaving one song in the playlist and then none, so both
// outcomes of the panel rule are seen for each way of closing. If closing failed, the helper's
// fallback would end the showing with -1, which matches neither Accepted nor Rejected.
TEST_P(ClosingTheChooser, AppliesThePanelRuleAndEndsTheModalShowing)
{
    const auto& closeCase = GetParam();
    // An ADD on an empty playlist uncovers the list when the chooser closes.
    int result = showModalWhile([&] {
        // Proves that the showing really is modal, which the result alone would not.
        EXPECT_EQ(QApplication::activeModalWidget(), chooser.get());
        select("b.mp3");
        clickAdd();
        // ADD itself must leave the panel alone; uncovering the list is left to the closing.
        EXPECT_TRUE(ui(*form1).Panel1->isVisibleTo(form1));
        closeCase.close(*chooser);
    });
    EXPECT_EQ(result, closeCase.result);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_FALSE(ui(*form1).Panel1->isVisibleTo(form1));

    // A CLEAR leaves it covered.
    result = showModalWhile([&] {
        QTest::mouseClick(chooser->ClearButton1, Qt::LeftButton);
        // CLEAR has already shown the panel. Hiding it by hand means the last check can pass only
        // if closing applies the rule again.
        ui(*form1).Panel1->setVisible(false);
        closeCase.close(*chooser);
    });
    EXPECT_EQ(result, closeCase.result);
    EXPECT_TRUE(ui(*form1).Panel1->isVisibleTo(form1));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingTheChooser,
    ::testing::Values(
        CloseCase{"DONE", [](TForm2& form) { QTest::mouseClick(form.DONE, Qt::LeftButton); }, QDialog::Accepted},
        CloseCase{"close button", [](TForm2& form) { form.close(); }, QDialog::Rejected},
        CloseCase{"end of the modal showing", [](TForm2& form) { form.endModalShowing(); }, QDialog::Rejected}),
    [](const auto& testInfo) {
        // gtest accepts only letters, digits and underscores in a parameter name, so "close
        // button" becomes "close_button".
        std::string name = testInfo.param.how;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// One control to press Enter on and what must follow.
struct EnterCase {
    const char* where;
    // A function and not a pointer, because the cases are built before any chooser exists.
    std::function<QWidget*(TForm2&)> control;
    bool closes;
    // "b.mp3" stands for the selected file's full path.
    std::vector<std::string> entries;
};

class EnterKey : public ChooserWindow, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKey, ClicksTheFocusedButtonOrElseDone)
{
    // One earlier entry keeps the outcomes apart: DONE leaves it alone, CLEAR removes it, and ADD
    // puts a second one after it.
    ui(*form1).ListBox1->Items().Add("/earlier.mp3");
    show();
    select("b.mp3");
    QWidget* control = GetParam().control(*chooser);
    control->setFocus();
    // Fatal, since with the focus elsewhere the case would not be testing the control it names.
    ASSERT_EQ(QApplication::focusWidget(), control);

    QTest::keyClick(control, Qt::Key_Return);

    std::vector<std::string> expected = GetParam().entries;
    std::replace(expected.begin(), expected.end(), std::string("b.mp3"), tree.path("Music/b.mp3"));
    EXPECT_EQ(chooser->isVisible(), !GetParam().closes);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(chooser->DirectoryListBox1->Directory(), tree.path("Music"));
}

// CLEAR and ADD take the key themselves and leave the window open; from DONE, the lists and the
// selectors it ends in DONE, which closes the window and adds nothing, although b.mp3 is selected.
INSTANTIATE_TEST_SUITE_P(
    Focus, EnterKey,
    ::testing::Values(EnterCase{"DONE", [](TForm2& f) -> QWidget* { return f.DONE; }, true, {"/earlier.mp3"}},
                      EnterCase{"CLEAR", [](TForm2& f) -> QWidget* { return f.ClearButton1; }, false, {}},
                      EnterCase{"ADD", [](TForm2& f) -> QWidget* { return f.AddButton1; }, false,
                                {"/earlier.mp3", "b.mp3"}},
                      EnterCase{"folders", [](TForm2& f) -> QWidget* { return f.DirectoryListBox1; }, true,
                                {"/earlier.mp3"}},
                      EnterCase{"files", [](TForm2& f) -> QWidget* { return f.FileListBox1; }, true,
                                {"/earlier.mp3"}},
                      EnterCase{"filter", [](TForm2& f) -> QWidget* { return f.FilterComboBox1; }, true,
                                {"/earlier.mp3"}},
                      EnterCase{"drives", [](TForm2& f) -> QWidget* { return f.DriveComboBox1; }, true,
                                {"/earlier.mp3"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.where); });

// Unlike the cases above, nothing sets the focus here: the window itself must give it to DONE when
// first shown.
TEST_F(ChooserWindow, EnterRightAfterTheFirstShowingClosesThroughDone)
{
    show();
    EXPECT_EQ(QApplication::focusWidget(), chooser->DONE);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
}

// A plain QDialog rejects itself on Esc, so the chooser has to stop that in each of these
// controls.
TEST_F(ChooserWindow, EscDoesNothingWhereverTheFocusIs)
{
    show();
    // The playlist is empty, so the panel rule would show the panel again. Hiding it first makes a
    // run of the closing code visible in the last check.
    ui(*form1).Panel1->setVisible(false);
    for (QWidget* control : std::initializer_list<QWidget*>{chooser->DONE, chooser->FileListBox1,
                                                           chooser->DirectoryListBox1, chooser->FilterComboBox1}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_TRUE(chooser->isVisible());
    }
    // FormClose did not run: the panel rule was not applied.
    EXPECT_FALSE(ui(*form1).Panel1->isVisibleTo(form1));
}

TEST_F(ChooserWindow, ReopeningShowsEverythingAsItWasLeft)
{
    show();
    chooser->DirectoryListBox1->SetDirectory(tree.path("Music/Rock"));
    chooser->FilterComboBox1->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is raised by hand to make the filter take effect.
    Q_EMIT chooser->FilterComboBox1->activated(1);
    select("loud.wma");
    clickAdd();
    chooser->FileListBox1->setFocus();
    chooser->move(chooser->pos() + QPoint(37, 23));
    // Read back and not computed, because the window system may place the window somewhere other
    // than asked.
    const QPoint leftAt = chooser->pos();
    // Enter in the file list closes through DONE while the focus stays in the list, which the
    // reopened window must show again.
    QTest::keyClick(chooser->FileListBox1, Qt::Key_Return);
    ASSERT_FALSE(chooser->isVisible());

    // Meanwhile the playlist changes and a file appears.
    ui(*form1).ListBox1->Items().Clear();
    tree.file("Music/Rock/new.mp3");
    show();

    EXPECT_EQ(chooser->pos(), leftAt);
    EXPECT_EQ(chooser->DirectoryListBox1->Directory(), tree.path("Music/Rock"));
    EXPECT_EQ(chooser->FilterComboBox1->currentIndex(), 1);
    EXPECT_EQ(chooser->FileListBox1->Mask(), "*.*");
    EXPECT_EQ(chooser->FileListBox1->FileName(), tree.path("Music/Rock/loud.wma"));
    // new.mp3 would match this mask and make the count 2; one row shows that reopening does not
    // read the folder again.
    EXPECT_EQ(chooser->FileListBox1->Count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), chooser->FileListBox1);
    // The label still tells the count of the last ADD although the playlist has been emptied
    // since: showing the window does not refresh it.
    EXPECT_EQ(chooserCount(), "1");
}

TEST_F(ChooserWindow, TheFirstShowingIsCentredOnTheScreen)
{
    show();
    const QPoint centre = form1->screen()->availableGeometry().center();
    // Measures the frame, title bar included, because that is what gets centred.
    const QPoint shown = chooser->frameGeometry().center();
    // Odd sizes round the centre by a pixel or two either way.
    EXPECT_LE((shown - centre).manhattanLength(), 4) << shown.x() << "," << shown.y();
}

// A window size and the geometry each part must have at that size, in its parent's coordinates.
struct Place {
    QSize window;
    QRect panel2, folders, files, panel1;
};

TEST_F(ChooserWindow, PanelsFillTheirEdgesAndFollowResizing)
{
    show();
    // Both bars and the 240-pixel folder column keep their size and the file list takes the rest.
    // At 800 by 500 its width is 800 - 240 = 560 and its height 500 - 35 - 43 = 422.
    for (const Place& place : {Place{{623, 405}, {0, 0, 623, 35}, {0, 35, 240, 327}, {240, 35, 383, 327},
                                     {0, 362, 623, 43}},
                               Place{{800, 500}, {0, 0, 800, 35}, {0, 35, 240, 422}, {240, 35, 560, 422},
                                     {0, 457, 800, 43}}}) {
        chooser->resize(place.window);
        // Lets the resize and the layout it causes take effect before anything is measured.
        QApplication::processEvents();
        EXPECT_EQ(chooser->Panel2->geometry(), place.panel2);
        EXPECT_EQ(chooser->DirectoryListBox1->geometry(), place.folders);
        EXPECT_EQ(chooser->FileListBox1->geometry(), place.files);
        EXPECT_EQ(chooser->Panel1->geometry(), place.panel1);
    }
    // Checked at the larger size, so it also shows that the button does not move or stretch with
    // the window.
    EXPECT_EQ(chooser->DONE->geometry(), QRect(390, 5, 90, 30));
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("CHOOSE SONGS TO PLAY"));
    EXPECT_EQ(chooser->FilterComboBox1->currentText(),
              QStringLiteral("Digital Music (*.mp3, *.wav, *.wma, *.asf, *.mid, *.kar)"));
    // QFontInfo tells the font actually in use, where QFont would only repeat the request, so a
    // font that failed to load is noticed.
    EXPECT_EQ(QFontInfo(chooser->DONE->font()).pixelSize(), 21);
    EXPECT_TRUE(QFontInfo(chooser->DONE->font()).bold());
    EXPECT_EQ(QFontInfo(chooser->FileListBox1->font()).family(), QStringLiteral("Comic Neue"));
    for (const QComboBox* combo : {static_cast<const QComboBox*>(chooser->DriveComboBox1),
                                   static_cast<const QComboBox*>(chooser->FilterComboBox1)}) {
        EXPECT_EQ(QFontInfo(combo->font()).family(), QStringLiteral("Comic Neue"));
        EXPECT_EQ(QFontInfo(combo->font()).pixelSize(), 13);
    }
    EXPECT_FALSE(chooser->DONE->icon().isNull());
    EXPECT_TRUE(chooser->DONE->isDefault());
    // The global must point at the chooser just built.
    EXPECT_EQ(Form2, chooser.get());
}

TEST_F(ChooserWindow, TabOrderRunsThroughTheButtonsTheListsAndThenTheSelectors)
{
    show();
    std::vector<QWidget*> order{QApplication::focusWidget()};
    // Seven Tabs over seven controls come back to the start, so the list holds eight widgets and
    // ends with DONE as it began.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{chooser->DONE, chooser->ClearButton1, chooser->AddButton1,
                                            chooser->DirectoryListBox1, chooser->FileListBox1,
                                            chooser->FilterComboBox1, chooser->DriveComboBox1, chooser->DONE}));
}

TEST_F(ChooserWindow, OnlyDoneShowsItsHint)
{
    show();
    // DONE comes last on purpose: the text checked after the loop is that of the tip left showing.
    for (QWidget* control : {static_cast<QWidget*>(chooser->Label3), static_cast<QWidget*>(chooser->DONE)}) {
        QToolTip::hideText();
        const QPoint inside = control->rect().center();
        // Sent directly, because a real tip needs the pointer to rest on the control for a while.
        QHelpEvent help(QEvent::ToolTip, inside, control->mapToGlobal(inside));
        QApplication::sendEvent(control, &help);
        EXPECT_EQ(QToolTip::isVisible(), control == chooser->DONE) << control->objectName().toStdString();
    }
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Press OK to return to player."));
    // The label does have a hint text; it is just never brought up.
    EXPECT_EQ(chooser->Label3->toolTip(), QStringLiteral("How Many Songs in the Playlist"));
    QToolTip::hideText();
}

}  // namespace
