// The real ALSA mixer under the mixer component, on the test session's PulseAudio null sink: writes reach the
// sink, changes made with pactl come back as notices, the software synthesizer line, and missing or dying servers.
#include "components/cmpMidiMixer.h"
#include "fakes/RecordingShell.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedMediaDevice.h"
#include "fakes/ScriptedOpenDialog.h"
#include "platform/mixer/AlsaMixer.h"
#include "platform/vcl/Application.h"
#include "player/MainWindowControls.h"
#include "player/Unit1.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace mixer;
using testsupport::waitFor;

namespace {

// Returns what the command wrote to its standard output, final newline included. The exit status
// is dropped and a pipe that cannot be opened gives an empty string, so callers judge success by
// the text.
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

// The name of the server's default sink, whatever the session called it.
std::string defaultSink()
{
    // The newline has to go because the name is pasted into the middle of further shell commands.
    // Without an answering server the result is empty.
    std::string name = run("pactl get-default-sink");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// A sink's volume per channel, in the server's own units (65536 is full); `pactl` may name another server.
std::vector<long> sinkVolume(const std::string& sink = "@DEFAULT_SINK@", const std::string& pactl = "pactl")
{
    // Errors are silenced and a sink that does not exist gives an empty list. That equals no
    // expected volume, so a polling test simply tries again.
    const std::string text = run(pactl + " get-sink-volume " + sink + " 2>/dev/null");
    // Picks the raw number out of each channel's entry: "front-left: 32768 / 50%" yields 32768.
    // The volumes come in the order in which pactl lists the channels.
    static const std::regex channel(R"(([a-z-]+): (\d+) /)");
    std::vector<long> volumes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), channel); it != std::sregex_iterator(); ++it)
        volumes.push_back(std::stol((*it)[2]));
    return volumes;
}

// Converts from the component's scale, which ends at 65535, to the server's, which ends at 65536,
// rounding to the nearest unit. So 65535 becomes 65536, 40000 becomes 40001, and 20000 stays
// 20000.
long serverUnits(std::int32_t presented)
{
    return std::lround(presented * 65536.0 / 65535.0);
}

// A null sink loaded for a test, with its channel map; unloaded again with the server's default given back.
class TestSink {
public:
    // The old default is read in the initializer list, before the body loads the module, so a
    // default changed by the new sink cannot be mistaken for the one to restore.
    TestSink(const std::string& name, const std::string& options = "")
        : name_(name), previousDefault_(defaultSink())
    {
        // On success pactl prints the index of the new module, which the destructor needs to
        // unload it. On failure nothing is printed there, which is why loaded() looks for a
        // leading digit.
        module_ = run("pactl load-module module-null-sink sink_name=" + name + " " + options);
    }
    ~TestSink()
    {
        // The default is given back before the module goes, so the server does not have to pick a
        // new default itself when this sink disappears.
        std::system(("pactl set-default-sink " + previousDefault_).c_str());
        std::system(("pactl unload-module " + module_).c_str());
    }
    // A copy would unload the same module a second time and set the default again.
    TestSink(const TestSink&) = delete;
    TestSink& operator=(const TestSink&) = delete;

    bool loaded() const { return !module_.empty() && std::isdigit(static_cast<unsigned char>(module_[0])); }
    void makeDefault() const { std::system(("pactl set-default-sink " + name_).c_str()); }

private:
    std::string name_;
    std::string previousDefault_;
    std::string module_;
};

// A PulseAudio server of a test's own, which the test may empty or kill; the program's ALSA and server
// connections go to it while it lives.
class PrivateServer {
public:
    // Writes a start script, runs the server with its files in a temporary folder, waits until it
    // answers, and only then points PULSE_SERVER at it. Tests learn from answering() whether that
    // worked.
    explicit PrivateServer(const std::string& script)
    {
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime + QStringLiteral("/pulse"));
        QFile file(dir_.filePath(QStringLiteral("pa.pa")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The protocol module opens the socket that clients connect to. Since -n keeps the server
        // from reading its default script, the test's own lines are the only others loaded.
        file.write(("load-module module-native-protocol-unix\n" + script).c_str());
        file.close();
        // Runtime and state folders of its own keep this server from meeting the session's server
        // at the same socket or sharing its remembered volumes and default sink.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime + QStringLiteral("/pulse"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.filePath(QStringLiteral("state")));
        server_.setProcessEnvironment(environment);
        // Without daemonizing, the server stays the direct child of this QProcess, so kill() hits
        // the right process. An idle time of -1 keeps it from leaving when no client is connected.
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                       QStringLiteral("--file=") + file.fileName(), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--use-pid-file=no")});
        // The socket lies below PULSE_RUNTIME_PATH as set above. It must be known before the wait
        // below, because pactl() builds its command from it.
        socket_ = "unix:" + (runtime + QStringLiteral("/pulse/native")).toStdString();
        // An unset variable is remembered as an empty string, and the destructor then removes the
        // variable again.
        previous_ = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
        // A started process does not yet listen, so after waitForStarted the server is polled
        // until pactl gets an answer. If the process never starts, the polling is skipped.
        answering_ = server_.waitForStarted()
            && waitFor([&] { return std::system((pactl() + " info >/dev/null 2>&1").c_str()) == 0; });
        // From here on, new connections of this process and of the commands it starts go to the
        // private server, including a plain pactl without -s.
        setenv("PULSE_SERVER", socket_.c_str(), 1);
    }
    ~PrivateServer()
    {
        // A test may have killed the server already; killing a process that is no longer running
        // does nothing. The variable is restored afterwards, so the fixture's TearDown speaks to
        // the session's server again.
        kill();
        if (previous_.empty())
            unsetenv("PULSE_SERVER");
        else
            setenv("PULSE_SERVER", previous_.c_str(), 1);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool answering() const { return answering_; }
    std::string pactl() const { return "pactl -s " + socket_; }
    int command(const std::string& arguments) const { return std::system((pactl() + " " + arguments).c_str()); }
    void kill()
    {
        // Waiting after the kill makes sure the process is gone on return, so a test can rely on
        // the connections being dead from then on.
        server_.kill();
        server_.waitForFinished();
    }

private:
    QTemporaryDir dir_;
    QProcess server_;
    std::string socket_;
    std::string previous_;
    bool answering_ = false;
};

// Counts the socket notices that wake the event loop.
class SocketWakes : public QObject {
public:
    // Installed on the application object, the filter sees the events of objects throughout the
    // main thread, so it counts wakes without knowing who owns the socket notifiers.
    SocketWakes() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketWakes() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // SockAct is the event a socket notifier receives when its descriptor is ready. Returning
        // false afterwards lets the event go on to its receiver, so counting changes nothing.
        if (event->type() == QEvent::SockAct)
            ++count;
        return false;
    }
};

// Runs the event loop, sleeping while nothing happens, for the time given.
void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A component on mixer device 0, active.
struct Opened {
    // The device number is set while the component is closed, and the last SetActive does the
    // opening. It throws EMMError when the mixer cannot be opened, so the construction of this
    // struct can throw too.
    explicit Opened(Mixer& mixer, std::int32_t deviceId = -2) : mm(nullptr, mixer)
    {
        mm.SetActive(false);
        mm.SetMidiDeviceID(deviceId);
        mm.SetActive(true);
    }
    TMidiMixer mm;
};

// A component on the default mixer of a private server, started with the script.
struct OnPrivateServer {
    // The order of the members matters. The server sets PULSE_SERVER before the mixer and the
    // component connect, and on the way out the component closes first, then the mixer, and the
    // server goes last.
    explicit OnPrivateServer(const std::string& script) : server(script), opened(alsa) {}
    PrivateServer server;
    AlsaMixer alsa;
    Opened opened;
};

// The main window on the real mixer, the rest of its platform scripted.
struct MainWindowOnAlsa {
    // The form receives pointers to the dialog, the shell and the mixer, so it is declared last:
    // it is built after them and destroyed before them. The mixer belongs to the caller and must
    // outlive the window.
    explicit MainWindowOnAlsa(AlsaMixer& alsa)
        : form({std::make_unique<ScriptedMediaDevice>(), &openDialog, &trayShell, &alsa,
                dir.filePath(QStringLiteral("vivarido")).toStdString()})
    {
    }
    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "vivarido"};
    ScriptedOpenDialog openDialog;
    RecordingShell trayShell;
    QTemporaryDir dir;
    TForm1 form;
};

class AlsaMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs. With no name stored in
        // speakers it then has nothing to restore.
        if (!soundServer())
            GTEST_SKIP() << "no sound server: pactl info fails (run inside scripts/test-session.sh)";
        speakers = defaultSink();
    }
    // The session's speakers back at full level, unmuted and the default: later tests listen to what they play.
    void TearDown() override
    {
        // The commands are joined with &&, so a sink that has vanished stops the chain at its
        // first step.
        if (soundServer() && !speakers.empty())
            std::system(("pactl set-sink-volume " + speakers + " 100% && pactl set-sink-mute " + speakers +
                         " 0 && pactl set-default-sink " + speakers)
                            .c_str());
    }
    // The sink that is the default as the test starts.
    std::string speakers;
};

// Writes through the component and reads back with pactl, an independent client, so a value merely
// remembered by the mixer would not pass.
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

    // Full, silent, middle, uneven and quiet. The uneven pair would show channels that are swapped
    // or merged: it has to arrive as 20000 and 40001 units.
    for (const TMixerValue value : {TMixerValue{65535, 65535}, TMixerValue{0, 0}, TMixerValue{32768, 32768},
                                    TMixerValue{20000, 40000}, TMixerValue{6400, 6400}}) {
        SCOPED_TRACE(value.Left);
        mm.SetValue(mcOutputVolume, value);
        const std::vector<long> expected{serverUnits(value.Left), serverUnits(value.Right)};
        // The write reaches the server a moment after SetValue returns, hence the polling.
        // Comparing whole lists also requires the default sink to have exactly two channels.
        EXPECT_TRUE(waitFor([&] { return sinkVolume() == expected; }))
            << "pactl reports " << run("pactl get-sink-volume @DEFAULT_SINK@");
    }
    mm.SetValue(mcOutputVolume, before);
}

TEST_F(AlsaMixerTest, TheMainWindowsSliderSetsTheSinksVolumeOnBothChannels)
{
    AlsaMixer alsa;
    // Read before the window exists, so a volume sent while the form is being built would show in
    // the comparison.
    const std::vector<long> before = sinkVolume();
    MainWindowOnAlsa window(alsa);
    TForm1& form = window.form;
    EXPECT_EQ(sinkVolume(), before) << "nothing is sent at start";

    for (const int position : {0, 40000, 65535, 6400}) {
        SCOPED_TRACE(position);
        // The slider runs upside down: position 0 is full volume and 65535 is silence. Position
        // 40000 means 25535 on the component's scale, and 25535 units at the server as well.
        ui(form).tbGVolume->setValue(position);
        const long expected = serverUnits(65535 - position);
        EXPECT_TRUE(waitFor([&] { return sinkVolume() == std::vector<long>{expected, expected}; }))
            << "pactl reports " << run("pactl get-sink-volume @DEFAULT_SINK@");
    }
    EXPECT_TRUE(window.dialogs.shown().empty());
}

// Here the change comes from outside: pactl alters the sink, and the component has to report it
// and then return the new value.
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
    // A volume set to what it already is would bring no notice. A sink at 30 % shows as 19660
    // here, and in that case the test goes to 40 % instead.
    const bool wasAt30 = mm.Value(mcOutputVolume).Left == 19660;

    ASSERT_EQ(std::system(wasAt30 ? "pactl set-sink-volume @DEFAULT_SINK@ 40%"
                                  : "pactl set-sink-volume @DEFAULT_SINK@ 30%"),
              0);
    ASSERT_TRUE(waitFor([&] { return saw(mcOutputVolume); }));
    const long units = sinkVolume().at(0);
    // The expected value is worked out backwards from the server's units. Rounding between the two
    // scales may cost one step, hence the tolerance of 1.
    EXPECT_NEAR(mm.Value(mcOutputVolume).Left, static_cast<double>(units) * 65535.0 / 65536.0, 1.0);
    EXPECT_EQ(mm.Value(mcOutputVolume).Left, mm.Value(mcOutputVolume).Right);

    ASSERT_EQ(std::system("pactl set-sink-mute @DEFAULT_SINK@ 1"), 0);
    ASSERT_TRUE(waitFor([&] { return saw(mcOutputMute); }));
    EXPECT_EQ(mm.Value(mcOutputMute), (TMixerValue{1, 1}));

    // Earlier volume and mute notices are dropped, so what is seen from here on can only come from
    // the unmuting.
    seen.clear();
    ASSERT_EQ(std::system("pactl set-sink-mute @DEFAULT_SINK@ 0"), 0);
    ASSERT_TRUE(waitFor([&] { return saw(mcOutputMute); }));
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
    // Both components report into one list together with their sender, so the test can tell which
    // of the two handles heard a change.
    for (TMidiMixer* mm : {&first.mm, &second.mm})
        mm->SetOnControlChange([&](TMidiMixer* sender, TMixerControlType control) { seen.emplace_back(sender, control); });
    const auto heard = [&](TMidiMixer* mm) {
        return std::find(seen.begin(), seen.end(), std::pair{mm, mcOutputVolume}) != seen.end();
    };

    first.mm.SetValue(mcOutputVolume, {20000, 20000});
    EXPECT_TRUE(waitFor([&] { return sinkVolume() == std::vector<long>{serverUnits(20000), serverUnits(20000)}; }));
    EXPECT_TRUE(waitFor([&] { return heard(&second.mm); })) << "the other handle hears the write";
    EXPECT_EQ(second.mm.Value(mcOutputVolume), (TMixerValue{20000, 20000}));

    // The list may hold notices of the first write for both handles, so it is emptied before the
    // change made from outside.
    seen.clear();
    ASSERT_EQ(std::system("pactl set-sink-volume @DEFAULT_SINK@ 45%"), 0);
    EXPECT_TRUE(waitFor([&] { return heard(&first.mm) && heard(&second.mm); }))
        << "both handles listen to the server's changes";
    // The two handles are compared with each other rather than with a number, which keeps the
    // rounding of 45 % out of the test.
    EXPECT_EQ(first.mm.Value(mcOutputVolume), second.mm.Value(mcOutputVolume));
    first.mm.SetValue(mcOutputVolume, before);
}

TEST_F(AlsaMixerTest, AMixerWhoseOpeningAheadWasNeverTakenEndsCleanly)
{
    // Each pass destroys its mixer right after the calls, when the opening may still be under way
    // on the worker thread. The destructor has to cope with that as well as with an opening that
    // is finished.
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
    // The software synthesizer's level belongs to the mixer object, not to a handle. That is why a
    // listener here and a second component both learn of what the first one writes.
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
    // Gives notices still waiting in the event queue their turn before the exact lists are
    // compared.
    QCoreApplication::processEvents();

    // Each write reports the whole level, not just the changed part: the mute arrives with the
    // 30000 set before it.
    EXPECT_EQ(heard, (std::vector<SoftwareSynth::Level>{{30000, false}, {30000, true}}));
    // The writer is missing from the list because a handle is not told of its own writes.
    EXPECT_EQ(seen, (std::vector<std::pair<TMidiMixer*, TMixerControlType>>{{&follower.mm, mcMidiVolume},
                                                                           {&follower.mm, mcMidiMute}}));
    // The line has one channel, so the 12345 given for Right is gone and both sides read back as
    // the 30000 given for Left.
    EXPECT_EQ(follower.mm.Value(mcMidiVolume), (TMixerValue{30000, 30000}));
    EXPECT_EQ(follower.mm.Value(mcMidiMute), (TMixerValue{1, 1}));
    // 65536 is one above the maximum. The write is refused with an exception, and the level stays
    // at 30000 as the next check shows.
    EXPECT_THROW(writer.mm.SetValue(mcMidiVolume, {65536, 0}), EMMError);
    EXPECT_EQ(alsa.softwareSynth().level().volume, 30000u);
}

TEST_F(AlsaMixerTest, AServerThatDiesLeavesClearErrorsAndAQuietLoop)
{
    OnPrivateServer mixer("load-module module-null-sink sink_name=doomed\nset-default-sink doomed\n");
    TMidiMixer& mm = mixer.opened.mm;
    ASSERT_TRUE(mm.Active());
    // A write that works first, so the error expected later can be put down to the dead server.
    mm.SetValue(mcOutputVolume, {1000, 1000});

    mixer.server.kill();
    // Whatever the dead connections wake, the loop must go on, fall quiet, and the next write fail plainly.
    runLoopFor(100);
    // Counting starts only after the first 100 ms, so the burst caused by the closing connections
    // is not held against the mixer. A closed socket stays readable, so a notifier left on it
    // would wake the loop again and again.
    SocketWakes wakes;
    runLoopFor(300);
    EXPECT_LT(wakes.count, 10) << "the event loop woke for sockets " << wakes.count << " times in 0.3 s";
    try {
        mm.SetValue(mcOutputVolume, {2000, 2000});
        ADD_FAILURE() << "written to a dead server";
    } catch (const EMMError& error) {
        EXPECT_STREQ(error.what(), "Multimedia System Error 6 - No device driver present in mixerSetControlDetails");
    }
    mm.SetActive(false);
}

TEST_F(AlsaMixerTest, TheSliderFollowsTheDefaultOutputWhenItChangesWhileTheProgramRuns)
{
    AlsaMixer alsa;
    TestSink headset("vivarido_headset");
    ASSERT_TRUE(headset.loaded());
    // The two sinks get different levels, so the value read after the switch tells which of them
    // the mixer follows.
    ASSERT_EQ(std::system(("pactl set-sink-volume " + speakers + " 40% && pactl set-sink-volume vivarido_headset 70%").c_str()), 0);
    alsa.openDefaultAhead();  // as the program starts: the watch too is made on the worker thread
    MainWindowOnAlsa window(alsa);
    TForm1& form = window.form;
    std::vector<TMixerControlType> notices;
    // Set once the window stands, just before the default changes, so the list begins with what
    // the switch brings.
    ui(form).MidiMixer1->SetOnControlChange([&](TMidiMixer*, TMixerControlType control) { notices.push_back(control); });
    const std::vector<long> speakersVolume = sinkVolume(speakers);

    headset.makeDefault();  // the headset plugged in: the desktop's sound goes there now
    ASSERT_TRUE(waitFor([&] { return !notices.empty(); })) << "no word of the new output";
    EXPECT_EQ(notices.front(), mcOutputVolume);
    // 70 % of 65536 is 45875 units, converted here to the component's scale. Had the component
    // stayed on the speakers, it would show their 40 %.
    EXPECT_NEAR(ui(form).MidiMixer1->Value(mcOutputVolume).Left, 45875 * 65535.0 / 65536.0, 1.0);  // the headset's 70 %

    ui(form).tbGVolume->setValue(20000);
    const long expected = serverUnits(65535 - 20000);
    EXPECT_TRUE(waitFor([&] { return sinkVolume("vivarido_headset") == std::vector<long>{expected, expected}; }))
        << "the headset is at " << run("pactl get-sink-volume vivarido_headset");
    // Compared with the level read before the switch: the slider's write must reach the new
    // default sink and leave the old one as it was.
    EXPECT_EQ(sinkVolume(speakers), speakersVolume) << "the speakers nobody listens to were changed";
    EXPECT_TRUE(window.dialogs.shown().empty());
}

TEST_F(AlsaMixerTest, AWriteToAnOutputThatWentAwayFailsUntilAnotherOneComes)
{
    OnPrivateServer mixer("load-module module-null-sink sink_name=only\nset-default-sink only\n");
    const PrivateServer& server = mixer.server;
    TMidiMixer& mm = mixer.opened.mm;
    mm.SetValue(mcOutputVolume, {30000, 30000});

    ASSERT_EQ(server.command("unload-module module-null-sink"), 0);  // the only output unplugged
    std::string failure;
    // The mixer learns of the loss only after a while, and writes may succeed until then. The
    // write is therefore repeated until one fails, and its message is kept for the check below.
    const bool failed = waitFor([&] {
        try {
            mm.SetValue(mcOutputVolume, {31000, 31000});
        } catch (const EMMError& error) {
            failure = error.what();
        }
        return !failure.empty();
    });
    ASSERT_TRUE(failed) << "writes to the vanished output kept succeeding";
    EXPECT_EQ(failure, "Multimedia System Error 6 - No device driver present in mixerSetControlDetails");

    ASSERT_EQ(server.command("load-module module-null-sink sink_name=replugged >/dev/null"), 0);
    ASSERT_EQ(server.command("set-default-sink replugged"), 0);
    const long expected = serverUnits(12345);
    // The same in the other direction: writes may still throw until the new sink has been noticed,
    // so a failure only means another try. The volume is read from the private server, because
    // success alone does not show where the write went.
    EXPECT_TRUE(waitFor([&] {
        try {
            mm.SetValue(mcOutputVolume, {12345, 12345});
        } catch (const EMMError&) {
            return false;
        }
        return sinkVolume("replugged", server.pactl()) == std::vector<long>{expected, expected};
    })) << "the new output is not followed";
    mm.SetActive(false);
}

TEST_F(AlsaMixerTest, OnASurroundOutputEveryChannelFollowsTheSliderAndEachSideItsValue)
{
    // The sink becomes the default before the mixer is made, so the window opens on six channels
    // from the start.
    TestSink surround("vivarido_surround", "channels=6 channel_map=surround-51");
    ASSERT_TRUE(surround.loaded());
    surround.makeDefault();
    AlsaMixer alsa;
    MainWindowOnAlsa window(alsa);
    TForm1& form = window.form;

    ui(form).tbGVolume->setValue(40000);
    // 65535 - 40000 gives 25535, which is also 25535 units, and all six channels must carry it: an
    // even setting has to stay even across the whole output.
    const long level = serverUnits(65535 - 40000);
    // front-left, front-right, rear-left, rear-right, front-center, lfe
    EXPECT_TRUE(waitFor([&] { return sinkVolume("vivarido_surround") == std::vector<long>(6, level); }))
        << run("pactl get-sink-volume vivarido_surround");

    ui(form).MidiMixer1->SetValue(mcOutputVolume, {20000, 40000});
    const long left = serverUnits(20000);
    const long right = serverUnits(40000);
    // Channels that belong to neither side take the mean of the two: 20000 and 40000 give 30000
    // for front-center and lfe, while the rear channels follow their own side.
    const long middle = serverUnits(30000);
    EXPECT_TRUE(waitFor([&] {
        return sinkVolume("vivarido_surround") == std::vector<long>{left, right, left, right, middle, middle};
    })) << run("pactl get-sink-volume vivarido_surround");
    EXPECT_TRUE(window.dialogs.shown().empty());
}

// Needs neither server nor card: runs everywhere but on a machine with a sound card.
TEST(AlsaMixerWithoutServer, OpeningWithNoServerAndNoCardFailsWithABadDeviceIdentifier)
{
    // Without a card the first line of this file says "no soundcards". A file that is absent or
    // empty is taken as no card too, and the test runs.
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound card";
    const char* previous = std::getenv("PULSE_SERVER");
    // Copied because the text getenv points to may not survive the setenv that follows. Later the
    // pointer is only asked whether the variable was set at all.
    const std::string saved = previous ? previous : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);

    // The same whether the default mixer was opened in place or ahead on a worker thread.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "opened ahead" : "opened in place");
        AlsaMixer alsa;
        if (ahead)
            alsa.openDefaultAhead();
        // Both ways of naming a mixer are tried: by its own number, and by a MIDI output with the
        // mapper among them. Each must give the same error.
        const struct {
            std::uint32_t id;
            std::uint32_t flags;
        } cases[] = {{0, CALLBACK_NULL}, {1, CALLBACK_NULL}, {MIDI_MAPPER, MIXER_OBJECTF_MIDIOUT},
                     {0, MIXER_OBJECTF_MIDIOUT}, {1, MIXER_OBJECTF_MIDIOUT}};
        for (const auto& c : cases) {
            HMIXER handle = 0;
            EXPECT_EQ(alsa.mixerOpen(&handle, c.id, nullptr, 0, c.flags), MMSYSERR_BADDEVICEID) << c.id;
            // A failed opening must leave the caller's handle at 0, so nobody goes on with a
            // number that stands for no mixer.
            EXPECT_EQ(handle, 0u);
        }
        // A mixer of its own for the component: the opening made ahead serves a first open, and
        // the calls above have already asked the other mixer for one.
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
            // Through the component the same error code, 2, turns into an exception naming the
            // call that failed, and the component stays inactive.
            EXPECT_STREQ(error.what(), "Multimedia System Error 2 - Device ID out of range in mixerOpen");
        }
        EXPECT_FALSE(mm.Active());
    }

    // Other tests in this process connect through the same variable, so it is put back, or removed
    // if it was not set before.
    if (previous)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

}  // namespace
