// The player's MPRIS interfaces on a real session bus, driven as a remote control drives them.
#include "desktop/BusFixture.h"

#include "desktop/InstanceChannel.h"
#include "desktop/Mpris.h"
#include "desktop/PlayerRemote.h"
#include "desktop/PlaylistIntake.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/MediaPlayer.h"
#include "support/Wait.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using Log = std::vector<std::string>;

// The root interface of MPRIS. The playback methods and properties belong to a second interface,
// whose name is this one with ".Player" added.
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

// --- Who the player is --------------------------------------------------------------------------

TEST_F(BusTest, TheRootInterfaceNamesThePlayerAndWhatItOpens)
{
    // Started without songs: what the player is and what it opens does not depend on the list.
    serve();
    const std::vector<std::pair<const char*, QVariant>> expected = {
        {"Identity", QStringLiteral("Vivarido")},
        {"DesktopEntry", QStringLiteral("vivarido")},
        {"CanQuit", true},
        {"CanRaise", true},
        {"HasTrackList", false},
        {"SupportedUriSchemes", QStringList{QStringLiteral("file")}},
        {"SupportedMimeTypes",
         QStringList{QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"), QStringLiteral("audio/x-ms-wma"),
                     QStringLiteral("application/vnd.ms-asf"), QStringLiteral("audio/midi"),
                     QStringLiteral("audio/flac"), QStringLiteral("audio/ogg"), QStringLiteral("audio/x-vorbis+ogg"),
                     QStringLiteral("audio/x-opus+ogg"), QStringLiteral("audio/mp4"), QStringLiteral("audio/aac"),
                     QStringLiteral("audio/x-wavpack"), QStringLiteral("audio/x-aiff"), QStringLiteral("audio/x-aifc"),
                     QStringLiteral("audio/x-mpegurl"), QStringLiteral("audio/x-scpls")}},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(property(kRoot, QString::fromLatin1(name)), value) << name;
    // Asked with a plain Get call, because the type of the reply is what matters here. LoopStatus
    // is optional in MPRIS, and an error tells a client that the player does not offer it.
    const QDBusMessage loop = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("LoopStatus")});
    EXPECT_EQ(loop.type(), QDBusMessage::ErrorMessage) << "no loop status";
}

// --- Each request against each state of the player ---------------------------------------------

struct RequestCase {
    const char* name;
    // In the last three states the song concerned is b.mp3, the middle one of three, so a step up,
    // a step down and a start from the top each open a different file.
    const char* from;  // "nothing", "added" (a song added, nothing open), "playing", "paused", "stopped"
    const char* method;
    // An openFile line carries the bare file name here, since the test cuts off the temporary
    // folder before comparing.
    Log commands;      // what reaches the device
    int plays;         // the entry open afterwards, -1 for none
    // The state the device must be in afterwards; it tells a pause from a stop, which both leave
    // the song open.
    media::Mode mode;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Requests : public BusTest, public ::testing::WithParamInterface<RequestCase> {};

// Brings the window into the starting state by its own controls, sends one request over the bus,
// and compares the device's commands with those the matching button would give. The reply must be
// a normal one even when the request changes nothing.
TEST_P(Requests, GoThroughTheWindowsOwnHandlers)
{
    const auto& c = GetParam();
    const std::vector<std::string> songs = {song("a.mp3"), song("b.mp3"), song("c.mp3")};
    TForm1& form = serve(songs);
    const std::string from = c.from;
    // Makes the player usable without opening anything. STOP has nothing to stop in this state,
    // and the request must not bring up a message.
    if (from == "added")
        ui(form).Mediaplayer1->SetEnabled(true);
    else if (from != "nothing") {
        // Selecting entry 1 and pressing Button1 plays that very entry, where PLAY would begin
        // with the first.
        ui(form).ListBox1->SetItemIndex(1);
        ui(form).Button1->click();  // b.mp3 plays
        device->advance(5000);
    }
    if (from == "paused")
        form.PlayPause1Click();
    if (from == "stopped")
        ui(form).BitBtn2->click();
    // Forgets the commands that led to the starting state, so the log holds what the request alone
    // has caused.
    device->clearLog();

    const QDBusMessage reply = callPlayer(QString::fromLatin1(c.method));

    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    Log commands = device->log();
    // Turns "openFile /some/folder/c.mp3" into "openFile c.mp3". The full path is checked
    // separately through openName().
    for (auto& line : commands)
        if (line.rfind("openFile ", 0) == 0)
            line = "openFile " + line.substr(line.rfind('/') + 1);
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(device->openName(), c.plays < 0 ? std::string() : songs[static_cast<std::size_t>(c.plays)]);
    EXPECT_EQ(device->mode(), c.mode);
    EXPECT_TRUE(dialogs.shown().empty()) << "no message box";
}

// The commands show which handler ran. Play on a paused song gives "resume" and keeps b.mp3, while
// Play on a stopped one gives "close", "openFile a.mp3" and "play", because PLAY starts at the top
// of the list. Next from a playing song stops before it closes; from a stopped one there is no
// "stop" to send. An index of -1 expects an empty name, so nothing may be open.
INSTANTIATE_TEST_SUITE_P(
    Mpris, Requests,
    ::testing::Values(
        RequestCase{"PlayWithNothingOpenIsPLAY", "nothing", "Play", {"openFile a.mp3", "play"}, 0, media::Mode::Playing},
        RequestCase{"PlayWhilePlayingChangesNothing", "playing", "Play", {}, 1, media::Mode::Playing},
        RequestCase{"PlayWhilePausedResumes", "paused", "Play", {"resume"}, 1, media::Mode::Playing},
        RequestCase{"PlayWhenStoppedIsPLAY", "stopped", "Play", {"close", "openFile a.mp3", "play"}, 0,
                    media::Mode::Playing},
        RequestCase{"PausePauses", "playing", "Pause", {"pause"}, 1, media::Mode::Paused},
        RequestCase{"PauseWhilePausedChangesNothing", "paused", "Pause", {}, 1, media::Mode::Paused},
        RequestCase{"PauseWithNothingOpenChangesNothing", "nothing", "Pause", {}, -1, media::Mode::NotReady},
        RequestCase{"PlayPausePauses", "playing", "PlayPause", {"pause"}, 1, media::Mode::Paused},
        RequestCase{"PlayPauseResumes", "paused", "PlayPause", {"resume"}, 1, media::Mode::Playing},
        RequestCase{"PlayPauseWhenStoppedIsPLAY", "stopped", "PlayPause", {"close", "openFile a.mp3", "play"}, 0,
                    media::Mode::Playing},
        RequestCase{"StopIsSTOP", "playing", "Stop", {"stop"}, 1, media::Mode::Stopped},
        RequestCase{"StopWithNothingOpenSaysNothing", "added", "Stop", {}, -1, media::Mode::NotReady},
        RequestCase{"NextIsNEXT", "playing", "Next", {"stop", "close", "openFile c.mp3", "play"}, 2,
                    media::Mode::Playing},
        RequestCase{"NextBeforeAnythingPlayedDoesNothing", "nothing", "Next", {}, -1, media::Mode::NotReady},
        RequestCase{"PreviousPlaysTheEntryAboveTheSelection", "playing", "Previous",
                    {"stop", "close", "openFile a.mp3", "play"}, 0, media::Mode::Playing}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Steps over both ends of the list. Selection and CurrentSong must both follow to index 2: if
// CurrentSong had stayed at 0, the Next below would open b.mp3 instead of wrapping to a.mp3.
TEST_F(BusTest, PreviousFromTheFirstEntryPlaysTheLastAndPlayGoesOnFromThere)
{
    const std::vector<std::string> songs = {song("a.mp3"), song("b.mp3"), song("c.mp3")};
    TForm1& form = serve(songs);
    ui(form).BitBtn1->click();  // a.mp3

    callPlayer(QStringLiteral("Previous"));
    EXPECT_EQ(device->openName(), songs[2]);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(CurrentSong, 2);

    callPlayer(QStringLiteral("Next"));
    EXPECT_EQ(device->openName(), songs[0]) << "NEXT wraps back";
}

TEST_F(BusTest, PreviousOnACdGoesBackATrackAsTheStripDoes)
{
    // Three tracks of 60000 milliseconds each. The playlist holds a song as well, so a Previous
    // that went to the list instead of the disc would be noticed.
    device->insertCD({60000, 60000, 60000});
    TForm1& form = serve({song("a.mp3")});
    ui(form).BitBtn4->click();
    ui(form).BitBtn3->click();  // track 2
    device->clearLog();

    callPlayer(QStringLiteral("Previous"));

    // A disc stays open between its tracks: going from track 2 to track 1 is a seek to 0 followed
    // by play, without a close or an openFile.
    EXPECT_EQ(device->log(), (Log{"seek 0", "play"}));
    EXPECT_EQ(device->openName(), "cdda");
}

TEST_F(BusTest, ARequestThatFailsShowsTheButtonsOwnMessage)
{
    // The broken song stands first, where PLAY begins. One request thus leads through the failure,
    // the message box and NEXT to the good song.
    const std::string broken = brokenSong("broken.mp3");
    const std::string good = song("good.mp3");
    serve({broken, good});

    callPlayer(QStringLiteral("Play"));

    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Having trouble playing song."});
    EXPECT_EQ(device->openName(), good) << "PLAY's failure ran NEXT";
}

// --- Telling changes ----------------------------------------------------------------------------

TEST_F(BusTest, AButtonPressIsToldWithTheSongsMetadata)
{
    // The length is in milliseconds. MPRIS counts in microseconds, so the 90000 given here is
    // expected as 90000000 below.
    const std::string a = song("a.mp3", 90000);
    device->setTags(a, {"Morning", "The Band", "First Light"});
    const std::string b = song("b b.mp3", 30000);
    TForm1& form = serve({a, b});
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")), QStringLiteral("Stopped"));
    EXPECT_TRUE(asMap(playerProperty(QStringLiteral("Metadata"))).isEmpty());
    // Drops whatever was told while the player started, so the counts below belong to the button
    // press.
    recorder.clear();

    ui(form).BitBtn1->click();
    settleBus();

    // A press goes through several steps, such as opening the file and starting it. They must
    // arrive together, or a client would see half of the change, for example a new title with the
    // status still Stopped.
    ASSERT_EQ(recorder.changes.size(), 1u) << "one change told for one press";
    const QVariantMap& told = recorder.changes.front();
    EXPECT_EQ(told.value(QStringLiteral("PlaybackStatus")), QStringLiteral("Playing"));
    EXPECT_EQ(told.value(QStringLiteral("CanSeek")), true);
    const QVariantMap metadata = asMap(told.value(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")), QStringLiteral("Morning"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")), QStringList{QStringLiteral("The Band")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")), QStringLiteral("First Light"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 90000000);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString().toStdString(), "file://" + a);
    // Kept to be compared with the id of the next song. Clients use it to say which song a
    // SetPosition is meant for, so two songs played one after the other must not share one.
    const auto track = metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    EXPECT_FALSE(track.path().isEmpty());
    EXPECT_EQ(asMap(playerProperty(QStringLiteral("Metadata"))), metadata) << "the property says the same";

    // A song without tags is named by its file; a name with a blank is escaped in its address.
    recorder.clear();
    // NEXT moves to the song without tags.
    ui(form).BitBtn3->click();
    settleBus();
    ASSERT_EQ(recorder.changes.size(), 1u);
    const QVariantMap next = asMap(recorder.changes.front().value(QStringLiteral("Metadata")));
    EXPECT_EQ(next.value(QStringLiteral("xesam:title")), QStringLiteral("b b.mp3"));
    // The artist is left out altogether when it is unknown, instead of being sent empty.
    EXPECT_FALSE(next.contains(QStringLiteral("xesam:artist")));
    EXPECT_TRUE(next.value(QStringLiteral("xesam:url")).toString().endsWith(QStringLiteral("/b%20b.mp3")));
    EXPECT_NE(next.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(), track);
    // Only what differs from the last telling is sent. One song follows the other here and the
    // status is Playing at both ends, so it must be absent.
    EXPECT_FALSE(recorder.changes.front().contains(QStringLiteral("PlaybackStatus"))) << "still playing";
}

TEST_F(BusTest, TheTimersNextAndARemotesPauseAreTold)
{
    const std::string a = song("a.mp3", 3000);
    const std::string b = song("b.mp3");
    TForm1& form = serve({a, b});
    ui(form).BitBtn1->click();
    settleBus();
    recorder.clear();

    // Moves the device to the very end of the 3000 millisecond song. The timer handler is then
    // called by hand, so the test does not depend on when the real timer fires.
    device->advance(3000);
    form.Timer1Timer();  // the song has ended: NEXT
    settleBus();
    // The number of changes is left open here; the last metadata told is the one that must name
    // the second song.
    ASSERT_FALSE(recorder.changes.empty());
    const QVariantMap metadata = asMap(recorder.valuesOf(QStringLiteral("Metadata")).back());
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString().toStdString(), "file://" + b);
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")), QStringLiteral("Playing"));

    recorder.clear();
    callPlayer(QStringLiteral("Pause"));
    EXPECT_EQ(recorder.valuesOf(QStringLiteral("PlaybackStatus")), std::vector<QVariant>{QStringLiteral("Paused")});
    // The tray menu's Pause is the same handler; resuming from it is told as well.
    recorder.clear();
    // Picked by its place in the menu, so an action put in front of it would make this test
    // trigger another one.
    ui(form).PopupMenu1->actions()[1]->trigger();
    settleBus();
    EXPECT_EQ(recorder.valuesOf(QStringLiteral("PlaybackStatus")), std::vector<QVariant>{QStringLiteral("Playing")});
}

TEST_F(BusTest, TheEndOfASongThatNothingWaitsForIsToldWhenItComes)
{
    const std::string a = song("a.mp3", 400);
    // Served with an empty list, and the song comes from the Open dialog instead.
    TForm1& form = serve();
    openDialog.choose(a);
    // With the playback timer off, no handler of the window runs when the song ends. The remote
    // has to find out for itself that the device has stopped.
    form.Open1Click();  // plays once, with the playback timer off
    settleBus();
    ASSERT_EQ(playerProperty(QStringLiteral("PlaybackStatus")), QStringLiteral("Playing"));
    recorder.clear();

    device->advance(400);  // the device has reached the end; no handler has run
    // Waited for instead of settled, since the change is noticed some time after the end and not
    // in answer to any call. The comparison below then requires it to be told exactly once.
    EXPECT_TRUE(testsupport::waitFor([&] { return !recorder.valuesOf(QStringLiteral("PlaybackStatus")).empty(); }, 3000));
    EXPECT_EQ(recorder.valuesOf(QStringLiteral("PlaybackStatus")), std::vector<QVariant>{QStringLiteral("Stopped")});
}

TEST_F(BusTest, ThePlaylistsFirstSongTellsThatNextAndPlayBecamePossible)
{
    // With an empty list there is nothing to play or to go on to, so both properties begin as
    // false.
    TForm1& form = serve();
    EXPECT_EQ(playerProperty(QStringLiteral("CanPlay")), false);
    EXPECT_EQ(playerProperty(QStringLiteral("CanGoNext")), false);
    recorder.clear();

    ui(form).ListBox1->Items().Add(song("a.mp3"));
    // The list and the enabled player change in two steps, yet the client must get all four
    // properties in one change.
    ui(form).Mediaplayer1->SetEnabled(true);  // as the chooser's ADD does
    settleBus();

    ASSERT_EQ(recorder.changes.size(), 1u);
    const QVariantMap& told = recorder.changes.front();
    for (const char* name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"})
        EXPECT_EQ(told.value(QString::fromLatin1(name)), true) << name;
}

// --- Volume -------------------------------------------------------------------------------------

TEST_F(BusTest, VolumeMovesTheSliderWhoseHandlerSetsTheMixer)
{
    TForm1& form = serve();
    // The slider runs against the volume: volume is 1 minus the slider's value divided by 65535.
    // Its starting value of 6400 therefore reads as about 0.902.
    EXPECT_NEAR(playerProperty(QStringLiteral("Volume")).toDouble(), 1.0 - 6400.0 / 65535.0, 1e-9);

    // For 0.25 the slider goes to three quarters of its range: 65535 times 0.75 is 49151.25, cut
    // to 49151. Volumes outside 0 to 1 are held at the nearer end, so 1.5 acts as 1.0 and -0.5 as
    // 0.0, and they are answered as normal requests.
    const struct {
        double volume;
        int slider;
    } cases[] = {{0.25, 49151}, {1.0, 0}, {0.0, 65535}, {1.5, 0}, {-0.5, 65535}};
    for (const auto& c : cases) {
        mixer.clearLog();
        const QDBusMessage reply = setPlayerProperty(QStringLiteral("Volume"), c.volume);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.volume;
        EXPECT_EQ(ui(form).tbGVolume->value(), c.slider) << c.volume;
        // The mixer runs the right way round, so the slider's value is turned back: 49151 gives
        // 16384. The same value is expected twice in the mixer.
        const std::uint32_t written = static_cast<std::uint32_t>(65535 - c.slider);
        EXPECT_EQ(mixer.values(simulated::kOutVolume), (std::vector<std::uint32_t>{written, written})) << c.volume;
        EXPECT_FALSE(mixer.log().empty()) << "written even where the slider stays: " << c.volume;
    }

    recorder.clear();
    // The division is in whole numbers and gives 32767, just below the middle, so the volume told
    // is a little above one half. The expected value is worked out from the same whole number.
    ui(form).tbGVolume->setValue(65535 / 2);  // the user moves the slider
    settleBus();
    const auto told = recorder.valuesOf(QStringLiteral("Volume"));
    // One move of the slider is one telling; ASSERT guards the front() that follows.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told.front().toDouble(), 1.0 - double(65535 / 2) / 65535.0, 1e-9);
}

// --- Position -----------------------------------------------------------------------------------

TEST_F(BusTest, SeekAndSetPositionMoveTheSongAndAreTold)
{
    const std::string a = song("a.mp3", 60000);
    const std::string b = song("b.mp3");
    TForm1& form = serve({a, b});
    ui(form).BitBtn1->click();
    device->advance(10000);
    // The device counts milliseconds and the bus microseconds, a factor of 1000.
    EXPECT_EQ(playerProperty(QStringLiteral("Position")).toLongLong(), 10000000);

    // Seek moves by an offset: 10 seconds played plus 5 gives 15. The signal that follows carries
    // the new position and not the offset.
    callPlayer(QStringLiteral("Seek"), {qlonglong(5000000)});
    EXPECT_EQ(device->positionMs(), 15000);
    EXPECT_EQ(device->mode(), media::Mode::Playing) << "goes on playing";
    EXPECT_EQ(recorder.seeks, std::vector<qlonglong>{15000000});

    // SetPosition names the song it is meant for. The id is read from the metadata, as a client
    // would do, because its form is the player's own affair.
    const QVariant track = asMap(playerProperty(QStringLiteral("Metadata"))).value(QStringLiteral("mpris:trackid"));
    // A request made for a song that has ended meanwhile must not move the one now playing, so the
    // wrong id leaves the position at 15 seconds.
    callPlayer(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath("/elsewhere")), qlonglong(1000000)});
    EXPECT_EQ(device->positionMs(), 15000) << "another song's position is ignored";
    // 70 seconds in a song of 60. Unlike a Seek past the end, which goes on to the next song, this
    // changes nothing.
    callPlayer(QStringLiteral("SetPosition"), {track, qlonglong(70000000)});
    EXPECT_EQ(device->positionMs(), 15000) << "a place past the end is ignored";

    form.PlayPause1Click();
    // An absolute position of 30 seconds, given while paused; moving must not set the song going
    // again.
    callPlayer(QStringLiteral("SetPosition"), {track, qlonglong(30000000)});
    EXPECT_EQ(device->positionMs(), 30000);
    EXPECT_EQ(device->mode(), media::Mode::Paused) << "stays paused";
    // 30 seconds minus 40 would lie before the start, so the position stops at 0.
    callPlayer(QStringLiteral("Seek"), {qlonglong(-40000000)});
    EXPECT_EQ(device->positionMs(), 0) << "not before the start";
    // Three moves, three signals. The two ignored requests left no trace here, which matters
    // because a client takes the signal as proof of a jump.
    EXPECT_EQ(recorder.seeks, (std::vector<qlonglong>{15000000, 30000000, 0}));

    // From 0 an offset of 90 seconds passes the 60 second end, so this acts as NEXT and opens the
    // second song.
    callPlayer(QStringLiteral("Seek"), {qlonglong(90000000)});
    EXPECT_EQ(device->openName(), b) << "past the end is the next song";
}

TEST_F(BusTest, AJumpMadeOnTheStripIsToldAsASeek)
{
    TForm1& form = serve({song("a.mp3", 60000)});
    ui(form).BitBtn1->click();
    device->advance(20000);
    settleBus();
    recorder.clear();

    // The jump comes from the window's own control and not through the bus. The remote has to
    // notice by itself that the position fell from 20 seconds to 0, or clients that count the time
    // on their own would run on from 20.
    ui(form).Mediaplayer1->button(vcl::btPrev)->click();  // back to the start
    settleBus();

    EXPECT_EQ(recorder.seeks, std::vector<qlonglong>{0});
}

TEST_F(BusTest, ACdHasNoPlaceToSeek)
{
    device->insertCD({60000, 60000});
    TForm1& form = serve();
    ui(form).BitBtn4->click();
    settleBus();
    EXPECT_EQ(playerProperty(QStringLiteral("CanSeek")), false);
    EXPECT_EQ(playerProperty(QStringLiteral("Position")).toLongLong(), 0);
    EXPECT_EQ(asMap(playerProperty(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")),
              QStringLiteral("Audio CD"));
    // Puts the device at a place other than the start, so a Seek that moved it in either direction
    // would show.
    device->advance(5000);
    // Ignored without moving the disc, in keeping with the CanSeek of false told above.
    callPlayer(QStringLiteral("Seek"), {qlonglong(10000000)});
    EXPECT_EQ(device->positionMs(), 5000);
}

// --- Opening, showing, quitting -----------------------------------------------------------------

TEST_F(BusTest, OpenUriAppendsALocalFileAndPlaysIt)
{
    const std::string a = song("a.mp3");
    // The blank in the name shows whether the address is turned back into the right file name.
    const std::string c = song("c d.mp3");
    TForm1& form = serve({a});

    const QDBusMessage reply =
        callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(c)).toString()});

    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The song already there stays: OpenUri adds to the list and then plays what it added, not the
    // first entry.
    EXPECT_EQ(entries(), (std::vector<std::string>{a, c}));
    EXPECT_EQ(device->openName(), c);
    EXPECT_EQ(device->mode(), media::Mode::Playing);
    // The count and the hidden panel are what ADD would leave behind, so opening over the bus
    // brings the window up to date as well.
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("2"));
    EXPECT_FALSE(ui(form).Panel1->isVisible());
}

TEST_F(BusTest, OpenUriOfAnotherPlayersPlaylistAppendsItsFilesAndPlaysTheFirst)
{
    std::filesystem::create_directory(path("album"));
    const std::string a = song("a.mp3");
    const std::string b = song("album/b.flac");
    const std::string c = song("album/c.ogg");
    const std::string list = path("album/list.m3u");
    // The names in the list are relative and must be looked up beside the playlist file, in album,
    // not in the folder the program runs in. Lines that begin with a number sign are no entries.
    std::ofstream(list) << "#EXTM3U\n#EXTINF:2,B\nb.flac\nc.ogg\n";
    serve({a});

    const QDBusMessage reply =
        callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(list)).toString()});

    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(entries(), (std::vector<std::string>{a, b, c}));
    // The first file the playlist gave is played, neither the playlist itself nor the entry that
    // was there before.
    EXPECT_EQ(device->openName(), b);
    EXPECT_EQ(device->mode(), media::Mode::Playing);
}

TEST_F(BusTest, OpenUriOfAFolderAppendsTheSongsBelowItAndPlaysTheFirst)
{
    const std::string a = song("a.mp3");
    const std::string two = song("Music/Artist/Album/2 Two.mp3");
    const std::string ten = song("Music/Artist/Album/10 Ten.mp3");
    const std::string loose = song("Music/Artist/loose.ogg");
    TForm1& form = serve({a});

    const QDBusMessage reply =
        callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(path("Music"))).toString()});

    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // loose.ogg comes first because it lies directly in Artist while the others lie one folder
    // deeper; within Album, 2 comes before 10.
    EXPECT_EQ(entries(), (std::vector<std::string>{a, loose, two, ten}));
    EXPECT_EQ(device->openName(), loose);
    EXPECT_EQ(device->mode(), media::Mode::Playing);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("4"));

    std::filesystem::create_directories(path("Empty/Inner"));
    const QDBusMessage empty =
        callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(path("Empty"))).toString()});
    // OpenUri gives its outcome in the reply, so a folder without songs is an error to the caller,
    // with the same wording as on standard error but without the program's name.
    EXPECT_EQ(empty.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(empty.errorMessage().toStdString(), path("Empty") + ": the folder holds no media files");
}

TEST_F(BusTest, OpenUriRefusesWhatIsNotALocalFile)
{
    const QString a = QUrl::fromLocalFile(QString::fromStdString(song("a.mp3"))).toString();
    serve();
    // Five ways to be refused: another scheme, a file on another host, a name that does not exist,
    // and an existing name followed by an escaped NUL or line break. The last two matter because a
    // NUL cut off too early would leave the valid name of a.mp3.
    const QString refused[] = {QStringLiteral("http://example.org/song.mp3"),
                               QStringLiteral("file://otherhost/music/song.mp3"),
                               QUrl::fromLocalFile(QString::fromStdString(path("missing.mp3"))).toString(),
                               a + QStringLiteral("%00"), a + QStringLiteral("%0A")};
    ::testing::internal::CaptureStderr();
    for (const QString& uri : refused) {
        const QDBusMessage reply = callPlayer(QStringLiteral("OpenUri"), {uri});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << uri.toStdString();
        // The same error name for all five, so a client can tell a bad address from a player that
        // is not there.
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(entries().empty());
    // Three lines for five refusals: the two addresses that name no local file are answered on the
    // bus alone. The hidden characters are written as \x00 and \x0A, which keeps each report to a
    // single line.
    EXPECT_TRUE(device->log().empty());
    // A name that hides a NUL or a line break is said in one line each, as a missing one is.
    EXPECT_EQ(said, "vivarido: " + path("missing.mp3") + ": No such file or directory\n"
                    "vivarido: " + path("a.mp3") + "\\x00: a file name with a NUL character cannot be added to the playlist\n"
                    "vivarido: " + path("a.mp3") + "\\x0A: a file name with a line break cannot be added to the playlist\n");
}

// A playlist that cannot be read, or holds none, is one line on standard error, and the list the player had
// stays; the player answers on.
TEST_F(BusTest, APlaylistThatCannotBeReadIsOneLineAndTheListStays)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    const std::string memory = path("memory.m3u");
    const std::string pages = path("pages.m3u");
    const std::string huge = path("huge.pls");
    // Both links have a playlist's extension but lead to kernel files. Reading the first fails
    // with an input/output error although it can be opened; the second can be read but yields no
    // usable name.
    std::filesystem::create_symlink("/proc/self/mem", memory);
    std::filesystem::create_symlink("/proc/self/pagemap", pages);
    // 64 shifted left by 20 is 67108864 bytes of the same letter without a line break. As the
    // expected message says, the search for an entry ends after the first megabyte, so the size of
    // the file does not hold up the player.
    std::ofstream(huge, std::ios::binary) << std::string(64 << 20, 'x');
    serve({a});
    // The second way in: the Open method by which a later start of the program hands its files to
    // the one running. It takes raw bytes, since file names need not be valid UTF-8.
    QDBusMessage handOver = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kMprisServiceName), QString::fromLatin1(desktop::kInstanceObjectPath),
        QString::fromLatin1(desktop::kInstanceInterface), QStringLiteral("Open"));
    // An unusable playlist followed by a good song: the first must not keep the second from
    // joining.
    handOver << QVariant::fromValue(QByteArrayList{QByteArray::fromStdString(pages), QByteArray::fromStdString(b)});

    ::testing::internal::CaptureStderr();
    const QDBusMessage unreadable =
        callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(memory)).toString()});
    const QDBusMessage noPlaylist =
        callPlayer(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(huge)).toString()});
    // BlockWithGui keeps the event loop turning during the call. The player that has to answer
    // lives on this same thread, so a plain blocking call would wait for a reply that could not be
    // sent.
    const QDBusMessage handedOver = clientBus.call(handOver, QDBus::BlockWithGui, 5000);
    // The hand-over is answered at once; its files are read after.
    const bool joined = testsupport::waitFor([&] { return entries().size() == 2; });
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(joined);
    EXPECT_EQ(unreadable.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unreadable.errorMessage().toStdString(), memory + ": Input/output error");
    EXPECT_EQ(noPlaylist.errorMessage().toStdString(), huge + ": not a playlist: no entry in its first megabyte");
    EXPECT_EQ(handedOver.type(), QDBusMessage::ReplyMessage) << handedOver.errorMessage().toStdString();
    EXPECT_EQ(entries(), (std::vector<std::string>{a, b}));
    // The hand-over plays the first file that joined, which is b because the playlist before it
    // gave nothing.
    EXPECT_EQ(device->openName(), b);
    // One line for each of the three files in the order of the requests; the hand-over's line
    // comes last because its files are read after it was answered.
    EXPECT_EQ(said, "vivarido: " + memory + ": Input/output error\n"
                    "vivarido: " + huge + ": not a playlist: no entry in its first megabyte\n"
                    "vivarido: " + pages + ": the playlist names no file that can be added\n");
    // An ordinary request is still answered after all three failures.
    EXPECT_EQ(callPlayer(QStringLiteral("Pause"), {}).type(), QDBusMessage::ReplyMessage);
}

TEST_F(BusTest, RaiseShowsTheHiddenWindow)
{
    TForm1& form = serve();
    // Shown and then hidden, so that Raise meets a window put away and not one never shown.
    form.show();
    form.hide();

    call(kRoot, QStringLiteral("Raise"));

    EXPECT_TRUE(form.isVisible());
}

TEST_F(BusTest, QuitAsksTheQuitQuestionThenEnds)
{
    serve({song("a.mp3")});
    // The answer to the question about saving, not to whether the program should end: the program
    // quits all the same.
    dialogs.answer(false);

    const QDBusMessage reply = call(kRoot, QStringLiteral("Quit"));

    // Ending the program ends every loop of this thread, the one in which this call waits too.
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save the current Tunzellist?"});
    EXPECT_TRUE(application.terminated());
    EXPECT_TRUE(mainWindow->quitting());
}

}  // namespace

// --- One player per bus -------------------------------------------------------------------------

TEST_F(BusTest, TheNameIsTheLockAndIsFreeAgainWhenThePlayerEnds)
{
    serve();
    // A connection of its own stands for a second process. On the connection the player uses, the
    // bus would see the same owner asking again and there would be no contest for the name.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second-start"));
    {
        // The session asks a function for its connection, which lets the test choose the bus. The
        // block ends this session before the next check, so the first player is asked after the
        // second has come and gone.
        desktop::DesktopSession second([&] { return other; });
        EXPECT_TRUE(second.anotherPlayerRuns());
    }
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")), QStringLiteral("Stopped")) << "the first serves on";

    // Ending the first session must give up the name; otherwise the next start would take itself
    // for the second one and hand its files to nobody.
    session.reset();
    {
        desktop::DesktopSession next([&] { return other; });
        EXPECT_FALSE(next.anotherPlayerRuns());
    }
    // Qt keeps named connections until they are closed by name, so the object going out of scope
    // would not be enough.
    QDBusConnection::disconnectFromBus(other.name());
}

TEST_F(BusTest, FilesHandedOverBeforeTheWindowIsThereAreTakenOnceItIs)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    // The name is claimed and the window is still being made.
    session = std::make_unique<desktop::DesktopSession>([this] { return serverBus; });
    // Had the name been taken, the session would not be the one that receives the call below.
    ASSERT_FALSE(session->anotherPlayerRuns());
    QDBusMessage handOver = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kMprisServiceName), QString::fromLatin1(desktop::kInstanceObjectPath),
        QString::fromLatin1(desktop::kInstanceInterface), QStringLiteral("Open"));
    // The relative name is sent along to be dropped: it could only be looked up in the sender's
    // working folder, which the player does not know.
    handOver << QVariant::fromValue(QByteArrayList{QByteArray::fromStdString(b), "relative/name.mp3"});
    // Answered while there is no window yet, so the later start need not wait for this one to
    // finish starting.
    const QDBusMessage reply = clientBus.call(handOver, QDBus::BlockWithGui, 5000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    createWith({a});
    // Only now does the session learn of a window and an intake, and the names kept since the call
    // are passed on.
    session->attach(*mainWindow, *new desktop::PlaylistIntake(mainWindow.get()));
    EXPECT_TRUE(testsupport::waitFor([&] { return entries().size() == 2; }));
    settleBus();

    EXPECT_EQ(entries(), (std::vector<std::string>{a, b})) << "a relative name means nothing to another process";
    // Files handed over while starting are played just like those that arrive later.
    EXPECT_EQ(device->openName(), b);
}

TEST_F(BusTest, TheHandOverChecksWhatItReceivesAsTheCommandLineDoes)
{
    // Any program may call it directly, with names no later start would send.
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    std::filesystem::create_directory(path("album"));
    const std::string one = song("album/1.mp3");
    const std::string two = song("album/2.mp3");
    serve({a});
    QDBusMessage handOver = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kMprisServiceName), QString::fromLatin1(desktop::kInstanceObjectPath),
        QString::fromLatin1(desktop::kInstanceInterface), QStringLiteral("Open"));
    // Six names, of which the folder and the last one can be taken. The length of 5 is given for
    // "\0.txt" because a string built from the literal alone would end at its first character and
    // the NUL would be lost.
    handOver << QVariant::fromValue(QByteArrayList{QByteArray::fromStdString(b + std::string("\0.txt", 5)),
                                                   QByteArray::fromStdString(b + "\n"),
                                                   QByteArray::fromStdString(path("album")),
                                                   QByteArray::fromStdString(path("missing.mp3")),
                                                   "b.mp3", QByteArray::fromStdString(b)});

    ::testing::internal::CaptureStderr();
    const QDBusMessage reply = clientBus.call(handOver, QDBus::BlockWithGui, 5000);
    // Answered at once; the names are read off the window's thread and then join.
    EXPECT_TRUE(testsupport::waitFor([&] { return entries().size() == 4; }));
    const std::string said = ::testing::internal::GetCapturedStderr();
    settleBus();

    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The entry that was there, two songs from the folder, and b: the four entries the wait above
    // looks for. The refused names between them leave no gap and do not change the order.
    EXPECT_EQ(entries(), (std::vector<std::string>{a, one, two, b}));
    EXPECT_EQ(device->openName(), one);
    // One line for each of the four refused names, in the order they were sent. The name with a
    // NUL is shown whole, with the part behind it, so it cannot be mistaken for b.mp3 itself.
    EXPECT_EQ(said, "vivarido: " + b + "\\x00.txt: a file name with a NUL character cannot be added to the playlist\n"
                    "vivarido: " + b + "\\x0A: a file name with a line break cannot be added to the playlist\n"
                    "vivarido: " + path("missing.mp3") + ": No such file or directory\n"
                    "vivarido: b.mp3: not an absolute file name\n");
}

// --- A flood of requests ------------------------------------------------------------------------

namespace {

// Sends the call count times without waiting, as a stuck key or a faulty client does, and waits for
// every answer.
std::vector<QDBusMessage> flood(QDBusConnection& bus, const QDBusMessage& call, int count)
{
    // The pending calls are kept in the order sent, and the replies returned have the same order
    // and number.
    std::vector<QDBusPendingCall> calls;
    calls.reserve(static_cast<std::size_t>(count));
    // Each call gets a minute before it times out, well above the default, so that answers held up
    // by the flood itself are not counted as failures.
    for (int i = 0; i < count; ++i)
        calls.push_back(bus.asyncCall(call, 60000));
    std::size_t answered = 0;
    // The count stays where it was between two rounds, so the finished calls at the front are not
    // looked at again each time. One slow call holds it back for a while, and the ones behind it
    // are then passed in a single round.
    testsupport::waitFor([&] {
        while (answered < calls.size() && calls[answered].isFinished())
            ++answered;
        return answered == calls.size();
    }, 120000);
    std::vector<QDBusMessage> replies;
    for (const auto& pending : calls)
        replies.push_back(pending.reply());
    return replies;
}

}  // namespace

// One way for requests to reach the player. The message is built by a function because the
// hand-over needs the path of a song, which exists only once the test runs.
struct FloodCase {
    const char* name;
    // The call flooded, for a player whose list holds the songs given.
    QDBusMessage (*call)(const std::vector<std::string>& songs);
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class RequestFlood : public BusTest, public ::testing::WithParamInterface<FloodCase> {};

// Whichever door it comes through, a flood is carried out a few times and the rest refused: the player goes on
// answering, and a request is taken again once the flood has calmed down.
TEST_P(RequestFlood, SkipsAFewSongsAndTheRestIsRefused)
{
    // Five songs, so that up to four skips from the first one reach entries that have not been
    // played yet.
    std::vector<std::string> songs;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        songs.push_back(song(name));
    TForm1& form = serve(songs);
    ui(form).BitBtn1->click();
    // The opening of the first song is dropped from the log, so the openings counted from here on
    // are those the flood causes.
    device->clearLog();
    // Counts the songs opened since the log was last cleared; it reads the log anew at each call,
    // so it can be compared before and after a wait.
    const auto opened = [&] { return std::ranges::count_if(device->log(), [](const std::string& line) {
                                  return line.starts_with("openFile ");
                              }); };
    const QDBusMessage call = GetParam().call(songs);

    constexpr int kCalls = 5000;
    const std::vector<QDBusMessage> replies = flood(clientBus, call, kCalls);
    // Taken before settling: the difference to the later count is the work that was still waiting
    // when the last answer came.
    const auto openedWhenAnswered = opened();
    settleBus();  // nothing more happens but what still waited

    long taken = 0;
    long refused = 0;
    for (const QDBusMessage& reply : replies) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            ++taken;
        else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"))
            ++refused;
    }
    // The sum shows that nothing was dropped in silence, and the comparison with opened() that a
    // request answered as taken was really carried out and one refused was not.
    EXPECT_EQ(taken + refused, kCalls) << "each answered, taken or refused";
    EXPECT_LE(taken, 4) << "a few songs skipped";
    EXPECT_GE(taken, 1);
    EXPECT_EQ(opened(), taken) << "each one taken was carried out";
    EXPECT_LE(opened() - openedWhenAnswered, 4) << "only a few still waited when the flood had its answers";
    // Next adds no entry, while each hand-over taken may add one: with five songs the list may end
    // at nine at most.
    EXPECT_LE(entries().size(), songs.size() + 4) << "a few entries at most joined the list";
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")), QStringLiteral("Playing")) << "it answers at once";

    // Once the flood has calmed down, a request is taken again, even one tried again and again meanwhile.
    device->clearLog();
    bool takenAgain = false;
    // Up to 50 tries with 200 milliseconds between them, about ten seconds in which the player may
    // calm down. The loop ends at the first one taken, and refused tries must not prolong the
    // refusal for ever.
    for (int attempt = 0; attempt < 50 && !takenAgain; ++attempt) {
        takenAgain = clientBus.call(call, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
        if (!takenAgain)
            QTest::qWait(200);
    }
    EXPECT_TRUE(takenAgain);
    // Exactly one opening since the log was cleared: the refused tries before it must not be made
    // up for later.
    EXPECT_TRUE(testsupport::waitFor([&] { return opened() == 1; })) << "the request taken again is carried out";
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// FloodCase; what they need comes in through songs.
INSTANTIATE_TEST_SUITE_P(
    Doors, RequestFlood,
    ::testing::Values(
        FloodCase{"MprisNext",
                  [](const std::vector<std::string>&) {
                      return QDBusMessage::createMethodCall(
                          QString::fromLatin1(desktop::kMprisServiceName), QString::fromLatin1(desktop::kMprisObjectPath),
                          QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Next"));
                  }},
        FloodCase{"HandOverOfASong",
                  [](const std::vector<std::string>& songs) {
                      // Hands over the last song of the list, a file that exists, so every refusal
                      // in the flood is due to the number of requests and not to the name.
                      QDBusMessage open = QDBusMessage::createMethodCall(
                          QString::fromLatin1(desktop::kMprisServiceName),
                          QString::fromLatin1(desktop::kInstanceObjectPath),
                          QString::fromLatin1(desktop::kInstanceInterface), QStringLiteral("Open"));
                      open << QVariant::fromValue(QByteArrayList{QByteArray::fromStdString(songs.back())});
                      return open;
                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainWindowTest, VolumesAskedFasterThanTheyAreSetLeaveOnlyTheLastOneToWait)
{
    TForm1& form = create();
    desktop::PlayerRemote remote;
    remote.attach(form, *new desktop::PlaylistIntake(&form));
    remote.setVolume(0.5);
    // Half of 65535 is 32767.5 and the slider lands on 32768. The volume is set from the event
    // loop and not inside setVolume, hence the wait.
    ASSERT_TRUE(testsupport::waitFor([&] { return ui(form).tbGVolume->value() == 32768; }));
    mixer.clearLog();
    // The same volume again, so that the slider does not move, to learn how many log lines a
    // single setting of the mixer takes. The test compares with this number instead of assuming
    // one.
    remote.setVolume(0.5);
    ASSERT_TRUE(testsupport::waitFor([&] { return !mixer.log().empty(); }));
    const std::size_t oneWrite = mixer.log().size();
    mixer.clearLog();

    // A slider dragged on a panel, or a faulty client: many before the loop comes round once.
    for (int i = 0; i < 1000; ++i)
        remote.setVolume(i % 2 == 0 ? 0.75 : 0.25);
    // The last turn has i = 999, an odd number, so 0.25 is the final request and 49151 its place
    // on the slider. The loop above never lets events run, so all 1000 requests are made before
    // the first can be carried out.
    ASSERT_TRUE(testsupport::waitFor([&] { return ui(form).tbGVolume->value() == 49151; })) << "the last one wins";
    // Without this, further settings still on their way would come after the count and go
    // unnoticed.
    settle();  // nothing more happens

    // Carrying out each request would have given a thousand times this number of lines.
    EXPECT_EQ(mixer.log().size(), oneWrite) << "one write, not one a request";
}

// The remote listens to the window's signals and takes nobody's place: two of them both hear a change.
TEST_F(MainWindowTest, RemotesHearTheWindowWithoutTakingEachOthersPlace)
{
    // Two remotes watch one window and share one intake. If attaching put a handler in a single
    // slot, the second would push out the first, and firstHeard would stay empty.
    TForm1& form = createWith({song("a.mp3")});
    desktop::PlayerRemote first;
    desktop::PlayerRemote second;
    std::vector<QVariantMap> firstHeard;
    std::vector<QVariantMap> secondHeard;
    QObject::connect(&first, &desktop::PlayerRemote::propertiesChanged,
                     [&](const QVariantMap& changed) { firstHeard.push_back(changed); });
    QObject::connect(&second, &desktop::PlayerRemote::propertiesChanged,
                     [&](const QVariantMap& changed) { secondHeard.push_back(changed); });
    desktop::PlaylistIntake intake(&form);
    first.attach(form, intake);
    second.attach(form, intake);
    // Cleared after both are attached, so that anything told while attaching is not counted as an
    // answer to the press below.
    firstHeard.clear();
    secondHeard.clear();

    ui(form).BitBtn1->click();
    settle();

    for (const auto* heard : {&firstHeard, &secondHeard}) {
        // Each remote tells the press once: none would mean it was pushed out, and two that it
        // heard the other's part as well.
        ASSERT_EQ(heard->size(), 1u);
        EXPECT_EQ(heard->front().value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    }
}
