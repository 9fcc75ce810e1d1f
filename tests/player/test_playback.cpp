// Playback handlers of the main window against the scripted device and scripted message boxes.
#include "player/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

using Log = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The three texts tell the reporting handlers apart: a failed PLAY, a failed Open command and a
// failed audio CD. They are compared whole, so a box raised by the wrong handler fails the test.
const std::string kTroubleSong = "Having trouble playing song.";
const std::string kTroubleThis = "Having trouble playing this.";
const std::string kTroubleCD = "Having trouble playing or controlling the mediaplayer.";

// --- The four ways of starting playback, side by side ------------------------------------------

struct StartCase {
    const char* name;
    // Gets the fixture as well as the form, so that a case can script the file dialog or take the
    // disc out before it acts.
    std::function<void(MainWindowTest&, TForm1&)> start;
    Log commands;             // from a playing playlist song, what reaches the device
    bool timerAfter;
    Texts messages;
    // Filled in where a failure queues more work. For PlayFailing entry 1 of two is broken, so the
    // continuation wraps to entry 0 and opens good.mp3.
    Log afterQueuedWork;      // what the queued continuation then does
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartingPlayback : public MainWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartingPlayback, StopsOpensAndReportsAsEachWayDoes)
{
    const auto& c = GetParam();
    const std::string good = song("good.mp3");
    const std::string broken = brokenSong("broken.mp3");
    song("other.mp3");
    device->insertCD({60000, 45000});
    TForm1& form = createWith({good, broken});
    ui(form).BitBtn1->click();  // good.mp3 is playing, the timer is on
    device->advance(1000);
    device->clearLog();

    c.start(*this, form);
    const Log commands = device->log();
    const Texts messages = dialogs.texts();
    const bool timer = timerOn();
    device->clearLog();
    settle();

    const auto named = [this](Log log) {
        for (auto& line : log)
            if (line.rfind("openFile ", 0) == 0)
                line = "openFile " + line.substr(line.rfind('/') + 1);
        return log;
    };
    EXPECT_EQ(named(commands), c.commands);
    EXPECT_EQ(timer, c.timerAfter);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(named(device->log()), c.afterQueuedWork);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StartingPlayback,
    ::testing::Values(
        StartCase{"Play", [](auto&, TForm1& f) { ui(f).BitBtn1->click(); },
                  {"stop", "close", "openFile good.mp3", "play"}, true, {}, {}},
        StartCase{"PlayFailing", [](auto&, TForm1& f) { CurrentSong = 1; ui(f).BitBtn1->click(); },
                  {"stop", "close", "openFile broken.mp3"}, false, {kTroubleSong},
                  {"openFile good.mp3", "play"}},
        StartCase{"Selecting", [](auto&, TForm1& f) { ui(f).ListBox1->SetItemIndex(0); ui(f).Button1->click(); },
                  {"close", "openFile good.mp3", "play"}, true, {}, {}},
        StartCase{"SelectingFailing", [](auto&, TForm1& f) { ui(f).ListBox1->SetItemIndex(1); ui(f).Button1->click(); },
                  {"close", "openFile broken.mp3"}, false, {}, {}},
        StartCase{"OpenCommand",
                  [](MainWindowTest& test, TForm1& f) { test.openDialog.choose(test.path("other.mp3")); f.Open1Click(); },
                  {"stop", "close", "openFile other.mp3", "play"}, true, {}, {}},
        StartCase{"OpenCommandFailing",
                  [](MainWindowTest& test, TForm1& f) { test.openDialog.choose(test.path("broken.mp3")); f.Open1Click(); },
                  {"stop", "close", "openFile broken.mp3"}, false, {kTroubleThis}, {}},
        StartCase{"OpenCommandOnAVanishedFile",
                  [](MainWindowTest& test, TForm1& f) { test.openDialog.choose(test.path("gone.mp3")); f.Open1Click(); },
                  {"stop", "close", "openFile gone.mp3"}, false, {kTroubleThis}, {}},
        StartCase{"AudioCD", [](auto&, TForm1& f) { ui(f).BitBtn4->click(); }, {"stop", "close", "openCD", "play"},
                  false, {}, {}},
        StartCase{"AudioCDWithoutDisc", [](MainWindowTest& test, TForm1& f) { test.device->removeCD(); ui(f).BitBtn4->click(); },
                  {"stop", "close", "openCD"}, false, {kTroubleCD}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Moving through the playlist --------------------------------------------------------------

TEST_F(MainWindowTest, NextCountsFromTheSelectionAndPlayFromTheCurrentSong)
{
    std::vector<std::string> songs;
    for (int i = 0; i < 8; ++i)
        songs.push_back(song("s" + std::to_string(i) + ".mp3"));
    TForm1& form = createWith(songs);

    struct Step {
        const char* what;
        std::function<void()> act;
        int plays;  // the entry whose file is open afterwards
        int currentSong;
    };
    const Step steps[] = {
        {"PLAY at start", [&] { ui(form).BitBtn1->click(); }, 0, 0},
        {"NEXT", [&] { ui(form).BitBtn3->click(); }, 1, 1},
        {"select 5", [&] { ui(form).ListBox1->SetItemIndex(5); ui(form).Button1->click(); }, 5, 1},
        {"NEXT after selecting", [&] { ui(form).BitBtn3->click(); }, 6, 6},
        {"select 2", [&] { ui(form).ListBox1->SetItemIndex(2); ui(form).Button1->click(); }, 2, 6},
        {"PLAY plays the current song", [&] { ui(form).BitBtn1->click(); }, 6, 6},
        {"NEXT", [&] { ui(form).BitBtn3->click(); }, 7, 7},
        {"NEXT on the last wraps", [&] { ui(form).BitBtn3->click(); }, 0, 0},
        {"NEXT with nothing selected", [&] { ui(form).ListBox1->SetItemIndex(-1); ui(form).BitBtn3->click(); }, 0, 0},
        {"Next from the pop-up menu", [&] { ui(form).PopupMenu1->actions()[2]->trigger(); }, 1, 1},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(device->openName(), songs[static_cast<std::size_t>(step.plays)]) << step.what;
        EXPECT_EQ(CurrentSong, step.currentSong) << step.what;
        EXPECT_EQ(selected(), step.plays) << step.what;
        EXPECT_EQ(device->mode(), media::Mode::Playing) << step.what;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainWindowTest, PlayWithAnEmptyListStopsTheCdAndDoesNothingElse)
{
    device->insertCD({60000});
    TForm1& form = create();
    ui(form).BitBtn4->click();
    device->clearLog();

    ui(form).BitBtn1->click();

    EXPECT_EQ(device->log(), Log{"stop"});
    EXPECT_EQ(CurrentSong, 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

// --- The end-of-song check --------------------------------------------------------------------

struct TickCase {
    const char* name;
    // Runs after PLAY has opened first.mp3, which is 5000 ms long, and brings the device to the
    // state in which the tick finds it.
    std::function<void(ScriptedMediaDevice&, TForm1&)> before;
    bool movesOn;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TimerTick : public MainWindowTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TimerTick, MovesOnOnlyWhenThePositionReachedTheLength)
{
    const std::string first = song("first.mp3", 5000);
    const std::string zero = song("zero.mp3", 0);
    const std::string second = song("second.mp3");
    TForm1& form = createWith({first, second, zero});
    ui(form).BitBtn1->click();
    GetParam().before(*device, form);

    form.Timer1Timer();

    EXPECT_EQ(device->openName(), GetParam().movesOn ? second : first);
}

INSTANTIATE_TEST_SUITE_P(
    States, TimerTick,
    ::testing::Values(TickCase{"Ended", [](auto& d, auto&) { d.advance(5000); }, true},
                      TickCase{"Playing", [](auto& d, auto&) { d.advance(4999); }, false},
                      TickCase{"Paused", [](auto& d, TForm1& f) { d.advance(2000); f.PlayPause1Click(); }, false},
                      TickCase{"Stopped", [](auto& d, TForm1& f) { d.advance(2000); f.BitBtn2Click(); }, false},
                      TickCase{"MovedToTheEndByTheStrip", [](auto&, TForm1& f) { ui(f).Mediaplayer1->Next(); }, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainWindowTest, AMediumOfLengthZeroIsFollowedAtTheFirstTick)
{
    const std::string zero = song("zero.mp3", 0);
    const std::string next = song("next.mp3");
    TForm1& form = createWith({zero, next});
    ui(form).BitBtn1->click();
    form.Timer1Timer();
    EXPECT_EQ(device->openName(), next);
}

// --- Missing and broken entries ---------------------------------------------------------------

TEST_F(MainWindowTest, AMissingEntryReachedWhilePlayingStopsTheSongAndNothingMoves)
{
    const std::string first = song("first.mp3", 5000);
    TForm1& form = createWith({first, path("missing.mp3"), song("third.mp3")});
    ui(form).BitBtn1->click();
    device->advance(1000);
    device->clearLog();

    ui(form).BitBtn3->click();
    form.Timer1Timer();

    EXPECT_EQ(device->log(), Log{"stop"});
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(device->openName(), first);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainWindowTest, MissingEntriesAfterAnEndedSongAreSkippedOneATick)
{
    const std::string first = song("first.mp3", 5000);
    const std::string fourth = song("fourth.mp3");
    TForm1& form = createWith({first, path("gone1.mp3"), path("gone2.mp3"), fourth});
    ui(form).BitBtn1->click();
    device->advance(5000);

    form.Timer1Timer();
    EXPECT_EQ(selected(), 1);
    ui(form).BitBtn2->click();  // STOP does not hold the ended song back
    form.Timer1Timer();
    EXPECT_EQ(selected(), 2);
    form.Timer1Timer();

    EXPECT_EQ(device->openName(), fourth);
    EXPECT_EQ(device->mode(), media::Mode::Playing);
}

// Runs what the handlers queue until no more is queued, or for as long as a run that never ends would need
// to show itself (a "nothing more happens" wait when the run has rested).
void settleRun(const ScriptedDialogs& dialogs, std::size_t moreBoxesThan)
{
    // Stops early only when a box beyond the expected number appears. With three boxes expected,
    // the fourth ends the loop; without one all 1000 turns pass, which gives a run that should
    // have rested time to betray itself.
    for (int turn = 0; turn < 1000 && dialogs.shown().size() <= moreBoxesThan; ++turn)
        MainWindowTest::settle();
}

// Every entry exists but none can be played: each is tried and reported once, in turn from PLAY's entry and
// wrapping, each attempt after the one before has returned; then the run rests with the list as it was and
// nothing playing, so the window can be reached. PLAY starts such a run afresh.
TEST_F(MainWindowTest, ARunOfBrokenEntriesReportsEachOnceInTurnWithoutNestingThenRests)
{
    const std::vector<std::string> broken = {brokenSong("b0.mp3"), brokenSong("b1.mp3"), brokenSong("b2.mp3")};
    TForm1& form = createWith(broken);
    CurrentSong = 1;

    ui(form).BitBtn1->click();
    // One attempt and one message, then the handler has returned: the next attempt waits in the queue.
    EXPECT_EQ(device->log(), Log{"openFile " + broken[1]});
    EXPECT_EQ(dialogs.texts(), Texts{kTroubleSong});

    settleRun(dialogs, 3);
    EXPECT_EQ(device->log(), (Log{"openFile " + broken[1], "openFile " + broken[2], "openFile " + broken[0]}));
    EXPECT_EQ(dialogs.texts(), Texts(3, kTroubleSong));
    EXPECT_FALSE(timerOn());
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(entries(), broken);
    EXPECT_EQ(selected(), 0);

    device->clearLog();
    ui(form).BitBtn1->click();
    settleRun(dialogs, 6);
    // NEXT left CurrentSong at the entry tried last.
    EXPECT_EQ(device->log(), (Log{"openFile " + broken[0], "openFile " + broken[1], "openFile " + broken[2]}));
    EXPECT_EQ(dialogs.texts(), Texts(6, kTroubleSong));
}

// A run of failures that reaches an entry that plays goes on as before; only a whole round of them rests.
TEST_F(MainWindowTest, ARunOfBrokenEntriesGoesOnToOneThatPlays)
{
    const std::string good = song("good.mp3");
    TForm1& form = createWith({brokenSong("b0.mp3"), brokenSong("b1.mp3"), good});
    ui(form).BitBtn1->click();
    settleRun(dialogs, 2);
    EXPECT_EQ(dialogs.texts(), Texts(2, kTroubleSong));
    EXPECT_EQ(device->openName(), good);
    EXPECT_EQ(device->mode(), media::Mode::Playing);
    EXPECT_TRUE(timerOn());
}

TEST_F(MainWindowTest, AMissingEntryEndsARunOfBrokenOnesQuietly)
{
    TForm1& form = createWith({brokenSong("b0.mp3"), brokenSong("b1.mp3"), path("missing.mp3")});
    ui(form).BitBtn1->click();
    for (int turn = 0; turn < 5; ++turn)
        settle();
    EXPECT_EQ(dialogs.texts(), Texts(2, kTroubleSong));
    EXPECT_EQ(selected(), 2);
}

TEST_F(MainWindowTest, QuitWhileARunOfBrokenEntriesShowsItsMessageEndsTheRun)
{
    TForm1& form = createWith({brokenSong("b0.mp3"), brokenSong("b1.mp3")});
    dialogs.answer(false);  // do not save the playlist
    dialogs.whileShown([&] { ui(form).PopupMenu1->actions()[3]->trigger(); });

    ui(form).BitBtn1->click();
    for (int turn = 0; turn < 3; ++turn)
        settle();

    EXPECT_TRUE(form.quitting());
    EXPECT_TRUE(application.terminated());
    EXPECT_EQ(ui(form).Mediaplayer1, nullptr);
    EXPECT_EQ(dialogs.texts(), (Texts{kTroubleSong, "Save the current Tunzellist?"}));
}

// --- Audio CD ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, NextStepsThroughTheCdsTracksUntilPlayReturnsToThePlaylist)
{
    device->insertCD({60000, 45000, 30000});
    const std::string entry = song("entry.mp3");
    TForm1& form = createWith({entry});
    form.PlayAudioCD1Click();
    EXPECT_FALSE(timerOn());

    const struct {
        const char* what;
        std::function<void()> act;
        std::int64_t position;
        media::Mode mode;
    } steps[] = {
        {"NEXT", [&] { ui(form).BitBtn3->click(); }, 60000, media::Mode::Playing},
        {"NEXT", [&] { ui(form).BitBtn3->click(); }, 105000, media::Mode::Playing},
        {"NEXT on the last track", [&] { device->advance(3000); ui(form).BitBtn3->click(); }, 105000,
         media::Mode::Playing},
        {"NEXT while paused", [&] { form.PlayPause1Click(); ui(form).BitBtn3->click(); }, 105000, media::Mode::Stopped},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(device->positionMs(), step.position) << step.what;
        EXPECT_EQ(device->mode(), step.mode) << step.what;
    }

    ui(form).BitBtn1->click();
    EXPECT_EQ(device->openName(), entry);
    EXPECT_TRUE(timerOn());
}

// --- Errors that reach the default report -----------------------------------------------------

TEST_F(MainWindowTest, RightAfterStartStopAndNextDoNothingAndPlayPauseReportsNoDevice)
{
    TForm1& form = create();
    ui(form).BitBtn2->click();
    ui(form).BitBtn3->click();
    EXPECT_TRUE(dialogs.shown().empty());

    ui(form).MainMenu1->actions()[0]->menu()->actions()[2]->trigger();  // Play/Pause
    ui(form).PopupMenu1->actions()[1]->trigger();                        // Pause

    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{{ShownBox::ErrorReport, "vivarido", "No MCI device open."},
                                                      {ShownBox::ErrorReport, "vivarido", "No MCI device open."}}));
    EXPECT_TRUE(device->log().empty());
}

TEST_F(MainWindowTest, StopAfterAFailedOpenReportsNoDevice)
{
    TForm1& form = createWith({brokenSong("b.mp3")});
    ui(form).ListBox1->SetItemIndex(0);
    ui(form).Button1->click();
    ui(form).BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), Texts{"No MCI device open."});
}

TEST_F(MainWindowTest, AnIndexOutsideTheListIsReportedAndNextRecovers)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    TForm1& form = createWith({a, b});
    ui(form).BitBtn1->click();
    CurrentSong = 5;
    device->clearLog();

    ui(form).BitBtn1->click();
    EXPECT_EQ(device->log(), Log{"stop"});  // the stop came before the failure
    EXPECT_EQ(dialogs.texts(), Texts{"List index out of bounds (5)"});

    ui(form).BitBtn3->click();  // nothing selected now: NEXT starts again from the first entry
    EXPECT_EQ(device->openName(), a);

    ui(form).ListBox1->SetItemIndex(-1);
    ui(form).Button1->click();
    EXPECT_EQ(dialogs.texts(), (Texts{"List index out of bounds (5)", "List index out of bounds (-1)"}));
    EXPECT_TRUE(ui(form).Mediaplayer1->Enabled());
}

// --- The list's own click ---------------------------------------------------------------------

TEST_F(MainWindowTest, TheUsersSelectionPlaysAnEntryButTheProgramsDoesNot)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    TForm1& form = createWith({a, b});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui(form).ListBox1->SetItemIndex(0);
    EXPECT_TRUE(device->log().empty());

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, entryPoint(form, 1));
    EXPECT_EQ(device->openName(), b);

    ui(form).ListBox1->setFocus();
    QTest::keyClick(ui(form).ListBox1, Qt::Key_Up);
    EXPECT_EQ(device->openName(), a);
    EXPECT_EQ(CurrentSong, 0);
}

// Only a left click (on the entry under its release) and the keys move the selection, and each such move
// plays the entry; the right button and modifiers never move or clear it, so NEXT goes on from the right
// entry.
TEST_F(MainWindowTest, TheSelectionMovesOnlyWithItsClick)
{
    std::vector<std::string> songs;
    for (int i = 0; i < 8; ++i)
        songs.push_back(song("s" + std::to_string(i) + ".mp3"));
    TForm1& form = createWith(songs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui(form).BitBtn1->click();  // plays entry 0
    QWindow* window = form.windowHandle();
    const auto at = [&](int row) { return entryPoint(form, row); };

    const struct {
        const char* what;
        std::function<void()> act;
        int selected;
        int plays;  // the entry whose file is open afterwards
    } steps[] = {
        {"right click on another entry",
         [&] {
             QTest::mouseClick(window, Qt::RightButton, {}, at(4));
             ui(form).PopupMenu1->hide();
         },
         0, 0},
        {"NEXT after it", [&] { ui(form).BitBtn3->click(); }, 1, 1},
        {"middle click", [&] { QTest::mouseClick(window, Qt::MiddleButton, {}, at(5)); }, 1, 1},
        {"Ctrl+click on the selected entry", [&] { QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, at(1)); },
         1, 1},
        {"NEXT after it", [&] { ui(form).BitBtn3->click(); }, 2, 2},
        {"Shift+click", [&] { QTest::mouseClick(window, Qt::LeftButton, Qt::ShiftModifier, at(0)); }, 0, 0},
        {"pressed on one entry, released on another",
         [&] {
             QTest::mousePress(window, Qt::LeftButton, {}, at(3));
             QTest::mouseMove(window, at(4));
             QTest::mouseMove(window, at(5));
             QTest::mouseRelease(window, Qt::LeftButton, {}, at(5));
         },
         5, 5},
        {"Down", [&] { QTest::keyClick(ui(form).ListBox1, Qt::Key_Down); }, 6, 6},
        {"Ctrl+Down", [&] { QTest::keyClick(ui(form).ListBox1, Qt::Key_Down, Qt::ControlModifier); }, 7, 7},
        {"Ctrl+Space", [&] { QTest::keyClick(ui(form).ListBox1, Qt::Key_Space, Qt::ControlModifier); }, 7, 7},
        {"Ctrl+Up", [&] { QTest::keyClick(ui(form).ListBox1, Qt::Key_Up, Qt::ControlModifier); }, 6, 6},
        {"NEXT", [&] { ui(form).BitBtn3->click(); }, 7, 7},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(selected(), step.selected) << step.what;
        EXPECT_EQ(device->openName(), songs[static_cast<std::size_t>(step.plays)]) << step.what;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

// A click below the last entry selects nothing and plays nothing.
TEST_F(MainWindowTest, AClickBesideTheEntriesChangesNothing)
{
    const std::string a = song("a.mp3");
    TForm1& form = createWith({a});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint below = ui(form).ListBox1->viewport()->mapTo(&form, QPoint(10, ui(form).ListBox1->viewport()->height() - 5));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, below);
    EXPECT_EQ(selected(), -1);
    EXPECT_TRUE(device->log().empty());
    EXPECT_TRUE(dialogs.shown().empty());
}

// --- The Open command leaves the timer as it was when it succeeds ------------------------------

struct OpenTimerCase {
    const char* name;
    bool songPlayingBefore;  // a playlist song with the timer on, or nothing
    // Picks which file the dialog returns; neither of the two is in the playlist.
    bool chooseBroken;
    bool timerAfter;
    Texts messages;
};

void PrintTo(const OpenTimerCase& c, std::ostream* os) { *os << c.name; }

class OpenCommandTimer : public MainWindowTest, public ::testing::WithParamInterface<OpenTimerCase> {};

TEST_P(OpenCommandTimer, IsLeftAsItWasUnlessTheOpenFails)
{
    const auto& c = GetParam();
    TForm1& form = createWith({song("entry.mp3")});
    song("chosen.mp3");
    brokenSong("broken.mp3");
    if (c.songPlayingBefore)
        ui(form).BitBtn1->click();
    ASSERT_EQ(timerOn(), c.songPlayingBefore);

    openDialog.choose(path(c.chooseBroken ? "broken.mp3" : "chosen.mp3"));
    form.Open1Click();

    EXPECT_EQ(timerOn(), c.timerAfter);
    EXPECT_EQ(dialogs.texts(), c.messages);
    if (!c.chooseBroken) {
        EXPECT_EQ(device->openName(), path("chosen.mp3"));
        EXPECT_EQ(device->mode(), media::Mode::Playing);
    }
}

// Both starting states meet both outcomes: success keeps the timer off or on as it was, and
// failure ends with it off from either.
INSTANTIATE_TEST_SUITE_P(
    Timer, OpenCommandTimer,
    ::testing::Values(OpenTimerCase{"OffStaysOff", false, false, false, {}},
                      OpenTimerCase{"OnStaysOn", true, false, true, {}},
                      OpenTimerCase{"OffAfterAFailureFromOff", false, true, false, {kTroubleThis}},
                      OpenTimerCase{"OnGoesOffAfterAFailure", true, true, false, {kTroubleThis}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
