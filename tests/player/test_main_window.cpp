// The main window: layout, window behaviour, shortcuts, the remembered playlist and the Open command.
#include "about/About.h"
#include "chooser/Unit2.h"
#include "desktop/DesktopSession.h"
#include "desktop/PlaylistIntake.h"
#include "player/FileBytes.h"
#include "player/MainWindowFixture.h"
#include "player/PlayerRun.h"
#include "support/FuseMounts.h"
#include "support/Isolated.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

using Texts = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Tests compare the full list of shown texts with these strings, so a changed word in either
// question fails them, and so does an extra or missing box.
const std::string kLoadQuestion = "Vivarido has located your last playlist. Load this playlist?";
const std::string kSaveQuestion = "Save the current Tunzellist?";

TEST_F(MainWindowTest, LayoutHasItsStatedCaptionSizesAndPlaces)
{
    // create() adds the default sound card, so the volume slider has something to work on, and it
    // builds the window without showing it. That is why visibility is asked with
    // isVisibleTo(&form) here: isVisible() would be false for each control of a hidden window.
    TForm1& form = create();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("V I V A R I D O   - EASY  LITTLE  MEDIAPLAYER"));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.width(), 422);
    EXPECT_LE(form.height(), 385) << "the menu bar takes more than the largest outer size leaves it";
    // The part below the menu bar is fixed at 339, while the bar's own height depends on style and
    // font. With the limit of 385 above, the bar may be at most 46 pixels high: 385 - 339 = 46.
    EXPECT_EQ(form.height() - ui(form).MainMenu1->height(), 339);

    const struct {
        QWidget* control;
        QRect place;
        const char* text;
    } controls[] = {
        {ui(form).Panel2, {8, 2, 403, 327}, nullptr},
        {ui(form).BitBtn1, {20, 16, 110, 110}, "PLAY"},
        {ui(form).BitBtn2, {146, 16, 110, 110}, "STOP"},
        {ui(form).BitBtn3, {274, 16, 110, 110}, "NEXT"},
        {ui(form).ListBox1, {18, 136, 319, 125}, nullptr},
        {ui(form).Panel1, {18, 136, 319, 123}, nullptr},
        {ui(form).BitBtn5, {16, 276, 43, 33}, "ADD"},
        {ui(form).Mediaplayer1, {90, 276, 169, 33}, nullptr},
        {ui(form).BitBtn4, {268, 276, 115, 33}, "PLAY AUDIO CD"},
        {ui(form).tbGVolume, {356, 162, 25, 77}, nullptr},
    };
    for (const auto& c : controls) {
        QRect place = c.control->geometry();
        // Panel2 is placed below the menu bar, so its y includes the bar's height. Taking that off
        // gives the stated 2 whatever the bar measures. The other places are compared as they are.
        if (c.control == ui(form).Panel2)
            place.translate(0, -ui(form).MainMenu1->height());
        EXPECT_EQ(place, c.place) << c.control->metaObject()->className() << " " << (c.text ? c.text : "");
        // The cast gives null for controls that are not push buttons, so the rows whose text is
        // nullptr are checked for their place alone.
        if (auto* button = qobject_cast<QPushButton*>(c.control)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(c.text));
        }
    }
    EXPECT_TRUE(ui(form).Panel1->isVisibleTo(&form));
    EXPECT_TRUE(ui(form).Label3->text().isEmpty());
    EXPECT_FALSE(ui(form).Mediaplayer1->Enabled());
    EXPECT_FALSE(timerOn());
    EXPECT_EQ(ui(form).Timer1->Interval(), 2000);
    // The slider runs from loud at 0 to silent at 65535, so 6400 is close to the loud end: 1 -
    // 6400 / 65535 is about 0.90 as a volume level.
    EXPECT_EQ(ui(form).tbGVolume->value(), 6400);
    EXPECT_EQ(ui(form).tbGVolume->maximum(), 65535);
    EXPECT_EQ(ui(form).Label1->text(), QStringLiteral("MAX"));
    EXPECT_EQ(ui(form).Label2->text(), QStringLiteral("MIN"));
}

TEST_F(MainWindowTest, MenusHoldTheirItemsShortcutsAndDefault)
{
    TForm1& form = create();
    QStringList popup;
    for (QAction* action : ui(form).PopupMenu1->actions())
        popup << action->text();
    // The order matters beyond this test: others trigger entry 0 to show the player and entry 3 to
    // quit, so an item put in between would make them run the wrong command.
    EXPECT_EQ(popup, (QStringList{QStringLiteral("Show Player"), QStringLiteral("Pause"), QStringLiteral("Next"),
                                  QStringLiteral("Quit")}));
    EXPECT_EQ(ui(form).PopupMenu1->defaultAction(), ui(form).PopupMenu1->actions()[0]);

    const QList<QAction*> bar = ui(form).MainMenu1->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("About"));
    QStringList file;
    for (QAction* action : bar[0]->menu()->actions())
        file << action->text() + QLatin1Char('=') + action->shortcut().toString();
    // Each entry is the item's text and its key joined by "=", so a shortcut that moves to another
    // item fails just like one that is lost.
    EXPECT_EQ(file, (QStringList{QStringLiteral("Open=Del"), QStringLiteral("Play Audio CD=F1"),
                                 QStringLiteral("Play/Pause=Ins"), QStringLiteral("Quit=F4")}));
}

TEST_F(MainWindowTest, ShortcutKeysRunTheirCommands)
{
    // The disc has to be in before F1 is pressed. It holds one track of 60 seconds, which is still
    // playing when Insert comes, so that key has something to pause.
    device->insertCD({60000});
    TForm1& form = create();
    form.show();
    form.activateWindow();
    // Qt matches shortcuts against the active window, so keys sent before the window is active
    // could run nothing at all.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    openDialog.cancel();
    QTest::keyClick(&form, Qt::Key_Delete);
    EXPECT_EQ(openDialog.filters().size(), 1u);

    QTest::keyClick(&form, Qt::Key_F1);
    // The log must hold these two calls and no others, which also shows that the cancelled Open
    // before it left the device alone.
    EXPECT_EQ(device->log(), (std::vector<std::string>{"openCD", "play"}));

    QTest::keyClick(&form, Qt::Key_Insert);
    EXPECT_EQ(device->mode(), media::Mode::Paused);

    // No song was ever added, so Quit asks no save question and ends at once; with entries in the
    // list an answer would have to be scripted first.
    QTest::keyClick(&form, Qt::Key_F4);
    EXPECT_TRUE(application.terminated());
}

TEST_F(MainWindowTest, TheRightButtonOnTheFaceOpensTheIconsMenu)
{
    TForm1& form = create();
    form.show();
    // The same press goes to the window itself and to the panel that covers most of it, since
    // either may be what lies under the mouse. Hiding the menu after each round keeps the second
    // check from passing on the first round's menu.
    for (QWidget* face : {static_cast<QWidget*>(&form), static_cast<QWidget*>(ui(form).Panel2)}) {
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(5, 5), face->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(face, &press);
        EXPECT_TRUE(ui(form).PopupMenu1->isVisible());
        ui(form).PopupMenu1->hide();
    }
}

TEST_F(MainWindowTest, ClosingHidesAndShowPlayerBringsItBack)
{
    TForm1& form = create();
    form.show();
    // close() returns false because the window refuses the close event and hides instead. After
    // Quit the same call returns true, as the next test checks at its end.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(application.terminated());

    ui(form).PopupMenu1->actions()[0]->trigger();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainWindowTest, QuitClosesTheDeviceAndEndsTheLoop)
{
    const std::string a = song("a.mp3");
    TForm1& form = createWith({a});
    ui(form).BitBtn1->click();
    // Taken before Quit, because the window owns the device and Quit releases the media player
    // control. Afterwards the log is read through this handle and not through the device pointer.
    const auto log = device->sharedLog();
    // The list has one entry, so Quit asks whether to save it. No lets it go on without writing a
    // file.
    dialogs.answer(false);

    form.Quit1Click();

    EXPECT_TRUE(form.quitting());
    EXPECT_TRUE(application.terminated());
    EXPECT_EQ(log->back(), "close");
    EXPECT_FALSE(timerOn());
    EXPECT_TRUE(form.close());
}

TEST_F(MainWindowTest, QuitWhileTheChooserIsShownEndsItsShowingBeforeTheRunReleasesIt)
{
    TForm1& form = create();
    RecordingOpener opener;
    // A QPointer turns null by itself when its object is destroyed, so the checks below can tell a
    // chooser that is merely hidden from one that has been deleted.
    QPointer<TForm2> chooser;
    bool shownAtQuit = false;
    bool keptUntilItsShowingEnded = false;
    bool playerReleasedAfterTheShowing = false;
    const int exitCode = runPlayer(form, opener, [&] {
        chooser = Form2;
        // Two nested timers give the order needed. The outer one fires once the run's loop is
        // going. It queues the inner one before it clicks ADD, because that click does not return
        // until the modal showing ends; the inner one therefore fires inside the showing and
        // chooses Quit from there.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                shownAtQuit = chooser && chooser->isVisible();
                ui(form).PopupMenu1->actions()[3]->trigger();
                // Read straight after Quit returns but still inside the showing: both the chooser
                // and the media player control must exist, since code further up the call stack is
                // still using them.
                keptUntilItsShowingEnded = !chooser.isNull() && ui(form).Mediaplayer1 != nullptr;
            });
            ui(form).BitBtn5->click();  // the modal showing runs until Quit ends it
            playerReleasedAfterTheShowing = ui(form).Mediaplayer1 == nullptr && !chooser.isNull();
        });
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(shownAtQuit);
    EXPECT_TRUE(keptUntilItsShowingEnded);
    EXPECT_TRUE(playerReleasedAfterTheShowing);
    EXPECT_TRUE(chooser.isNull()) << "released with the run";
    EXPECT_EQ(Form2, nullptr);
    EXPECT_TRUE(application.terminated());
}

// Until the run has made them there is no chooser and no About window: ADD and About then show nothing.
TEST_F(MainWindowTest, AddAndAboutShowNothingBeforeTheRunHasMadeTheirWindows)
{
    TForm1& form = create();
    // These hold only if earlier tests in the same process left nothing behind: Form2 and AboutBox
    // are globals that a finished run has to set back to null.
    ASSERT_EQ(Form2, nullptr);
    ASSERT_EQ(AboutBox, nullptr);

    QAction* about = ui(form).MainMenu1->actions()[1];
    ASSERT_EQ(about->text(), QStringLiteral("About"));

    ui(form).BitBtn5->click();
    about->trigger();

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(form.quitting());
}

// The start-up question runs a loop of its own, in which the icon's menu works. Quit chosen there releases
// the media player control while the main window is still being made: the run then ends with its creation,
// and no chooser, no About window and no desktop hook-up follow.
TEST_F(MainWindowTest, QuitDuringTheStartUpQuestionEndsTheRunWithTheWindowsCreation)
{
    writePlaylist("/m/a.mp3\r\n");
    bool shownUnderTheQuestion = false;
    dialogs.whileShown([&] {
        // Form1 is used because create() has not returned yet: the question comes up while the
        // window is still being constructed, so there is no local reference to it.
        shownUnderTheQuestion = Form1->isVisible();
        ui(*Form1).PopupMenu1->actions()[3]->trigger();
    });
    // The question itself is still answered Yes after Quit was chosen under it. No save question
    // may follow, which the comparison of the shown texts at the end confirms.
    dialogs.answer(true);
    TForm1& form = create();
    // Both are assertions that stop the test: were the window not quitting, the run below would
    // enter its loop with nothing there to end it.
    ASSERT_TRUE(form.quitting());
    ASSERT_EQ(ui(form).Mediaplayer1, nullptr);

    // The desktop as the program serves it, on no bus.
    desktop::DesktopSession desktopSession([] { return QDBusConnection(QStringLiteral("no bus")); });
    desktop::PlaylistIntake intake;
    RecordingOpener opener;
    bool served = false;
    const int exitCode = runPlayer(form, opener, [&] {
        served = true;
        desktopSession.attach(form, intake);
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(served);
    EXPECT_TRUE(shownUnderTheQuestion);
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_EQ(dialogs.texts(), Texts{kLoadQuestion});
}

// Without such a Quit, the run makes the other windows, shows the main window and hooks it up before the
// loop runs until Quit.
TEST_F(MainWindowTest, TheRunShowsTheWindowAndServesTheDesktopUntilQuit)
{
    TForm1& form = create();
    RecordingOpener opener;
    bool servedShown = false;
    bool otherWindowsMade = false;
    const int exitCode = runPlayer(form, opener, [&] {
        servedShown = form.isVisible();
        otherWindowsMade = Form2 != nullptr && AboutBox != nullptr;
        // The callback runs before the loop starts, so Quit is queued to be handled inside the
        // loop and not called here. That makes the test cover a loop that really ran.
        QTimer::singleShot(0, [&] { form.Quit1Click(); });
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(servedShown);
    EXPECT_TRUE(otherWindowsMade);
    EXPECT_TRUE(form.quitting());
    EXPECT_EQ(Form2, nullptr);
}

// --- The remembered playlist ------------------------------------------------------------------

struct StartCase {
    const char* name;
    // No value and an empty string are different cases: without a file nothing is asked, whereas a
    // file of zero bytes is offered and loads as an empty list.
    std::optional<std::string> file;    // the remembered file's bytes, if there is one
    std::optional<vcl::Answer> answer;  // the answer to the load question, if one is asked
    Lines entries;
    // Stays empty when no list was loaded, but reads "0" after an empty one was.
    QString label;
    bool panelVisible;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface is added instead of TestWithParam, because MainWindowTest already derives
// from ::testing::Test and a second Test base would make the fixture ambiguous.
class StartupLoad : public MainWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartupLoad, OffersTheRememberedPlaylist)
{
    const auto& c = GetParam();
    // File and answer must both be in place before create(), because the window looks for its
    // playlist and asks while it is being constructed.
    if (c.file)
        writePlaylist(*c.file);
    if (c.answer)
        dialogs.answer(*c.answer);

    TForm1& form = create();

    EXPECT_EQ(dialogs.texts(), c.answer ? Texts{kLoadQuestion} : Texts{});
    EXPECT_EQ(entries(), c.entries);
    EXPECT_EQ(ui(form).Label3->text(), c.label);
    EXPECT_EQ(ui(form).Panel1->isVisibleTo(&form), c.panelVisible);
    // create() names the program file "vivarido" in the temporary folder, so the application
    // folder is that folder with a closing slash, and the remembered playlist is looked for there.
    EXPECT_EQ(form.appFolder(), dir.path().toStdString() + "/");
    EXPECT_EQ(CurrentSong, 0);
}

// ThreeLines has three CR LF lines, giving three entries and the label "3". NotUtf8 ends its line
// with a bare LF and keeps the byte E9 unchanged. In such strings the character after \xe9 must
// not be a hex digit, or the compiler takes it into the escape; the dot ends it here. GoogleTest
// builds test names from the first field, so these must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupLoad,
    ::testing::Values(StartCase{"NoFile", std::nullopt, std::nullopt, {}, {}, true},
                      StartCase{"AnsweredNo", "a\r\nb\r\n", vcl::Answer::No, {}, {}, true},
                      StartCase{"ThreeLines", "/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n", vcl::Answer::Yes,
                                {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}, QStringLiteral("3"), false},
                      // Only No keeps the list empty; a question closed by its window's button loads too.
                      StartCase{"QuestionClosed", "/m/a.mp3\r\n", vcl::Answer::Closed, {"/m/a.mp3"},
                                QStringLiteral("1"), false},
                      StartCase{"ZeroBytes", "", vcl::Answer::Yes, {}, QStringLiteral("0"), true},
                      StartCase{"NotUtf8", "/m/caf\xe9.mp3\n", vcl::Answer::Yes, {"/m/caf\xe9.mp3"}, QStringLiteral("1"),
                                false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A box modal to the whole program would block the notification-area icon, a window of its own. The window
// is on the screen under its question, so that the box can stand over it (on Wayland a box has a parent, and
// a place over it, only once the parent is shown).
TEST_F(MainWindowTest, TheStartupQuestionBelongsToTheMainWindowAlone)
{
    writePlaylist("/m/a.mp3\r\n");
    dialogs.answer(vcl::Answer::No);
    const QWidget* owner = nullptr;
    bool ownerShown = false;
    // The owner is read while the question is up. Neither the fixture nor this test calls show(),
    // so a visible owner means the window put itself on the screen before asking.
    dialogs.whileShown([&] {
        owner = dialogs.owner();
        ownerShown = owner && owner->isVisible();
    });

    TForm1& form = create();

    EXPECT_EQ(dialogs.texts(), Texts{kLoadQuestion});
    EXPECT_EQ(owner, &form);
    EXPECT_TRUE(ownerShown);
}

// A FIFO is offered like a file, but after Yes it cannot be read: the panel shows, nothing is reported,
// and the program does not wait for a writer that never comes.
TEST_F(MainWindowTest, ARememberedFileThatCannotBeReadAfterYesLeavesThePanel)
{
    // No process ever opens the other end. An ordinary blocking open for reading would wait for
    // one inside create(), so a regression here appears as a test that hangs rather than one that
    // fails.
    ASSERT_EQ(::mkfifo(playlistPath().c_str(), 0644), 0);
    dialogs.answer(true);

    TForm1& form = create();

    EXPECT_EQ(dialogs.texts(), Texts{kLoadQuestion});
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(ui(form).Label3->text().isEmpty());
    EXPECT_TRUE(ui(form).Panel1->isVisibleTo(&form));
}

// A remembered file on a disk that fails part way through is not loaded at all: a save at Quit would write
// the part that was read over the whole list. The system's reason is told on standard error, no box.
TEST_F(MainWindowTest, ARememberedFileThatFailsPartWayIsNotLoaded)
{
    if (isolated::rerunWithPrivateMounts())
        return;
    std::string text;
    for (int i = 0; text.size() < 200'000; ++i)
        text += "/m/song " + std::to_string(i) + ".mp3\r\n";
    // The text is over 200,000 bytes and the mount is given 100,000 as the point of failure, so
    // thousands of whole lines come before the error. An empty list afterwards thus shows that
    // what was read has been dropped, not that nothing could be read.
    const FailingMount disk(dir.path().toStdString(), "tunzel.msl", text, 100'000);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine lets no test mount a file system in user space: " << disk.failure();
    dialogs.answer(true);

    ::testing::internal::CaptureStderr();
    // The load happens during creation, so the capture needs to span just this call. The early
    // return and the skip both lie before the capture starts, and so cannot leave it running.
    TForm1& form = create();
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(dialogs.texts(), Texts{kLoadQuestion});
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(ui(form).Label3->text().isEmpty());
    EXPECT_TRUE(ui(form).Panel1->isVisibleTo(&form));
    EXPECT_THAT(errors, ::testing::HasSubstr("vivarido: " + playlistPath() + ": Input/output error\n"));
}

TEST_F(MainWindowTest, AFolderInPlaceOfTheRememberedFileIsNotOffered)
{
    // Unlike the FIFO above, a folder of that name is ruled out before any question. No answer is
    // scripted, because none should be asked for.
    QDir(dir.path()).mkdir(QStringLiteral("tunzel.msl"));
    TForm1& form = create();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(ui(form).Panel1->isVisibleTo(&form));
}

struct SaveCase {
    const char* name;
    Lines list;
    std::optional<vcl::Answer> answer;
    // The complete bytes on disk after Quit; "old\r\n" means that the earlier file was left
    // untouched.
    std::string fileAfter;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class QuitSave : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(QuitSave, AsksOnlyWithEntriesAndWritesOnlyOnYes)
{
    const auto& c = GetParam();
    createWith(c.list);
    // Written after the window exists, on purpose: a file already there at creation would bring up
    // the load question and could change the list under test.
    std::ofstream(playlistPath(), std::ios::binary) << "old\r\n";
    // Forgets whatever was shown so far, so that the comparison below sees the boxes of Quit
    // alone.
    dialogs.clear();
    if (c.answer)
        dialogs.answer(*c.answer);

    mainWindow->Quit1Click();

    EXPECT_EQ(dialogs.texts(), c.answer ? Texts{kSaveQuestion} : Texts{});
    EXPECT_EQ(readBytes(playlistPath()), c.fileAfter);
    EXPECT_TRUE(application.terminated());
}

// In the Yes case each entry is followed by CR LF, so the empty middle one becomes a bare CR LF:
// 10 + 2 + 13 = 25 bytes, with nothing left of the old content. A question closed by its window's
// button counts as No here, the opposite of the load question, so an unclear answer never
// overwrites a file.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuitSave,
    ::testing::Values(SaveCase{"EmptyListAsksNothing", {}, std::nullopt, "old\r\n"},
                      SaveCase{"No", {"a"}, vcl::Answer::No, "old\r\n"},
                      SaveCase{"QuestionClosed", {"a"}, vcl::Answer::Closed, "old\r\n"},
                      SaveCase{"Yes", {"/m/a.mp3", "", "/m/caf\xe9.wav"}, vcl::Answer::Yes,
                               "/m/a.mp3\r\n\r\n/m/caf\xe9.wav\r\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainWindowTest, AFailedSaveAtQuitIsReportedAndTheProgramStaysOpen)
{
    TForm1& form = createWith({"/m/a.mp3"});
    // A folder where the file should be cannot be replaced by a file.
    QDir(dir.path()).mkdir(QStringLiteral("tunzel.msl"));
    // With a file inside, the folder cannot be removed as an empty one either, so the save has no
    // way to put its file there.
    QFile(dir.filePath(QStringLiteral("tunzel.msl/keep"))).open(QIODevice::WriteOnly);
    dialogs.answer(true);

    ui(form).PopupMenu1->actions()[3]->trigger();

    EXPECT_EQ(dialogs.texts(), (Texts{kSaveQuestion, "Cannot create file " + playlistPath() + "."}));
    // A failed save has to call off the whole Quit. The media player control and the entries must
    // still be there, so that the user can go on playing or try again.
    EXPECT_FALSE(form.quitting());
    EXPECT_FALSE(application.terminated());
    EXPECT_NE(ui(form).Mediaplayer1, nullptr);
    EXPECT_EQ(entries(), Lines{"/m/a.mp3"});
}

// --- The Open command's playlist branch and removal -------------------------------------------

// The count follows the list; the instructions panel waits for the moments of its own rule.
TEST_F(MainWindowTest, OpenLoadsAPlaylistWhateverTheCaseOfItsExtension)
{
    // One window opens all the files in turn, and the entry counts go 2, 3, 0, 1. A load that
    // appended to the list instead of replacing it would fail at the second file.
    TForm1& form = create();
    const struct {
        const char* name;
        Lines entries;
    } files[] = {{"list.msl", {"a", "second"}},
                 {"LIST2.MSL", {"b", "c", "second"}},
                 {"empty.msl", {}},
                 {"mixed.MsL", {"d"}}};
    for (const auto& file : files) {
        std::ofstream out(path(file.name), std::ios::binary);
        for (const auto& entry : file.entries)
            out << entry << "\r\n";
        // Closed before Open reads the file; until then the lines may still sit in the stream's
        // buffer.
        out.close();
        openDialog.choose(path(file.name));
        form.Open1Click();
        EXPECT_EQ(entries(), file.entries) << file.name;
        EXPECT_EQ(ui(form).Label3->text(), QString::number(file.entries.size())) << file.name;
    }
    EXPECT_TRUE(ui(form).Panel1->isVisibleTo(&form));
    // Opening a playlist fills the list without starting anything, so the device has seen no call.
    EXPECT_TRUE(device->log().empty());
    EXPECT_EQ(openDialog.filters().front(),
              "Music and Audio Files|*.MID; *.WAV; *.MP3;*.ASF;*.WMA;*.KAR|Vivarido Playlist|*.MSL|All Files|*.*");

    openDialog.cancel();
    form.Open1Click();
    EXPECT_EQ(entries(), Lines{"d"});
}

TEST_F(MainWindowTest, APlaylistThatCannotBeOpenedIsReportedAndTheListIsKept)
{
    TForm1& form = createWith({"keep me"});
    // createWith() adds its entries straight to the list box, which leaves the count label as it
    // was. The label has to be set here for the check that it stays "1" to mean something.
    form.showSongCount();
    openDialog.choose(path("vanished.msl"));
    QAction* open = ui(form).MainMenu1->actions()[0]->menu()->actions()[0];

    open->trigger();

    EXPECT_EQ(dialogs.texts(), Texts{"Cannot open file " + path("vanished.msl") + "."});
    EXPECT_EQ(entries(), Lines{"keep me"});
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("1"));
}

// The first click of a double click selects and plays the entry; the double click then stops and removes it.
TEST_F(MainWindowTest, DoubleClickPlaysStopsAndRemovesTheEntry)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    TForm1& form = createWith({a, b});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Playing the first song beforehand makes the click on the second one close an open file,
    // which is where the leading "close" in the expected log comes from.
    ui(form).BitBtn1->click();
    device->clearLog();

    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, entryPoint(form, 1));

    EXPECT_EQ(device->log(), (std::vector<std::string>{"close", "openFile " + b, "play", "stop"}));
    EXPECT_EQ(entries(), Lines{a});
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("1"));
    // Removal leaves nothing selected; the entry that moves up or remains is not picked in its
    // place.
    EXPECT_EQ(selected(), -1);

    // The one entry left is now row 0. Its first click selects and plays it again, so the double
    // click finds an open device to stop.
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, entryPoint(form, 0));
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("0"));
    EXPECT_FALSE(ui(form).Panel1->isVisibleTo(&form));  // the panel waits for its next refresh
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainWindowTest, TheListShowsItsLinesFifteenPixelsApartAndNoSideways)
{
    // The middle name has 300 letters, far more than the list's 319 pixels can show, so a sideways
    // scroll bar would appear if the list allowed one.
    TForm1& form = createWith({"/m/a.mp3", "/m/" + std::string(300, 'x') + ".mp3", "/m/c.mp3"});
    form.show();
    const auto row = [&](int i) { return ui(form).ListBox1->visualRect(ui(form).ListBox1->model()->index(i, 0)); };
    EXPECT_EQ(row(1).top() - row(0).top(), 15);
    EXPECT_EQ(row(2).top() - row(1).top(), 15);
    EXPECT_FALSE(ui(form).ListBox1->horizontalScrollBar()->isVisible());
}

// Counts up to six digits stay readable in the room between the count's place and the media strip.
TEST_F(MainWindowTest, TheSongCountStaysClearOfTheStrip)
{
    TForm1& form = create();
    form.show();
    // The values sit on both sides of the step from five digits to six, 99999 and 100000, and end
    // with the largest six-digit count.
    for (const int count : {7, 1234, 99999, 100000, 999999}) {
        ui(form).ListBox1->Items().assign(Lines(static_cast<std::size_t>(count), "/m/a.mp3"));
        form.showSongCount();
        EXPECT_EQ(ui(form).Label3->text(), QString::number(count));
        // QRect::right() is left + width - 1. With the label at 66 and the strip at 90, the label
        // may be at most 25 pixels wide, however many digits it holds.
        EXPECT_LE(ui(form).Label3->geometry().right(), ui(form).Mediaplayer1->x()) << count;
        EXPECT_LE(ui(form).Label3->geometry().bottom(), ui(form).Panel2->contentsRect().bottom()) << count;
        EXPECT_EQ(ui(form).Label3->x(), 66);
        EXPECT_EQ(ui(form).Label3->y(), 284);
    }
}

TEST_F(MainWindowTest, DoubleClickWithNoDeviceOpenReportsItAndRemovesNothing)
{
    TForm1& form = createWith({"a", "b"});
    ui(form).ListBox1->SetItemIndex(1);
    // The handler is called directly and not through a signal, so guarded() is there to turn its
    // error into the box checked next. Stopping comes before removing, and the failed stop keeps
    // both entries in the list.
    vcl::guarded([&] { form.ListBox1DblClick(); });
    EXPECT_EQ(dialogs.texts(), Texts{"No MCI device open."});
    EXPECT_EQ(entries(), (Lines{"a", "b"}));
}

}  // namespace

// --- What other rooms read and hear -----------------------------------------------------------

TEST_F(MainWindowTest, EveryControlCarriesItsLayoutName)
{
    TForm1& form = create();
    // ui() looks each part up by name and casts it to its expected type, so a null here means
    // either a missing name or a control of the wrong kind.
    const MainWindowControls c = ui(form);
    const std::pair<const char*, QObject*> parts[] = {
        {"Panel2", c.Panel2},       {"BitBtn1", c.BitBtn1},     {"BitBtn2", c.BitBtn2},
        {"BitBtn3", c.BitBtn3},     {"ListBox1", c.ListBox1},   {"Panel1", c.Panel1},
        {"Label4", c.Label4},       {"Label5", c.Label5},       {"Label6", c.Label6},
        {"Label7", c.Label7},       {"BitBtn5", c.BitBtn5},     {"Label3", c.Label3},
        {"Mediaplayer1", c.Mediaplayer1}, {"BitBtn4", c.BitBtn4}, {"tbGVolume", c.tbGVolume},
        {"Label1", c.Label1},       {"Label2", c.Label2},       {"Button1", c.Button1},
        {"MainMenu1", c.MainMenu1}, {"PopupMenu1", c.PopupMenu1}, {"Timer1", c.Timer1},
        {"TrayIcon1", c.TrayIcon1}, {"MidiMixer1", c.MidiMixer1},
    };
    for (const auto& [name, part] : parts)
        EXPECT_NE(part, nullptr) << name;
    // Non-null parts could still have swapped names within one kind, so a few texts are compared
    // as well. The two spaces before "MP3s" belong to the text.
    EXPECT_EQ(c.BitBtn3->text(), QStringLiteral("NEXT"));
    EXPECT_EQ(c.Label1->text(), QStringLiteral("MAX"));
    EXPECT_EQ(c.Label6->text(), QStringLiteral("I can play  MP3s, MIDI, WAVE Files, CDs"));
}

TEST_F(MainWindowTest, TheFaceReadsThePlayerAsItStands)
{
    const std::string a = song("a.mp3", 5000);
    TForm1& form = createWith({a, song("b.mp3")});
    EXPECT_EQ(form.entries(), entries());
    EXPECT_EQ(form.playState(), vcl::mpNotReady);
    EXPECT_EQ(form.medium(), TForm1::Medium{});
    EXPECT_FALSE(form.canStep()) << "the media player control takes no input yet";
    EXPECT_DOUBLE_EQ(form.volumeLevel(), 1.0 - 6400.0 / 65535.0);

    ui(form).BitBtn1->click();
    // Moves the scripted device's time on by 1.2 seconds, so the position below is exact and does
    // not depend on how fast the test runs.
    device->advance(1200);
    EXPECT_EQ(form.playState(), vcl::mpPlaying);
    EXPECT_EQ(form.medium(), (TForm1::Medium{true, false, a}));
    EXPECT_EQ(form.positionMs(), 1200);
    EXPECT_EQ(form.lengthMs(), 5000);
    EXPECT_EQ(form.currentSong(), 0);
    EXPECT_TRUE(form.canStep());

    device->insertCD({60000, 60000});
    ui(form).BitBtn4->click();
    EXPECT_EQ(form.medium(), (TForm1::Medium{true, true, ""}));
    EXPECT_EQ(form.positionMs(), 0) << "a CD's place is no plain time";
    EXPECT_EQ(form.lengthMs(), 0);
    // With the list empty, the open CD is the remaining reason why a step is possible.
    form.clearPlaylist();
    EXPECT_TRUE(form.canStep()) << "NEXT steps through the CD's tracks";

    // A level turns into a slider place as (1 - level) * 65535, rounded: 0.5 gives 32767.5 and so
    // 32768. A level that is not a number ends up silent at 65535, never loud. It comes last,
    // which is why the level read after the loop is 0.0.
    for (const auto& [level, place] : {std::pair{1.0, 0}, {0.0, 65535}, {0.5, 32768}, {std::nan(""), 65535}}) {
        form.setVolumeLevel(level);
        EXPECT_EQ(ui(form).tbGVolume->value(), place) << level;
    }
    EXPECT_DOUBLE_EQ(form.volumeLevel(), 0.0);
}

// However a change comes about, the window tells it: remote controls listen here, and nobody else's slot
// is taken.
TEST_F(MainWindowTest, TheWindowTellsEveryChangeOfWhatItsFaceShows)
{
    // The cases share this window and run in order, each starting from the state the one before
    // left. PLAY starts song 0, already the current one, so no change of song is told; NEXT then
    // moves from 0 to 1 and tells one.
    TForm1& form = createWith({song("a.mp3"), song("b.mp3")});
    const struct {
        const char* name;
        std::function<void()> change;
        // For list and state, 1 means at least one signal, as a single action may pass through
        // several states. For current and volume the number is the exact count.
        int list, current, state, volume;
    } cases[] = {
        {"PLAY", [&] { ui(form).BitBtn1->click(); }, 0, 0, 1, 0},
        {"NEXT", [&] { ui(form).BitBtn3->click(); }, 0, 1, 1, 0},
        {"ADD", [&] { form.appendSongs({song("c.mp3")}); }, 1, 0, 1, 0},  // the control takes input
        {"the slider", [&] { ui(form).tbGVolume->setValue(100); }, 0, 0, 0, 1},
        {"a level", [&] { form.setVolumeLevel(0.25); }, 0, 0, 0, 1},
        {"the strip's stop", [&] { ui(form).Mediaplayer1->button(vcl::btStop)->click(); }, 0, 0, 1, 0},
        {"CLEAR", [&] { form.clearPlaylist(); }, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // New spies for each case start at zero, so signals from earlier changes are not counted
        // again.
        QSignalSpy list(&form, &TForm1::listChanged);
        QSignalSpy current(&form, &TForm1::currentSongChanged);
        QSignalSpy state(&form, &TForm1::stateChanged);
        QSignalSpy volume(&form, &TForm1::volumeChanged);
        c.change();
        EXPECT_EQ(list.count() > 0, c.list > 0) << c.name;
        EXPECT_EQ(current.count(), c.current) << c.name;
        EXPECT_EQ(state.count() > 0, c.state > 0) << c.name;
        EXPECT_EQ(volume.count(), c.volume) << c.name;
    }
}
