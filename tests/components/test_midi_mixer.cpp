// TMidiMixer against the simulated mixer: loading, activation step by step, reads, writes and notices.
#include "components/cmpMidiMixer.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/SimulatedCard.h"
#include "fakes/SimulatedMixer.h"
#include "platform/vcl/Application.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace mixer;
using namespace simulated;

namespace {

// Gives n consecutive values, so count(1, 4) is 1, 2, 3, 4. As every channel differs, a test can
// tell which one was read.
std::vector<std::uint32_t> count(std::uint32_t from, std::uint32_t n)
{
    std::vector<std::uint32_t> values(n);
    std::iota(values.begin(), values.end(), from);
    return values;
}

class MidiMixerTest : public ::testing::Test {
protected:
    // Ties the MIDI mapper to mixer 0. A component left at its initial device identifier -1 opens
    // through this entry; without it those openings would fail.
    void SetUp() override { sim.mapMidiOut(MIDI_MAPPER, 0); }

    // The component as a form's layout makes it: settings recorded while loading; loaded() runs Loaded.
    TMidiMixer* component(std::int32_t midiDeviceId = -2, bool active = true)
    {
        auto* made = new TMidiMixer(&owner, sim);
        reading.add(made);
        made->SetActive(active);
        made->SetMidiDeviceID(midiDeviceId);
        return made;
    }
    void loaded() { reading.finish(); }
    // Gives a component that is already open on a single simulated card. The log is cleared last,
    // so a test sees only the calls made after activation.
    TMidiMixer* activated(const Shape& shape = {}, std::int32_t midiDeviceId = -2)
    {
        sim.addDevice(device(shape));
        TMidiMixer* made = component(midiDeviceId);
        loaded();
        sim.clearLog();
        return made;
    }

    // Declared first and so destroyed last, after owner and reading: a component still alive at
    // that point closes its mixer through this object.
    SimulatedMixer sim;
    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "Vivarido"};
    QObject owner;
    vcl::LayoutReading reading;
};

TEST_F(MidiMixerTest, ActivationOpensFindsBothLinesAndReadsTheSixSlotsInOrder)
{
    sim.addDevice(device({}));
    // Set before loading, with a different pair for each volume and tone control, so that a value
    // landing in the wrong slot would show.
    sim.values(kOutVolume) = {1000, 2000};
    sim.values(kOutMute) = {1, 1};
    sim.values(kTreble) = {50, 60};
    sim.values(kMidiVolume) = {300, 400};
    TMidiMixer* mm = component();
    // Construction and the recorded settings have not touched the mixer so far.
    EXPECT_TRUE(sim.log().empty());

    loaded();

    // Lines are searched one at a time and the search ends at the first fit: destination 1, then
    // source 1.1 below it. On the output line all four controls are looked up before any is read,
    // in the order volume, mute, treble, bass. The MIDI line then does the same with volume and
    // mute alone.
    EXPECT_EQ(sim.log(), (std::vector<std::string>{
                             "mixerOpen 0x0 0x10000",
                             "mixerGetDevCapsA 48",
                             "mixerGetLineInfoA destination 0",
                             "mixerGetLineInfoA destination 1",
                             "mixerGetLineControlsA line 0x1 type 0x50030001",
                             "mixerGetLineControlsA line 0x1 type 0x20010002",
                             "mixerGetLineControlsA line 0x1 type 0x50030003",
                             "mixerGetLineControlsA line 0x1 type 0x50030002",
                             "mixerGetControlDetailsA 11 channels 2",
                             "mixerGetControlDetailsA 12 channels 1",
                             "mixerGetControlDetailsA 13 channels 2",
                             "mixerGetControlDetailsA 14 channels 2",
                             "mixerGetLineInfoA source 1.0",
                             "mixerGetLineInfoA source 1.1",
                             "mixerGetLineControlsA line 0x20001 type 0x50030001",
                             "mixerGetLineControlsA line 0x20001 type 0x20010002",
                             "mixerGetControlDetailsA 31 channels 2",
                             "mixerGetControlDetailsA 32 channels 2",
                         }));
    EXPECT_TRUE(mm->Active());
    // The volume and tone controls have four different maxima, so mixed-up records cannot pass.
    // The output mute was read through one channel, and its single 1 fills both halves of the
    // pair.
    const struct {
        TMixerControlType slot;
        TMixerValue value;
        std::int32_t maximum;
    } slots[] = {
        {mcMidiVolume, {300, 400}, 32767}, {mcOutputVolume, {1000, 2000}, 65535}, {mcMidiMute, {0, 0}, 1},
        {mcOutputMute, {1, 1}, 1},         {mcOutputTreble, {50, 60}, 100},      {mcOutputBass, {0, 0}, 200},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(s.slot);
        EXPECT_TRUE(mm->Present(s.slot));
        EXPECT_EQ(mm->Value(s.slot), s.value);
        EXPECT_EQ(mm->Maximum(s.slot), s.maximum);
    }
}

// Identifier -2 opens mixer 0 directly. Other values are taken as MIDI output numbers and passed
// with different flags, negative ones as unsigned: -3 becomes 0xfffffffd.
TEST_F(MidiMixerTest, TheDeviceIdentifierDecidesWhatIsOpenedAndWithWhichFlags)
{
    sim.addDevice(device({}));
    sim.addDevice(device({.name = "Second"}));
    // Only the mapper and output 4 lead to a mixer. That is why identifier 0 fails below although
    // a mixer 0 exists: output 0 is tied to none.
    sim.mapMidiOut(4, 1);
    const struct {
        std::int32_t id;
        const char* open;
        const char* failure;  // null when it opens
    } cases[] = {
        {-2, "mixerOpen 0x0 0x10000", nullptr},
        {-1, "mixerOpen 0xffffffff 0x30010000", nullptr},
        {4, "mixerOpen 0x4 0x30010000", nullptr},
        {0, "mixerOpen 0x0 0x30010000", "Multimedia System Error 2 - Device ID out of range in mixerOpen"},
        {-3, "mixerOpen 0xfffffffd 0x30010000", "Multimedia System Error 2 - Device ID out of range in mixerOpen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        sim.clearLog();
        TMidiMixer* mm = component(c.id);
        if (c.failure == nullptr) {
            loaded();
        } else {
            try {
                // The error leaves through the end of the layout reading, as that is where the
                // recorded activation is carried out.
                loaded();
                ADD_FAILURE() << "opened";
            } catch (const EMMError& error) {
                EXPECT_STREQ(error.what(), c.failure);
            }
        }
        // An assertion rather than an expectation, since front() on an empty vector is undefined.
        ASSERT_FALSE(sim.log().empty());
        EXPECT_EQ(sim.log().front(), c.open);
        EXPECT_EQ(mm->Active(), c.failure == nullptr);
        // The identifier stays as set even when it could not be opened.
        EXPECT_EQ(mm->MidiDeviceID(), c.id);
        // Released in each round, so that a component still holding its mixer does not reach into
        // the next case.
        delete mm;
    }
}

TEST_F(MidiMixerTest, ActiveFalseInTheLayoutLeavesItClosedUntilSetTrue)
{
    sim.addDevice(device({}));
    TMidiMixer* mm = component(-2, false);
    loaded();
    EXPECT_FALSE(mm->Active());
    EXPECT_TRUE(sim.log().empty());

    // Loading is over, so the setter now opens the mixer at once instead of recording.
    mm->SetActive(true);

    EXPECT_TRUE(mm->Active());
    EXPECT_EQ(sim.log().front(), "mixerOpen 0x0 0x10000");
}

// A component made without a layout starts with Active true but has opened nothing. Setting true
// again would change nothing, so it has to go through false first. Many tests below begin with
// SetActive(false) for this reason.
TEST_F(MidiMixerTest, ARunTimeComponentReportsActiveWithoutAMixerUntilSetFalseAndTrue)
{
    sim.addDevice(device({}));
    TMidiMixer mm(nullptr, sim);
    EXPECT_TRUE(mm.Active());
    EXPECT_EQ(mm.MidiDeviceID(), -1);
    EXPECT_TRUE(sim.log().empty());

    mm.SetActive(false);
    mm.SetActive(true);

    // Closing is called for even though no mixer was open, so the opening is the second entry.
    EXPECT_EQ(sim.log().front(), "mixerClose");
    EXPECT_EQ(sim.log()[1], "mixerOpen 0xffffffff 0x30010000");
    EXPECT_TRUE(mm.Present(mcOutputVolume));
}

TEST_F(MidiMixerTest, MissingToneControlsReadAbsentAndTheirWritesCallNothing)
{
    // The card has both lines but no treble or bass control; activation treats that as normal.
    TMidiMixer* mm = activated({.tone = false});
    EXPECT_TRUE(mm->Active());
    for (TMixerControlType slot : {mcOutputTreble, mcOutputBass}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(mm->Present(slot));
        EXPECT_EQ(mm->Value(slot), (TMixerValue{0, 0}));
        EXPECT_EQ(mm->Maximum(slot), 0);

        // A write to an absent slot is kept in the component only. No bounds apply either, which
        // is why -80 reads back as written.
        mm->SetValue(slot, {70, -80});

        EXPECT_EQ(mm->Value(slot), (TMixerValue{70, -80}));
    }
    EXPECT_TRUE(sim.log().empty());
}

// The output line is looked for and read before the MIDI source line. A missing MIDI line
// therefore leaves the output slots filled, whereas a missing output line leaves everything
// absent.
TEST_F(MidiMixerTest, AMissingLineFailsActivationWithItsMessageKeepingWhatWasAlreadyRead)
{
    const struct {
        Shape shape;
        // Open stands here for "no failure injected"; the loop injects only the other functions.
        SimulatedMixer::Function failing;
        const char* message;
        // Whether the output slots had been read by the time activation failed.
        bool speakerRead;
    } cases[] = {
        {{.speaker = false}, SimulatedMixer::Open, "Can't find audio output mixer line for Simulated Audio", false},
        {{.synth = false}, SimulatedMixer::Open, "Can't find MIDI output source line for Simulated Audio", true},
        {{.name = "A mixer whose product name is longer than the record holds", .synth = false},
         SimulatedMixer::Open, "Can't find MIDI output source line for A mixer whose product name is l", true},
        // Capabilities that cannot be read leave a fresh record: no destinations and no name.
        {{}, SimulatedMixer::GetDevCaps, "Can't find audio output mixer line for ", false},
        // Line records that cannot be read keep their zeroed component type.
        {{}, SimulatedMixer::GetLineInfo, "Can't find audio output mixer line for Simulated Audio", false},
    };
    // Each round has a mixer of its own, so neither injected failures nor values carry over. In
    // the row with the long name the message ends after 31 characters, which is what a
    // 32-character field holds beside its terminator.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SimulatedMixer mixer;
        mixer.addDevice(device(c.shape));
        if (c.shape.speaker)
            mixer.values(kOutVolume, 0) = {1234, 4321};
        if (c.failing != SimulatedMixer::Open)
            mixer.inject(c.failing, MMSYSERR_ERROR);
        TMidiMixer mm(nullptr, mixer);
        // Closed first, so that the new identifier is only recorded; while active, changing it
        // would reopen on the spot.
        mm.SetActive(false);
        mm.SetMidiDeviceID(-2);

        try {
            mm.SetActive(true);
            ADD_FAILURE() << "activated";
        } catch (const EMMError&) {
            ADD_FAILURE() << "a mixer error";
        } catch (const vcl::Exception& error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.className(), "Exception");
        }
        EXPECT_FALSE(mm.Active());
        // The mixer was opened before the search failed, so it has to be closed again on the way
        // out.
        EXPECT_EQ(mixer.log().back(), "mixerClose");
        EXPECT_EQ(mm.Present(mcOutputVolume), c.speakerRead);
        // Slots read before the failure keep their values although the component is inactive.
        EXPECT_EQ(mm.Value(mcOutputVolume), (c.speakerRead ? TMixerValue{1234, 4321} : TMixerValue{}));
        EXPECT_FALSE(mm.Present(mcMidiVolume));
    }
}

// An error code from the mixer ends activation with the code, its text and the name of the
// function that failed. A code outside the known ranges, such as -5, is reported as unknown with
// its sign kept.
TEST_F(MidiMixerTest, AFailingMixerCallFailsActivationAndClosesTheMixerItOpened)
{
    const struct {
        SimulatedMixer::Function function;
        MMRESULT code;
        const char* message;  // null when activation succeeds
    } cases[] = {
        {SimulatedMixer::Open, MMSYSERR_ALLOCATED, "Multimedia System Error 4 - Device already allocated in mixerOpen"},
        {SimulatedMixer::GetLineControls, MMSYSERR_ERROR,
         "Multimedia System Error 1 - Unspecified error in mixerGetLineControls"},
        {SimulatedMixer::GetLineControls, -5, "Multimedia Unknown Error -5 - Unknown error in mixerGetLineControls"},
        {SimulatedMixer::GetControlDetails, MMSYSERR_NOMEM,
         "Multimedia System Error 7 - Memory allocation error in mixerGetControlDetails"},
        // Lookups that answer "no such line" or "no such control" only leave the slots absent.
        {SimulatedMixer::GetLineControls, MIXERR_INVALLINE, nullptr},
        {SimulatedMixer::GetLineControls, MIXERR_INVALCONTROL, nullptr},
    };
    sim.addDevice(device({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // All rounds share one simulated mixer, so the failure set here must be taken back at the
        // end of the round, or it would also hit the next case.
        sim.inject(c.function, c.code);
        sim.clearLog();
        TMidiMixer mm(nullptr, sim);
        mm.SetActive(false);
        mm.SetMidiDeviceID(-2);
        // SetActive(false) has just logged a close of its own. Were it left in, a failed opening
        // could not be told from one that was cleaned up.
        sim.clearLog();
        if (c.message == nullptr) {
            mm.SetActive(true);
            EXPECT_TRUE(mm.Active());
            for (TMixerControlType slot : {mcMidiVolume, mcOutputVolume, mcMidiMute, mcOutputMute})
                EXPECT_FALSE(mm.Present(slot));
        } else {
            try {
                mm.SetActive(true);
                ADD_FAILURE() << "activated";
            } catch (const EMMError& error) {
                EXPECT_STREQ(error.what(), c.message);
            }
            EXPECT_FALSE(mm.Active());
            // If opening itself fails there is no mixer to close, so the comparison also demands
            // that no close was logged in that case.
            const bool opened = c.function != SimulatedMixer::Open;
            EXPECT_EQ(sim.log().back() == "mixerClose", opened);
        }
        sim.inject(c.function, MMSYSERR_NOERROR);
    }
}

// A slot holds one pair whatever the channel count. Reading four channels takes the first two, and
// writing puts the pair in front and zeros behind: 5 9 0 0. With one channel the value read fills
// both halves, and a write sends the first half alone.
TEST_F(MidiMixerTest, ChannelsAreReadAndWrittenByTheLinesCountOrAsOneWhereUniformOrTooMany)
{
    const struct {
        const char* what;
        std::uint32_t channels;
        std::uint32_t flags;
        // What the control holds before activation, one entry for each channel.
        std::vector<std::uint32_t> held;
        TMixerValue read;
        std::string readCall;
        std::string writeCall;  // for the pair (5, 9)
        // What the control holds after the write. In the last row one value sent as a single
        // channel spreads to all 2000.
        std::vector<std::uint32_t> after;
    } cases[] = {
        {"uniform", 2, MIXERCONTROL_CONTROLF_UNIFORM, {700, 700}, {700, 700}, "channels 1", "11: 5", {5, 5}},
        {"mono", 1, 0, {300}, {300, 300}, "channels 1", "11: 5", {5}},
        {"stereo", 2, 0, {100, 200}, {100, 200}, "channels 2", "11: 5 9", {5, 9}},
        {"four channels", 4, 0, {1, 2, 3, 4}, {1, 2}, "channels 4", "11: 5 9 0 0", {5, 9, 0, 0}},
        // More channels than a read has room for: read as one (the largest), written in full.
        {"twenty channels", 20, 0, count(1, 20), {20, 20}, "channels 1",
         "11: 5 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", [] { auto v = std::vector<std::uint32_t>(20, 0);
                                                             v[0] = 5; v[1] = 9; return v; }()},
        // More than a write holds: written as one too.
        {"two thousand channels", 2000, 0, count(1, 2000), {2000, 2000}, "channels 1", "11: 5",
         std::vector<std::uint32_t>(2000, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedMixer mixer;
        mixer.addDevice(device({.speakerChannels = c.channels, .volumeFlags = c.flags}));
        mixer.values(kOutVolume, 0) = c.held;
        TMidiMixer mm(nullptr, mixer);
        mm.SetActive(false);
        mm.SetMidiDeviceID(-2);
        mm.SetActive(true);
        EXPECT_EQ(mm.Value(mcOutputVolume), c.read);
        // Counted rather than compared with the whole log, as activation logs many other calls;
        // the control must be read exactly once.
        EXPECT_EQ(std::count(mixer.log().begin(), mixer.log().end(), "mixerGetControlDetailsA 11 " + c.readCall), 1);

        mixer.clearLog();
        mm.SetValue(mcOutputVolume, {5, 9});

        EXPECT_EQ(mixer.log(), std::vector<std::string>{"mixerSetControlDetails " + c.writeCall});
        EXPECT_EQ(mixer.values(kOutVolume, 0), c.after);
        // The slot keeps the pair as it was given and is not read back, so a mono control that
        // received only 5 still reports 5 and 9.
        EXPECT_EQ(mm.Value(mcOutputVolume), (TMixerValue{5, 9}));
    }
}

TEST_F(MidiMixerTest, AControlWithMoreItemsThanABufferHoldsIsRefusedWithoutCallingTheMixer)
{
    // The single channel rules out the channel count as the cause: the 2000 items alone are too
    // many.
    sim.addDevice(device({.speakerChannels = 1, .volumeItems = 2000}));
    TMidiMixer mm(nullptr, sim);
    // The identifier stays at -1, which the fixture ties to mixer 0, so the later activation gets
    // as far as reading the control.
    mm.SetActive(false);
    sim.clearLog();

    // EXPECT_THROW checks only the type. The inner handler compares the text and throws the error
    // on, so that both are covered.
    EXPECT_THROW(
        {
            try {
                mm.SetActive(true);
            } catch (const EMMError& error) {
                EXPECT_STREQ(error.what(), "Multimedia Mixer Error 1025 - Invalid Mixer Control in mixerGetControlDetails");
                throw;
            }
        },
        EMMError);
    // The error names mixerGetControlDetails, yet the log must hold no such call for control 11:
    // the component refused by itself, before reaching the mixer.
    for (const std::string& call : sim.log())
        EXPECT_EQ(call.find("mixerGetControlDetailsA 11"), std::string::npos) << call;
    EXPECT_FALSE(mm.Active());
}

TEST_F(MidiMixerTest, ANoticeForAPresentControlRereadsThatSlotAndAnnouncesIt)
{
    TMidiMixer* mm = activated();
    // Keeps sender and slot together, so that the handler's first argument is checked as well.
    std::vector<std::pair<TMidiMixer*, TMixerControlType>> events;
    mm->SetOnControlChange([&](TMidiMixer* sender, TMixerControlType control) { events.emplace_back(sender, control); });
    const struct {
        std::uint32_t controlId;
        std::vector<std::string> calls;
        std::vector<std::pair<TMidiMixer*, TMixerControlType>> events;
    } cases[] = {
        {kOutVolume, {"mixerGetControlDetailsA 11 channels 2"}, {{mm, mcOutputVolume}}},
        {kMidiMute, {"mixerGetControlDetailsA 32 channels 2"}, {{mm, mcMidiMute}}},
        {kWaveVolume, {}, {}},    // a control of the mixer that is none of the six
        {kRecordVolume, {}, {}},  // the same on another destination
        {999, {}, {}},            // a control the mixer does not have
    };
    // Changed behind the component's back after activation, so only a notice can bring these
    // values into the slots.
    sim.values(kOutVolume) = {10, 20};
    sim.values(kMidiMute) = {1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controlId);
        sim.clearLog();
        events.clear();

        sim.postControlChange(c.controlId);
        // A posted notice waits in the event queue; neither the reread nor the handler may run
        // before events are processed.
        EXPECT_TRUE(events.empty());
        QCoreApplication::processEvents();

        EXPECT_EQ(sim.log(), c.calls);
        EXPECT_EQ(events, c.events);
    }
    EXPECT_EQ(mm->Value(mcOutputVolume), (TMixerValue{10, 20}));
    EXPECT_EQ(mm->Value(mcMidiMute), (TMixerValue{1, 0}));
    // Neither notice named this slot, so it still has the value from activation.
    EXPECT_EQ(mm->Value(mcOutputMute), (TMixerValue{0, 0}));
    EXPECT_TRUE(dialogs.shown().empty());
}

// Both notices are handled in one pass of the event loop. The log then has a single read, for
// control 11, so the one for the missing treble caused none, and having no handler set does not
// stop the value from changing.
TEST_F(MidiMixerTest, ANoticeForAnAbsentSlotIsIgnoredAndWithoutAHandlerOnlyTheValueChanges)
{
    TMidiMixer* mm = activated({.tone = false});
    sim.values(kOutVolume) = {3, 4};

    sim.postControlChange(kTreble);  // a stale identifier: no present slot has it
    sim.postControlChange(kOutVolume);
    QCoreApplication::processEvents();

    EXPECT_EQ(sim.log(), std::vector<std::string>{"mixerGetControlDetailsA 11 channels 2"});
    EXPECT_EQ(mm->Value(mcOutputVolume), (TMixerValue{3, 4}));
}

TEST_F(MidiMixerTest, ANoticeForAControlThatTheLastOpeningDidNotFindIsIgnored)
{
    sim.addDevice(device({}));
    sim.addDevice(device({.name = "Other", .tone = false}));
    // MIDI output 2 leads to the second card, while the identifier -2 used first opens mixer 0.
    sim.mapMidiOut(2, 1);
    TMidiMixer* mm = component();
    loaded();
    // Fixes the premise: the treble control was really found once, so its slot has known the
    // identifier that the later notice carries.
    ASSERT_TRUE(mm->Present(mcOutputTreble));
    mm->SetMidiDeviceID(2);  // a card without tone controls: the treble slot keeps its record, now absent
    ASSERT_FALSE(mm->Present(mcOutputTreble));
    std::vector<TMixerControlType> events;
    mm->SetOnControlChange([&](TMidiMixer*, TMixerControlType control) { events.push_back(control); });
    mm->SetValue(mcOutputTreble, {5, 6});  // stored only
    sim.clearLog();

    // The old identifier still fits the record in the treble slot, so presence has to be checked
    // too. Otherwise a control of the former card would be read, and the stored pair 5, 6
    // overwritten.
    sim.postControlChange(kTreble);
    QCoreApplication::processEvents();

    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sim.log().empty());
    EXPECT_EQ(mm->Value(mcOutputTreble), (TMixerValue{5, 6}));
}

TEST_F(MidiMixerTest, AFailedReadOnANoticeReachesTheDefaultReportAndTheWindowGoesOn)
{
    TMidiMixer* mm = activated();
    int events = 0;
    mm->SetOnControlChange([&](TMidiMixer*, TMixerControlType) { ++events; });
    // Injected after activation, so that only the reread caused by the notice fails.
    sim.inject(SimulatedMixer::GetControlDetails, MMSYSERR_NODRIVER);
    sim.postControlChange(kOutVolume);
    QCoreApplication::processEvents();

    // An error raised while a posted message is handled has no caller to catch it, so it ends in
    // the application's error box, which closes the text with a full stop.
    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{{ShownBox::ErrorReport, "Vivarido",
                                                       "Multimedia System Error 6 - No device driver present in "
                                                       "mixerGetControlDetails."}}));
    // The read comes before the announcement, so a failed read means the handler is not called.
    EXPECT_EQ(events, 0);

    sim.inject(SimulatedMixer::GetControlDetails, MMSYSERR_NOERROR);
    sim.values(kOutVolume) = {8, 9};
    // Unlike a posted notice, send runs the handling before it returns, so no event processing is
    // needed before the checks.
    EXPECT_EQ(mm->windowHandle().send(MM_MIXM_CONTROL_CHANGE, 0, kOutVolume), 0);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(mm->Value(mcOutputVolume), (TMixerValue{8, 9}));
    EXPECT_EQ(mm->windowHandle().send(0x0010, 0, 0), 0);  // any other message gets the default answer
}

// The second SetActive(false) must not log another close, so just one entry is expected for the
// four lines.
TEST_F(MidiMixerTest, SettingActiveToItsValueDoesNothing)
{
    TMidiMixer* mm = activated();

    mm->SetActive(true);
    EXPECT_TRUE(sim.log().empty());
    mm->SetActive(false);
    mm->SetActive(false);

    EXPECT_EQ(sim.log(), std::vector<std::string>{"mixerClose"});
    EXPECT_FALSE(mm->Active());
}

TEST_F(MidiMixerTest, ChangingTheDeviceWhileActiveReopensOnTheNewOne)
{
    sim.addDevice(device({}));
    sim.addDevice(device({.name = "Other", .tone = false}));
    sim.mapMidiOut(2, 1);
    TMidiMixer* mm = component();
    loaded();
    sim.clearLog();

    // An identifier equal to the current one must not cause a reopening.
    mm->SetMidiDeviceID(-2);  // the same value
    EXPECT_TRUE(sim.log().empty());
    mm->SetMidiDeviceID(2);

    EXPECT_TRUE(mm->Active());
    EXPECT_EQ(mm->MidiDeviceID(), 2);
    ASSERT_GE(sim.log().size(), 2u);
    // The old mixer is closed before the new one is tried. This order is why a failed reopening
    // leaves the component without any mixer.
    EXPECT_EQ(sim.log()[0], "mixerClose");
    EXPECT_EQ(sim.log()[1], "mixerOpen 0x2 0x30010000");
    EXPECT_FALSE(mm->Present(mcOutputTreble));

    // A failing reopen leaves it closed with the new identifier.
    sim.clearLog();
    // No mixer is tied to MIDI output 9, so the opening fails after the close has been done.
    EXPECT_THROW(mm->SetMidiDeviceID(9), EMMError);
    EXPECT_FALSE(mm->Active());
    EXPECT_EQ(mm->MidiDeviceID(), 9);
    EXPECT_EQ(sim.log(), (std::vector<std::string>{"mixerClose", "mixerOpen 0x9 0x30010000"}));

    // Inactive, a change only records the identifier.
    sim.clearLog();
    mm->SetMidiDeviceID(-1);
    EXPECT_EQ(mm->MidiDeviceID(), -1);
    EXPECT_FALSE(mm->Active());
    EXPECT_TRUE(sim.log().empty());
}

// The slot takes the new pair before the mixer is asked and is not set back on failure. After a
// rejected write the component and the card therefore disagree: 65535, -1 here against 40, 40
// there.
TEST_F(MidiMixerTest, ARejectedWriteRaisesAndTheSlotKeepsTheRejectedPair)
{
    TMidiMixer* mm = activated();
    // Set after activation and without a notice, so the component does not know of it; it shows
    // that the rejected write left the card alone.
    sim.values(kOutVolume) = {40, 40};
    sim.inject(SimulatedMixer::SetControlDetails, MIXERR_INVALVALUE);

    try {
        mm->SetValue(mcOutputVolume, {65535, -1});
        ADD_FAILURE() << "written";
    } catch (const EMMError& error) {
        EXPECT_STREQ(error.what(), "Multimedia Mixer Error 1026 - Invalid Mixer Value in mixerSetControlDetails");
    }

    EXPECT_EQ(mm->Value(mcOutputVolume), (TMixerValue{65535, -1}));
    EXPECT_EQ(sim.values(kOutVolume), (std::vector<std::uint32_t>{40, 40}));
}

// The component does not clamp or check against Maximum itself; the mixer refuses the value and
// the refusal comes back as an error. The maximum itself, 32767, is still accepted.
TEST_F(MidiMixerTest, AValueOutsideTheControlsBoundsIsRejectedByTheMixer)
{
    TMidiMixer* mm = activated();

    EXPECT_THROW(mm->SetValue(mcMidiVolume, {32768, 0}), EMMError);  // its maximum is 32767
    mm->SetValue(mcMidiVolume, {32767, 0});

    EXPECT_EQ(sim.values(kMidiVolume), (std::vector<std::uint32_t>{32767, 0}));
}

// Closing does not mark the slots as absent. A write is therefore still sent with the former
// handle and raises an error, instead of being stored quietly as for a missing control. The pair
// is kept all the same.
TEST_F(MidiMixerTest, ReadsAndWritesAfterClosingUseTheOldHandleAndFail)
{
    TMidiMixer* mm = activated();
    mm->SetActive(false);

    try {
        mm->SetValue(mcOutputVolume, {1, 1});
        ADD_FAILURE() << "written";
    } catch (const EMMError& error) {
        EXPECT_STREQ(error.what(), "Multimedia System Error 5 - Device handle is invalid in mixerSetControlDetails");
    }
    EXPECT_EQ(mm->Value(mcOutputVolume), (TMixerValue{1, 1}));
}

TEST_F(MidiMixerTest, ReleasingTheComponentClosesItsMixerAndDropsPendingNotices)
{
    TMidiMixer* mm = activated();
    int events = 0;
    mm->SetOnControlChange([&](TMidiMixer*, TMixerControlType) { ++events; });
    // Left in the queue on purpose, so that the notice is still pending when the component goes.
    sim.postControlChange(kOutVolume);

    delete mm;
    // Gives the pending notice its chance to arrive. The log must then hold the close alone, with
    // no read for a component that is gone, and the handler must not have run.
    QCoreApplication::processEvents();

    EXPECT_EQ(sim.log(), std::vector<std::string>{"mixerClose"});
    EXPECT_EQ(events, 0);
}

}  // namespace
