// The mixer layer's contract, shared by the real and the simulated mixer: handles, argument checks, line and
// control records, channel rules, bounds and change notices.
#include "fakes/SimulatedMixer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace mixer;

namespace {

// Drives a simulated mixer through the Windows mixer calls and checks the result code, the records
// filled in and the notices sent. The fixture gives a test a mixer 0 built from one described
// card, the MIDI mapper pointing at it, and an open handle with a recording window behind it. Most
// tests walk a table of cases and also check that a refused call left the caller's data as it was.
// Notices travel through the Qt event loop, so a test has to run that loop before it looks at what
// was received.
enum : std::uint32_t { kVolume = 1, kMute = 2, kSynthVolume = 3, kMonoVolume = 4 };

// The speakers have two channels, a volume, a uniform mute and one synthesizer source; the second
// destination has one channel and no source. The speaker volume starts at 10, not 0, so that a
// value can lie below the range without being negative. The name's 47 characters are more than the
// capability record holds. Several tests state these numbers again, so a change here has to be
// carried into their tables.
DeviceDesc card()
{
    return {"Layer Test Card With A Rather Long Product Name",
            {{{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
               2,
               {{.id = kVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .minimum = 10, .maximum = 1000},
                {.id = kMute, .type = MIXERCONTROL_CONTROLTYPE_MUTE, .flags = MIXERCONTROL_CONTROLF_UNIFORM,
                 .maximum = 1}}},
              {{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
                2,
                {{.id = kSynthVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .maximum = 65535}}}}},
             {{7, 1, {{.id = kMonoVolume, .type = MIXERCONTROL_CONTROLTYPE_VOLUME, .maximum = 65535}}}, {}}}};
}

// One notice as it arrived. The defaulted comparison lets a test compare a whole vector of
// notices, order included.
struct Received {
    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Received&) const = default;
};

// A caller's window: it takes the notices posted to it from the loop, as a hidden window does.
class RecordingWindow final : public NoticeWindow {
public:
    // The vector is held by reference and has to outlive the window.
    explicit RecordingWindow(std::vector<Received>& received) : received_(received) {}
    void postNotice(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        // The three values are captured by copy because the call that posts has returned by the
        // time the loop runs this. With the window as context, Qt drops a queued call whose window
        // is gone.
        QMetaObject::invokeMethod(
            this, [this, msg, wParam, lParam] { received_.push_back({msg, wParam, lParam}); }, Qt::QueuedConnection);
    }

private:
    std::vector<Received>& received_;
};

class MixerLayerTest : public ::testing::Test {
protected:
    // The card has to be added before the open, which asks for device 0. A failed assertion here
    // keeps the test body from running with a handle of 0.
    void SetUp() override
    {
        sim.addDevice(card());
        sim.mapMidiOut(MIDI_MAPPER, 0);
        ASSERT_EQ(sim.mixerOpen(&handle, 0, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    }

    // Builds a record with the correct sizes, so that a test using it varies just the control, the
    // channels and the values. The values pointer is stored as it is: the caller's array must hold
    // a value per channel and live through the call.
    MIXERCONTROLDETAILS details(std::uint32_t id, std::uint32_t channels, std::int32_t* values,
                                std::uint32_t items = 0)
    {
        return {SIZEOF_MIXERCONTROLDETAILS, id, channels, items, SIZEOF_MIXERCONTROLDETAILS_VALUE, values};
    }

    // The order of these members matters: the window refers to the vector, and the mixer is given
    // the window. Destruction runs backwards, so the mixer goes first and the vector last.
    std::vector<Received> received;
    RecordingWindow window{received};
    SimulatedMixer sim;
    HMIXER handle = 0;
};

TEST_F(MixerLayerTest, OpeningChecksItsFlagsAndArgumentsAndAFailureLeavesTheHandleAlone)
{
    // Each row differs from a valid open in what its text names. Identifier 3 is refused with the
    // MIDI flag because SetUp mapped the MIDI mapper and no output 3.
    const struct {
        const char* what;
        std::uint32_t id;
        bool withWindow;
        std::uint32_t flags;
        MMRESULT expected;
    } cases[] = {
        {"mixer 0 with a window", 0, true, CALLBACK_WINDOW, MMSYSERR_NOERROR},
        {"no callback", 0, false, CALLBACK_NULL, MMSYSERR_NOERROR},
        {"the MIDI mapper", MIDI_MAPPER, true, CALLBACK_WINDOW | MIXER_OBJECTF_MIDIOUT, MMSYSERR_NOERROR},
        {"a mixer that is not there", 1, true, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
        {"a MIDI output without a mixer", 3, true, CALLBACK_WINDOW | MIXER_OBJECTF_MIDIOUT, MMSYSERR_BADDEVICEID},
        {"a function callback", 0, true, 0x00030000, MMSYSERR_INVALFLAG},
        {"a wave output object", 0, true, CALLBACK_WINDOW | 0x10000000, MMSYSERR_INVALFLAG},
        {"a stray bit", 0, true, CALLBACK_WINDOW | 0x1, MMSYSERR_INVALFLAG},
        {"a window callback without a window", 0, false, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker that a refused open must not overwrite: asking for mixer 1 gives
        // MMSYSERR_BADDEVICEID and leaves 77 here.
        HMIXER opened = 77;
        EXPECT_EQ(sim.mixerOpen(&opened, c.id, c.withWindow ? &window : nullptr, 0, c.flags), c.expected);
        if (c.expected == MMSYSERR_NOERROR) {
            EXPECT_NE(opened, 0u);
            // The fixture still holds mixer 0 open, so a second open of the same mixer has to give
            // a handle of its own.
            EXPECT_NE(opened, handle);
            EXPECT_EQ(sim.mixerClose(opened), MMSYSERR_NOERROR);
        } else {
            EXPECT_EQ(opened, 77u);
        }
    }
    // The other arguments are those of the valid first row, so the null handle pointer alone
    // causes the refusal.
    EXPECT_EQ(sim.mixerOpen(nullptr, 0, &window, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM);
}

TEST_F(MixerLayerTest, AClosedOrUnknownHandleIsRefusedByEveryFunction)
{
    ASSERT_EQ(sim.mixerClose(handle), MMSYSERR_NOERROR);
    HMIXER reopened = 0;
    ASSERT_EQ(sim.mixerOpen(&reopened, 0, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    EXPECT_NE(reopened, handle);  // never reused

    // Three kinds of bad handle: one that was closed, zero, and the number after the latest one
    // given out.
    for (HMIXER stale : {handle, HMIXER{0}, reopened + 1}) {
        SCOPED_TRACE(stale);
        MIXERCAPSA caps{};
        // The records below are well formed and name things the card has, so the handle is the one
        // reason to refuse. MMSYSERR_INVALHANDLE then cannot be mistaken for a complaint about an
        // argument.
        MIXERLINEA line{SIZEOF_MIXERLINEA, 0, 0, 0, 0, 0, 0};
        MIXERCONTROLA control{};
        MIXERLINECONTROLSA lookup{SIZEOF_MIXERLINECONTROLSA, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1,
                                  SIZEOF_MIXERCONTROLA, &control};
        std::array<std::int32_t, 2> values{};
        MIXERCONTROLDETAILS asked = details(kVolume, 2, values.data());
        EXPECT_EQ(sim.mixerClose(stale), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(sim.mixerGetDevCapsA(stale, &caps, SIZEOF_MIXERCAPSA), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(sim.mixerGetLineInfoA(stale, &line, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(sim.mixerGetLineControlsA(stale, &lookup, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(sim.mixerGetControlDetailsA(stale, &asked, 0), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(sim.mixerSetControlDetails(stale, &asked, 0), MMSYSERR_INVALHANDLE);
    }
}

TEST_F(MixerLayerTest, CapabilitiesGiveTheNameCutToItsFieldAndTheDestinationCount)
{
    MIXERCAPSA caps{};
    // Filled to the last byte with no terminator, so the string comparison further down also
    // proves that the call wrote one.
    std::fill(std::begin(caps.szPname), std::end(caps.szPname), 'x');
    // The size must match exactly: 47 and 49 lie on either side of the accepted 48, and a larger
    // record is refused as well.
    for (std::uint32_t size : {0u, 47u, 49u}) {
        EXPECT_EQ(sim.mixerGetDevCapsA(handle, &caps, size), MMSYSERR_INVALPARAM) << size;
        EXPECT_EQ(caps.szPname[0], 'x');
    }
    EXPECT_EQ(sim.mixerGetDevCapsA(handle, nullptr, SIZEOF_MIXERCAPSA), MMSYSERR_INVALPARAM);

    ASSERT_EQ(sim.mixerGetDevCapsA(handle, &caps, SIZEOF_MIXERCAPSA), MMSYSERR_NOERROR);
    // The field has 32 characters, so 31 of the name's 47 remain, followed by the terminator.
    EXPECT_STREQ(caps.szPname, "Layer Test Card With A Rather L");
    EXPECT_EQ(caps.cDestinations, 2u);
}

TEST_F(MixerLayerTest, LineInformationForDestinationsAndSources)
{
    const struct {
        const char* what;
        std::uint32_t cbStruct, destination, source, flags;
        MMRESULT expected;
        // Rows that expect an error leave these at zero, and the loop never reads them for such
        // rows. In the speakers row the source index 9 does not matter, since a destination is
        // asked for. A destination's line identifier is its index, while the first source of
        // destination 0 has 0x10000.
        std::uint32_t lineId = 0, type = 0, channels = 0, connections = 0;
    } cases[] = {
        {"speakers", SIZEOF_MIXERLINEA, 0, 9, MIXER_GETLINEINFOF_DESTINATION, 0, 0x0, 4, 2, 1},
        {"second destination", SIZEOF_MIXERLINEA, 1, 0, MIXER_GETLINEINFOF_DESTINATION, 0, 0x1, 7, 1, 0},
        {"synthesizer source", SIZEOF_MIXERLINEA, 0, 0, MIXER_GETLINEINFOF_SOURCE, 0, 0x10000, 0x1004, 2, 0},
        {"no third destination", SIZEOF_MIXERLINEA, 2, 0, MIXER_GETLINEINFOF_DESTINATION, MIXERR_INVALLINE},
        {"no second source", SIZEOF_MIXERLINEA, 0, 1, MIXER_GETLINEINFOF_SOURCE, MIXERR_INVALLINE},
        {"a short record", 167, 0, 0, MIXER_GETLINEINFOF_DESTINATION, MMSYSERR_INVALPARAM},
        {"the wide record", 280, 0, 0, MIXER_GETLINEINFOF_DESTINATION, MMSYSERR_INVALPARAM},
        {"by line identifier", SIZEOF_MIXERLINEA, 0, 0, 2, MMSYSERR_INVALFLAG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last four values are markers in the fields that the call fills in, so a record left
        // alone can be told from one filled with zeros.
        MIXERLINEA line{c.cbStruct, c.destination, c.source, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD};
        const MIXERLINEA before = line;
        EXPECT_EQ(sim.mixerGetLineInfoA(handle, &line, c.flags), c.expected);
        if (c.expected != MMSYSERR_NOERROR) {
            EXPECT_EQ(line.dwLineID, before.dwLineID);
            EXPECT_EQ(line.dwComponentType, before.dwComponentType);
            continue;
        }
        EXPECT_EQ(line.dwLineID, c.lineId);
        EXPECT_EQ(line.dwComponentType, c.type);
        EXPECT_EQ(line.cChannels, c.channels);
        EXPECT_EQ(line.cConnections, c.connections);
    }
    EXPECT_EQ(sim.mixerGetLineInfoA(handle, nullptr, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALPARAM);
}

TEST_F(MixerLayerTest, ControlsAreLookedUpOneByTypeOnALine)
{
    const struct {
        const char* what;
        std::uint32_t cbStruct, lineId, type, count, cbmxctrl, flags;
        MMRESULT expected;
        std::uint32_t id = 0, controlFlags = 0, minimum = 0, maximum = 0;
    } cases[] = {
        {"speaker volume", 24, 0x0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, 2, 0, kVolume, 0, 10, 1000},
        {"speaker mute", 24, 0x0, MIXERCONTROL_CONTROLTYPE_MUTE, 1, 148, 2, 0, kMute, 1, 0, 1},
        {"synthesizer volume", 24, 0x10000, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, 2, 0, kSynthVolume, 0, 0, 65535},
        {"no treble", 24, 0x0, MIXERCONTROL_CONTROLTYPE_TREBLE, 1, 148, 2, MIXERR_INVALCONTROL},
        {"no mute on the source", 24, 0x10000, MIXERCONTROL_CONTROLTYPE_MUTE, 1, 148, 2, MIXERR_INVALCONTROL},
        {"no such source", 24, 0x20000, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, 2, MIXERR_INVALLINE},
        {"no such destination", 24, 0x5, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, 2, MIXERR_INVALLINE},
        {"a short record", 23, 0x0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, 2, MMSYSERR_INVALPARAM},
        {"a short control record", 24, 0x0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 147, 2, MMSYSERR_INVALPARAM},
        {"two controls", 24, 0x0, MIXERCONTROL_CONTROLTYPE_VOLUME, 2, 148, 2, MMSYSERR_INVALPARAM},
        {"all controls", 24, 0x0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, 0, MMSYSERR_INVALFLAG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MIXERCONTROLA control{};
        // The marker shows whether a refused lookup wrote to the control record.
        control.dwControlID = 0xEEEE;
        MIXERLINECONTROLSA lookup{c.cbStruct, c.lineId, c.type, c.count, c.cbmxctrl, &control};
        EXPECT_EQ(sim.mixerGetLineControlsA(handle, &lookup, c.flags), c.expected);
        if (c.expected != MMSYSERR_NOERROR) {
            EXPECT_EQ(control.dwControlID, 0xEEEEu);
            continue;
        }
        EXPECT_EQ(control.cbStruct, SIZEOF_MIXERCONTROLA);
        EXPECT_EQ(control.dwControlID, c.id);
        EXPECT_EQ(control.dwControlType, c.type);
        EXPECT_EQ(control.fdwControl, c.controlFlags);
        EXPECT_EQ(control.cMultipleItems, 0u);
        EXPECT_EQ(control.Bounds.dwMinimum, c.minimum);
        EXPECT_EQ(control.Bounds.dwMaximum, c.maximum);
    }
    // The lookup record is valid in itself; the missing place for the control is what gets
    // refused.
    MIXERLINECONTROLSA noRecord{24, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, 148, nullptr};
    EXPECT_EQ(sim.mixerGetLineControlsA(handle, &noRecord, 2), MMSYSERR_INVALPARAM);
}

TEST_F(MixerLayerTest, DetailsTakeOneChannelOrAllOfTheLinesAndOneChannelReadsTheLargest)
{
    // Sets the simulator's state directly, so that reading is tested without relying on the write
    // call. The two channels differ so that the larger one can be recognised.
    sim.values(kVolume) = {300, 800};
    sim.values(kMute) = {1, 1};
    const struct {
        const char* what;
        std::uint32_t id, channels, items, cbStruct, cbDetails, flags;
        MMRESULT expected;
        // The values expected back. Its length also tells the loop where writing had to stop; it
        // is empty for refused rows, where nothing may be written.
        std::vector<std::int32_t> read;
    } cases[] = {
        {"both channels", kVolume, 2, 0, 24, 4, 0, 0, {300, 800}},
        {"one channel of two", kVolume, 1, 0, 24, 4, 0, 0, {800}},
        {"a uniform control as one", kMute, 1, 0, 24, 4, 0, 0, {1}},
        {"a uniform control by channel", kMute, 2, 0, 24, 4, 0, MMSYSERR_INVALPARAM, {}},
        {"more channels than the line", kVolume, 3, 0, 24, 4, 0, MMSYSERR_INVALPARAM, {}},
        {"no channel", kVolume, 0, 0, 24, 4, 0, MMSYSERR_INVALPARAM, {}},
        {"items the control lacks", kVolume, 2, 3, 24, 4, 0, MMSYSERR_INVALPARAM, {}},
        {"a long record", kVolume, 2, 0, 25, 4, 0, MMSYSERR_INVALPARAM, {}},
        {"wide values", kVolume, 2, 0, 24, 8, 0, MMSYSERR_INVALPARAM, {}},
        {"list texts", kVolume, 2, 0, 24, 4, 1, MMSYSERR_INVALFLAG, {}},
        {"an unknown control", 99, 2, 0, 24, 4, 0, MIXERR_INVALCONTROL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Four places are more than the three channels that the largest request names, so the
        // check one past the expected values stays inside the array.
        std::array<std::int32_t, 4> values{-7, -7, -7, -7};
        MIXERCONTROLDETAILS asked{c.cbStruct, c.id, c.channels, c.items, c.cbDetails, values.data()};
        EXPECT_EQ(sim.mixerGetControlDetailsA(handle, &asked, c.flags), c.expected);
        // For one channel of two, the larger of 300 and 800 is read, so this takes {800} and the
        // next place must still hold -7. For a refused row it takes nothing, and the first place
        // itself must be -7.
        std::vector<std::int32_t> read(values.begin(), values.begin() + static_cast<long>(c.read.size()));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(values[c.read.size()], -7);  // nothing written past what was asked
    }
    MIXERCONTROLDETAILS noValues = details(kVolume, 2, nullptr);
    EXPECT_EQ(sim.mixerGetControlDetailsA(handle, &noValues, 0), MMSYSERR_INVALPARAM);
}

TEST_F(MixerLayerTest, WritesKeepToTheBoundsOneChannelSetsAllAndSwitchesTakeAnyNonZeroAsOn)
{
    const struct {
        const char* what;
        std::uint32_t id, channels;
        std::vector<std::int32_t> sent;
        MMRESULT expected;
        // What the simulator holds after the row. The rows share one mixer and run in order: the
        // second sets both channels to 500, and the three refused rows after it must find that
        // unchanged, so moving a row changes what its neighbours expect.
        std::vector<std::uint32_t> held;
    } cases[] = {
        {"both channels", kVolume, 2, {10, 1000}, 0, {10, 1000}},
        {"one channel sets both", kVolume, 1, {500}, 0, {500, 500}},
        {"below the minimum", kVolume, 2, {9, 500}, MIXERR_INVALVALUE, {500, 500}},
        {"above the maximum", kVolume, 2, {500, 1001}, MIXERR_INVALVALUE, {500, 500}},
        {"negative is far above", kVolume, 1, {-1}, MIXERR_INVALVALUE, {500, 500}},
        {"a switch on", kMute, 1, {5}, 0, {1, 1}},
        {"a switch off", kMute, 1, {0}, 0, {0, 0}},
        {"the mono line", kMonoVolume, 1, {65535}, 0, {65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record needs a pointer to writable values, and the row is const, hence the copy.
        std::vector<std::int32_t> values = c.sent;
        MIXERCONTROLDETAILS given = details(c.id, c.channels, values.data());
        EXPECT_EQ(sim.mixerSetControlDetails(handle, &given, MIXER_SETCONTROLDETAILSF_VALUE), c.expected);
        // Looks at the simulator's own values, because reading one channel back would give just
        // the largest. A sent -1 becomes 4294967295 when taken as unsigned, above the maximum of
        // 1000; a switch sent 5 holds 1 on both channels.
        EXPECT_EQ(sim.values(c.id), c.held);
    }
}

TEST_F(MixerLayerTest, AChangeNoticeReachesEveryOpenHandlesWindowWithItsHandleAndTheControl)
{
    // With the fixture's own handle these make four: one opened through the MIDI mapper, one
    // without a callback and one closed again before the change.
    HMIXER second = 0;
    HMIXER silent = 0;
    HMIXER closed = 0;
    ASSERT_EQ(sim.mixerOpen(&second, MIDI_MAPPER, &window, 0, CALLBACK_WINDOW | MIXER_OBJECTF_MIDIOUT), 0);
    ASSERT_EQ(sim.mixerOpen(&silent, 0, nullptr, 0, CALLBACK_NULL), 0);
    ASSERT_EQ(sim.mixerOpen(&closed, 0, &window, 0, CALLBACK_WINDOW), 0);
    ASSERT_EQ(sim.mixerClose(closed), 0);

    sim.postControlChange(kMute);
    // Posting just queues the notice, so nothing may arrive until the events are processed.
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();

    // The notices come in the order of opening, one per handle although both share a window. The
    // silent and the closed handle add none.
    EXPECT_EQ(received, (std::vector<Received>{{MM_MIXM_CONTROL_CHANGE, handle, kMute},
                                               {MM_MIXM_CONTROL_CHANGE, second, kMute}}));
}

}  // namespace
