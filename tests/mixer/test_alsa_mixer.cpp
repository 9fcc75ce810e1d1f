// The real ALSA mixer under the mixer component, on the test session's PulseAudio null sink: writes reach the
// sink, changes made with pactl come back as notices, the software synthesizer line, and missing or dying servers.
#include "components/cmpMidiMixer.h"
#include "fakes/RecordingShell.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedMediaDevice.h"
#include "fakes/ScriptedOpenDialog.h"
#include "platform/mixer/AlsaMixer.h"
#include "platform/vcl/Application.h"
#include "player/Unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace mixer;

namespace {

std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
            output += chunk;
        pclose(pipe);
    }
    return output;
}

bool soundServer()
{
    return std::system("pactl info >/dev/null 2>&1") == 0;
}

// The default sink's volume per channel, in the server's own units (65536 is full).
std::vector<long> sinkVolume()
{
    const std::string text = run("pactl get-sink-volume @DEFAULT_SINK@");
    static const std::regex channel(R"(([a-z-]+): (\d+) /)");
    std::vector<long> volumes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), channel); it != std::sregex_iterator(); ++it)
        volumes.push_back(std::stol((*it)[2]));
    return volumes;
}

template <class Done>
bool pumpUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

long serverUnits(std::int32_t presented)
{
    return std::lround(presented * 65536.0 / 65535.0);
}

// A component on mixer device 0, active.
struct Opened {
    explicit Opened(Mixer& mixer, std::int32_t deviceId = -2) : mm(nullptr, mixer)
    {
        mm.SetActive(false);
        mm.SetMidiDeviceID(deviceId);
        mm.SetActive(true);
    }
    TMidiMixer mm;
};

class AlsaMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!soundServer())
            GTEST_SKIP() << "no sound server: pactl info fails (run inside scripts/test-session.sh)";
    }
};

TEST_F(AlsaMixerTest, WritingTheSpeakerVolumeSetsTheDefaultSinksVolumePerChannel)
{
    AlsaMixer alsa;
    Opened opened(alsa);
    TMidiMixer& mm = opened.mm;
    ASSERT_TRUE(mm.Present(mcOutputVolume));
    EXPECT_TRUE(mm.Present(mcOutputMute));
    EXPECT_FALSE(mm.Present(mcOutputBass));  // the sound server's mixer has no tone controls
    EXPECT_EQ(mm.Maximum(mcOutputVolume), 65535);
    const TMixerValue before = mm.Value(mcOutputVolume);

    for (const TMixerValue value : {TMixerValue{65535, 65535}, TMixerValue{0, 0}, TMixerValue{32768, 32768},
                                    TMixerValue{20000, 40000}, TMixerValue{6400, 6400}}) {
        SCOPED_TRACE(value.Left);
        mm.SetValue(mcOutputVolume, value);
        const std::vector<long> expected{serverUnits(value.Left), serverUnits(value.Right)};
        EXPECT_TRUE(pumpUntil([&] { return sinkVolume() == expected; }))
            << "pactl reports " << run("pactl get-sink-volume @DEFAULT_SINK@");
    }
    mm.SetValue(mcOutputVolume, before);
}

TEST_F(AlsaMixerTest, TheMainWindowsSliderSetsTheSinksVolumeOnBothChannels)
{
    AlsaMixer alsa;
    ScriptedDialogs dialogs;
    vcl::Application application(dialogs, "vivarido");
    ScriptedOpenDialog openDialog;
    RecordingShell trayShell;
    QTemporaryDir dir;
    const std::vector<long> before = sinkVolume();
    TForm1 form({std::make_unique<ScriptedMediaDevice>(), &openDialog, &trayShell, &alsa,
                 dir.filePath(QStringLiteral("vivarido")).toStdString()});
    EXPECT_EQ(sinkVolume(), before) << "nothing is sent at start";

    for (const int position : {0, 40000, 65535, 6400}) {
        SCOPED_TRACE(position);
        form.tbGVolume->setValue(position);
        const long expected = serverUnits(65535 - position);
        EXPECT_TRUE(pumpUntil([&] { return sinkVolume() == std::vector<long>{expected, expected}; }))
            << "pactl reports " << run("pactl get-sink-volume @DEFAULT_SINK@");
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(AlsaMixerTest, AChangeMadeWithPactlArrivesAsANoticeWithTheNewValue)
{
    AlsaMixer alsa;
    Opened opened(alsa);
    TMidiMixer& mm = opened.mm;
    std::vector<TMixerControlType> seen;
    mm.SetOnControlChange([&](TMidiMixer* sender, TMixerControlType control) {
        EXPECT_EQ(sender, &mm);
        seen.push_back(control);
    });
    const auto saw = [&](TMixerControlType control) {
        return std::find(seen.begin(), seen.end(), control) != seen.end();
    };
    const bool wasAt30 = mm.Value(mcOutputVolume).Left == 19660;

    ASSERT_EQ(std::system(wasAt30 ? "pactl set-sink-volume @DEFAULT_SINK@ 40%"
                                  : "pactl set-sink-volume @DEFAULT_SINK@ 30%"),
              0);
    ASSERT_TRUE(pumpUntil([&] { return saw(mcOutputVolume); }));
    const long units = sinkVolume().at(0);
    EXPECT_NEAR(mm.Value(mcOutputVolume).Left, static_cast<double>(units) * 65535.0 / 65536.0, 1.0);
    EXPECT_EQ(mm.Value(mcOutputVolume).Left, mm.Value(mcOutputVolume).Right);

    ASSERT_EQ(std::system("pactl set-sink-mute @DEFAULT_SINK@ 1"), 0);
    ASSERT_TRUE(pumpUntil([&] { return saw(mcOutputMute); }));
    EXPECT_EQ(mm.Value(mcOutputMute), (TMixerValue{1, 1}));

    seen.clear();
    ASSERT_EQ(std::system("pactl set-sink-mute @DEFAULT_SINK@ 0"), 0);
    ASSERT_TRUE(pumpUntil([&] { return saw(mcOutputMute); }));
    EXPECT_EQ(mm.Value(mcOutputMute), (TMixerValue{0, 0}));
    EXPECT_FALSE(saw(mcOutputVolume));  // only what changed is announced
    std::system("pactl set-sink-volume @DEFAULT_SINK@ 100%");
}

TEST_F(AlsaMixerTest, TheDefaultMixerOpenedAheadServesTheFirstOpenFullyAndLaterOpensAreTheirOwn)
{
    AlsaMixer alsa;
    alsa.openDefaultAhead();
    Opened first(alsa);   // takes over the opening made on the worker thread
    Opened second(alsa);  // opens afresh
    const TMixerValue before = first.mm.Value(mcOutputVolume);
    std::vector<std::pair<TMidiMixer*, TMixerControlType>> seen;
    for (TMidiMixer* mm : {&first.mm, &second.mm})
        mm->SetOnControlChange([&](TMidiMixer* sender, TMixerControlType control) { seen.emplace_back(sender, control); });
    const auto heard = [&](TMidiMixer* mm) {
        return std::find(seen.begin(), seen.end(), std::pair{mm, mcOutputVolume}) != seen.end();
    };

    first.mm.SetValue(mcOutputVolume, {20000, 20000});
    EXPECT_TRUE(pumpUntil([&] { return sinkVolume() == std::vector<long>{serverUnits(20000), serverUnits(20000)}; }));
    EXPECT_TRUE(pumpUntil([&] { return heard(&second.mm); })) << "the other handle hears the write";
    EXPECT_EQ(second.mm.Value(mcOutputVolume), (TMixerValue{20000, 20000}));

    seen.clear();
    ASSERT_EQ(std::system("pactl set-sink-volume @DEFAULT_SINK@ 45%"), 0);
    EXPECT_TRUE(pumpUntil([&] { return heard(&first.mm) && heard(&second.mm); }))
        << "both handles listen to the server's changes";
    EXPECT_EQ(first.mm.Value(mcOutputVolume), second.mm.Value(mcOutputVolume));
    first.mm.SetValue(mcOutputVolume, before);
}

TEST_F(AlsaMixerTest, AMixerWhoseOpeningAheadWasNeverTakenEndsCleanly)
{
    for (int i = 0; i < 3; ++i) {
        AlsaMixer alsa;
        alsa.openDefaultAhead();
        alsa.openDefaultAhead();  // a second call starts nothing more
    }
    AlsaMixer alsa;  // and the server still serves the next one
    Opened opened(alsa);
    EXPECT_TRUE(opened.mm.Active());
}

TEST_F(AlsaMixerTest, WithoutASynthesizerElementTheLineSetsTheSoftwareSynthesizerThatOthersFollow)
{
    AlsaMixer alsa;
    std::vector<SoftwareSynth::Level> heard;
    alsa.softwareSynth().subscribe([&](const SoftwareSynth::Level& level) { heard.push_back(level); });
    Opened writer(alsa, -1);  // the MIDI mapper plays through the default mixer
    Opened follower(alsa, -1);
    std::vector<std::pair<TMidiMixer*, TMixerControlType>> seen;
    for (TMidiMixer* mm : {&writer.mm, &follower.mm})
        mm->SetOnControlChange([&](TMidiMixer* sender, TMixerControlType control) { seen.emplace_back(sender, control); });
    ASSERT_TRUE(writer.mm.Present(mcMidiVolume));
    ASSERT_TRUE(writer.mm.Present(mcMidiMute));
    EXPECT_EQ(writer.mm.Value(mcMidiVolume), (TMixerValue{65535, 65535}));
    EXPECT_EQ(writer.mm.Maximum(mcMidiMute), 1);

    writer.mm.SetValue(mcMidiVolume, {30000, 12345});  // one channel: only Left is sent
    writer.mm.SetValue(mcMidiMute, {1, 0});
    QCoreApplication::processEvents();

    EXPECT_EQ(heard, (std::vector<SoftwareSynth::Level>{{30000, false}, {30000, true}}));
    EXPECT_EQ(seen, (std::vector<std::pair<TMidiMixer*, TMixerControlType>>{{&follower.mm, mcMidiVolume},
                                                                           {&follower.mm, mcMidiMute}}));
    EXPECT_EQ(follower.mm.Value(mcMidiVolume), (TMixerValue{30000, 30000}));
    EXPECT_EQ(follower.mm.Value(mcMidiMute), (TMixerValue{1, 1}));
    EXPECT_THROW(writer.mm.SetValue(mcMidiVolume, {65536, 0}), EMMError);
    EXPECT_EQ(alsa.softwareSynth().level().volume, 30000u);
}

TEST_F(AlsaMixerTest, AServerThatDiesLeavesClearErrorsAndAQuietLoop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime + QStringLiteral("/pulse"));
    QFile script(dir.filePath(QStringLiteral("pa.pa")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("load-module module-native-protocol-unix\nload-module module-null-sink sink_name=doomed\n"
                 "set-default-sink doomed\n");
    script.close();
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime + QStringLiteral("/pulse"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("state")));
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--file=") + script.fileName(),
                  QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no")});
    ASSERT_TRUE(server.waitForStarted());
    const std::string socket = "unix:" + (runtime + QStringLiteral("/pulse/native")).toStdString();
    ASSERT_TRUE(pumpUntil([&] { return std::system(("pactl -s " + socket + " info >/dev/null 2>&1").c_str()) == 0; }));

    const std::string previous = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", socket.c_str(), 1);
    {
        AlsaMixer alsa;
        Opened opened(alsa);
        TMidiMixer& mm = opened.mm;
        ASSERT_TRUE(mm.Active());
        mm.SetValue(mcOutputVolume, {1000, 1000});

        server.kill();
        server.waitForFinished();
        // Whatever the dead connection wakes, the loop must go on and the next write must fail plainly.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents();
        try {
            mm.SetValue(mcOutputVolume, {2000, 2000});
            ADD_FAILURE() << "written to a dead server";
        } catch (const EMMError& error) {
            EXPECT_STREQ(error.what(), "Multimedia System Error 6 - No device driver present in mixerSetControlDetails");
        }
        mm.SetActive(false);
    }
    if (previous.empty())
        unsetenv("PULSE_SERVER");
    else
        setenv("PULSE_SERVER", previous.c_str(), 1);
}

// Needs neither server nor card: runs everywhere but on a machine with a sound card.
TEST(AlsaMixerWithoutServer, OpeningWithNoServerAndNoCardFailsWithABadDeviceIdentifier)
{
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound card";
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous ? previous : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);

    // The same whether the default mixer was opened in place or ahead on a worker thread.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "opened ahead" : "opened in place");
        AlsaMixer alsa;
        if (ahead)
            alsa.openDefaultAhead();
        const struct {
            std::uint32_t id;
            std::uint32_t flags;
        } cases[] = {{0, CALLBACK_NULL}, {1, CALLBACK_NULL}, {MIDI_MAPPER, MIXER_OBJECTF_MIDIOUT},
                     {0, MIXER_OBJECTF_MIDIOUT}, {1, MIXER_OBJECTF_MIDIOUT}};
        for (const auto& c : cases) {
            HMIXER handle = 0;
            EXPECT_EQ(alsa.mixerOpen(&handle, c.id, nullptr, 0, c.flags), MMSYSERR_BADDEVICEID) << c.id;
            EXPECT_EQ(handle, 0u);
        }
        AlsaMixer another;
        if (ahead)
            another.openDefaultAhead();
        TMidiMixer mm(nullptr, another);
        mm.SetActive(false);
        mm.SetMidiDeviceID(-2);
        try {
            mm.SetActive(true);
            ADD_FAILURE() << "opened";
        } catch (const EMMError& error) {
            EXPECT_STREQ(error.what(), "Multimedia System Error 2 - Device ID out of range in mixerOpen");
        }
        EXPECT_FALSE(mm.Active());
    }

    if (previous)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

}  // namespace
