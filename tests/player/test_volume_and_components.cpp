// The main window's components: the volume slider on the mixer, the start-up failure, and the tray icon.
#include "components/cmpMidiMixer.h"
#include "components/cmpTrayIcon.h"
#include "player/MainWindowFixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>

namespace {

using Texts = std::vector<std::string>;
using simulated::kOutVolume;

// Picks the volume writes out of the simulated mixer's log, in call order, and drops the call's
// name, leaving the part that both() builds. The log also holds what was logged before the step
// under test, so most callers clear it first. An entry without a space would come back whole, as
// npos + 1 wraps to 0.
std::vector<std::string> volumeWrites(const SimulatedMixer& mixer)
{
    std::vector<std::string> writes;
    for (const auto& entry : mixer.log())
        if (entry.rfind("mixerSetControlDetails", 0) == 0)
            writes.push_back(entry.substr(entry.find(' ') + 1));
    return writes;
}

// The text of a write that gives the left and right channels the same value, such as both(65535)
// ending in ": 65535 65535". The parameter is signed and 64 bits wide, so a difference below zero
// keeps its minus sign.
std::string both(std::int64_t value)
{
    return std::to_string(kOutVolume) + ": " + std::to_string(value) + " " + std::to_string(value);
}

// --- The volume slider ------------------------------------------------------------------------

TEST_F(MainWindowTest, NothingReachesTheMixerAtStart)
{
    TForm1& form = create();
    // The slider stands at 6400 from the start, yet that position is not written: the mixer keeps
    // its own volume until the user moves the slider. The other tests count their moves from this
    // value.
    EXPECT_EQ(ui(form).tbGVolume->value(), 6400);
    EXPECT_TRUE(volumeWrites(mixer).empty());
    EXPECT_TRUE(ui(form).MidiMixer1->Active());
}

struct SlideCase {
    const char* name;
    std::function<void(QSlider&)> move;
    // The values in the order they are expected, repeats included, since the whole list is
    // compared.
    std::vector<std::int64_t> written;  // both channels get each value
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure,
// rather than the bytes of the struct.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }

class VolumeSlider : public MainWindowTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(VolumeSlider, WritesTheMaximumLessThePositionToBothChannels)
{
    TForm1& form = create();
    form.show();
    ui(form).tbGVolume->setFocus();
    // Leaves only the writes of the move itself to be compared.
    mixer.clearLog();

    GetParam().move(*ui(form).tbGVolume);

    std::vector<std::string> expected;
    // Position 0 is the top and the loudest: moving down raises the position and lowers the
    // volume. PageDown takes 6400 to 6402, so 65535 - 6402 = 59133 is written to both channels.
    for (auto value : GetParam().written)
        expected.push_back(both(value));
    EXPECT_EQ(volumeWrites(mixer), expected);
    EXPECT_TRUE(dialogs.shown().empty());
}

// A key or a click beside the thumb writes once as it moves the slider and once more as it lets go.
INSTANTIATE_TEST_SUITE_P(
    Moves, VolumeSlider,
    ::testing::Values(SlideCase{"TopEnd", [](QSlider& s) { s.setValue(0); }, {65535}},
                      SlideCase{"BottomEnd", [](QSlider& s) { s.setValue(65535); }, {0}},
                      SlideCase{"DownArrow", [](QSlider& s) { QTest::keyClick(&s, Qt::Key_Down); },
                                {65535 - 6401, 65535 - 6401}},
                      SlideCase{"UpArrow", [](QSlider& s) { QTest::keyClick(&s, Qt::Key_Up); },
                                {65535 - 6399, 65535 - 6399}},
                      SlideCase{"PageDown", [](QSlider& s) { QTest::keyClick(&s, Qt::Key_PageDown); },
                                {65535 - 6402, 65535 - 6402}},
                      SlideCase{"ClickBelowTheThumb",
                                [](QSlider& s) { QTest::mouseClick(&s, Qt::LeftButton, {}, {s.width() / 2, s.height() - 3}); },
                                {65535 - 6402, 65535 - 6402}},
                      SlideCase{"KeyHeldDown",
                                [](QSlider& s) {
                                    // A held key repeats as pairs of release and press marked as repeats.
                                    QTest::keyPress(&s, Qt::Key_Down);
                                    // The last argument marks the event as a repeat. The expected
                                    // list has three values: the press writes for 6401, the
                                    // repeated press for 6402, and the real release writes 6402
                                    // again. The repeated release must add nothing, or there would
                                    // be four.
                                    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Down, {}, QString(), true);
                                    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Down, {}, QString(), true);
                                    QCoreApplication::sendEvent(&s, &repeatRelease);
                                    QCoreApplication::sendEvent(&s, &repeatPress);
                                    QTest::keyRelease(&s, Qt::Key_Down);
                                },
                                {65535 - 6401, 65535 - 6402, 65535 - 6402}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every step of a drag writes, and letting go of the thumb writes its last value once more.
TEST_F(MainWindowTest, DraggingTheThumbWritesEachStepAndOnceMoreOnRelease)
{
    TForm1& form = create();
    form.show();
    QSlider& slider = *ui(form).tbGVolume;
    // The thumb's place depends on the style, so the style is asked for it, with an option filled
    // in from the slider as it stands.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    // For a vertical slider this is true when the appearance is not inverted, for a horizontal one
    // when it is. A wrong value would put the thumb's rectangle at the opposite end, and the press
    // would miss it.
    option.upsideDown = slider.invertedAppearance() == (slider.orientation() == Qt::Horizontal);
    const QPoint thumb =
        slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
    mixer.clearLog();

    QTest::mousePress(&slider, Qt::LeftButton, {}, thumb);
    // Offsets of 10, 20 and 30 pixels from where the thumb was pressed. The release comes at 30 as
    // well, so it brings no new position.
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(&slider, thumb + QPoint(0, 10 * step));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, thumb + QPoint(0, 30));

    const std::vector<std::string> writes = volumeWrites(mixer);
    // Three moves and the release; the press alone writes nothing. It has to be an ASSERT, because
    // the lines below index into the list.
    ASSERT_EQ(writes.size(), 4u) << ::testing::PrintToString(writes);
    EXPECT_NE(writes[0], writes[2]);
    EXPECT_EQ(writes[3], writes[2]);
    EXPECT_EQ(writes[3], both(65535 - slider.value()));
    EXPECT_GT(slider.value(), 6400);
}

TEST_F(MainWindowTest, AVolumeControlWithASmallerMaximumGetsTheDifferenceAsItIs)
{
    auto card = simulated::device({});
    card.destinations[1].line.controls[0].maximum = 32767;
    mixer.addDevice(card);
    cardAdded = true;
    TForm1& form = create();
    mixer.clearLog();

    ui(form).tbGVolume->setValue(100);
    // The slider's range does not shrink with the control's, so 32767 - 40000 gives -7233, which
    // is neither clamped nor refused.
    ui(form).tbGVolume->setValue(40000);  // below the control's range: passed on unchanged

    EXPECT_EQ(volumeWrites(mixer), (std::vector<std::string>{both(32767 - 100), both(32767 - 40000)}));
}

TEST_F(MainWindowTest, ASpeakerLineWithoutVolumeControlTakesNoCallAndNoError)
{
    simulated::Shape shape;
    shape.volumeFlags = 0;
    auto card = simulated::device(shape);
    // A reference, so that the erase changes the card itself and not a copy of its controls.
    auto& speakerControls = card.destinations[1].line.controls;
    speakerControls.erase(speakerControls.begin());  // no volume control
    mixer.addDevice(card);
    cardAdded = true;
    TForm1& form = create();
    mixer.clearLog();

    // A value other than the 6400 it starts from: QSlider signals only a change, and without one
    // the test would prove nothing.
    ui(form).tbGVolume->setValue(0);

    EXPECT_TRUE(volumeWrites(mixer).empty());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainWindowTest, ARejectedWriteReachesTheDefaultReportAndTheSliderKeepsItsPlace)
{
    TForm1& form = create();
    // Injected after create(), so that the window is made normally and only the slider's write
    // fails.
    mixer.inject(SimulatedMixer::SetControlDetails, mixer::MMSYSERR_ERROR);

    ui(form).tbGVolume->setValue(1000);

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ShownBox::ErrorReport);
    EXPECT_NE(dialogs.shown()[0].text.find("in mixerSetControlDetails"), std::string::npos)
        << dialogs.shown()[0].text;
    // The failed write does not roll the slider back, so slider and mixer may differ until the
    // next write that succeeds.
    EXPECT_EQ(ui(form).tbGVolume->value(), 1000);
}

// --- The start-up failure ---------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // The card the window finds. A case either leaves a line out of it or keeps the default card
    // and makes a call fail, so each failure has one cause.
    simulated::Shape shape;
    std::optional<SimulatedMixer::Function> failing;
    const char* className;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public MainWindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, LeavesTheWindowUnmadeWithItsIconRemoved)
{
    const auto& c = GetParam();
    mixer.addDevice(simulated::device(c.shape));
    cardAdded = true;
    if (c.failing)
        mixer.inject(*c.failing, mixer::MMSYSERR_NODRIVER);
    // Gives FormCreate something to offer; without a playlist the last check would hold even if
    // FormCreate had run.
    writePlaylist("/m/a.mp3\r\n");

    // Both stay empty if create() does not throw, and the class name check then fails.
    std::string message;
    std::string className;
    try {
        create();
    } catch (const vcl::Exception& e) {
        message = e.what();
        className = e.className();
    }

    EXPECT_EQ(className, c.className);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The global pointer must not be left pointing at a window whose making failed.
    EXPECT_EQ(Form1, nullptr);
    // The icon was shown while the layout was read, and the unmade window took it away again.
    const auto& requests = trayShell.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.request == shell::NIM_ADD; }))
        << ::testing::PrintToString(requests);
    // Guards the back() below, which must not be called on an empty list.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().request, shell::NIM_DELETE);
    EXPECT_EQ(trayShell.shownIcons(), 0u);
    EXPECT_TRUE(dialogs.shown().empty()) << "FormCreate must not have offered the playlist";
}

// A missing line ends in a plain Exception with its own text, while a refused mixerOpen ends in an
// EMMError whose text names the call.
INSTANTIATE_TEST_SUITE_P(
    Mixers, StartupFailure,
    ::testing::Values(FailureCase{"NoSpeakerLine", {.speaker = false}, std::nullopt, "Exception", "Can't find audio output mixer line"},
                      FailureCase{"NoSynthesizerLine", {.synth = false}, std::nullopt, "Exception", "Can't find MIDI output source line"},
                      FailureCase{"OpenFails", {}, SimulatedMixer::Open, "EMMError", "in mixerOpen"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- The tray icon ----------------------------------------------------------------------------

TEST_F(MainWindowTest, StartingAddsTheIconWithTheProgramsPictureThenGivesItItsTip)
{
    const QIcon programIcon(QStringLiteral(":/icons/vivarido-48.png"));
    // Set before create(), as the tray icon takes the application's picture, and reset afterwards
    // because it is shared by the whole process and would reach later tests.
    QApplication::setWindowIcon(programIcon);
    create();
    QApplication::setWindowIcon(QIcon());

    // The stored picture is read without a request: no delete before the add.
    const qint64 picture = programIcon.cacheKey();
    // The whole list is compared, so an extra request fails too. The add carries an empty tip; the
    // modify that follows brings the tip and keeps the same picture.
    EXPECT_EQ(trayShell.requests(),
              (std::vector<NotifyRequest>{{shell::NIM_ADD, 0, 7, 0x600, picture, QString()},
                                          {shell::NIM_MODIFY, 0, shell::NIF_TIP, 0x600, picture, QStringLiteral("VIVARIDO")}}));
}

TEST_F(MainWindowTest, TheIconIsAddedWithTheTipAndGoesWithTheWindow)
{
    create();
    ASSERT_EQ(trayShell.shownIcons(), 1u);
    EXPECT_EQ(trayShell.requests().back().tip, QStringLiteral("VIVARIDO"));

    // Destroys the window while the recording shell lives on, so its requests can still be read.
    mainWindow.reset();

    EXPECT_EQ(trayShell.shownIcons(), 0u);
    EXPECT_EQ(trayShell.requests().back().request, shell::NIM_DELETE);
}

TEST_F(MainWindowTest, DoubleClickOnTheIconShowsTheHiddenWindowAndRightClickOpensItsMenu)
{
    TForm1& form = create();
    form.show();
    form.close();
    // With a tray host present, closing only hides the window; the double click needs it hidden to
    // show anything.
    ASSERT_FALSE(form.isVisible());

    trayShell.mouse(0x203);  // left double click
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());

    trayShell.mouse(0x204);  // right button
    QCoreApplication::processEvents();
    ASSERT_EQ(trayShell.popups().size(), 1u);
    EXPECT_EQ(trayShell.popups()[0].menu, ui(form).PopupMenu1);
    EXPECT_EQ(trayShell.popups()[0].defaultAction, ui(form).PopupMenu1->actions()[0]);
}

TEST_F(MainWindowTest, WithoutATrayHostClosingMinimisesSoThePlayerStaysReachable)
{
    TForm1& form = create();
    form.show();
    trayShell.setTrayHostPresent(false);

    form.close();

    // Qt counts a minimised window as visible, so both checks are needed to tell it from a hidden
    // one and from one left open.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
}

TEST_F(MainWindowTest, ATrayHostThatGoesWhileTheWindowIsHiddenBringsTheWindowBackMinimised)
{
    TForm1& form = create();
    form.show();
    form.close();
    ASSERT_FALSE(form.isVisible());

    // The loss of the host alone must bring the window back, within this call: no events are
    // processed before the checks. Otherwise the hidden window would have no icon left to open it
    // from.
    trayShell.setTrayHostPresent(false);

    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
}

}  // namespace
