// The program as a user starts it: what it says and how it ends when it cannot start (no display, no mixer),
// its answers to --help, --version and options it does not know, files named on its command line, a second
// start handing over to the first, a desktop without a session bus, and a copy without its media module.
#include "desktop/InstanceChannel.h"
#include "media/MediaFixtures.h"
#include "support/Wait.h"
#include "media/SoundCapture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

namespace {

const QString kNoDisplay = QStringLiteral(
    "Application Error: Exception EDisplayError in module vivarido.\n"
    "There is no display to show the player on.\n");

// An environment in which no sound server can be reached or started.
QProcessEnvironment withoutSoundServer(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = dir.filePath(QStringLiteral("client.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write("autospawn = no\n");
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), config);
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// A copy of the program in a folder of its own, with a remembered playlist beside it: the question about
// it is what a program without a display would wait on for ever.
QString programWithPlaylist(const QTemporaryDir& dir)
{
    const QString program = dir.filePath(QStringLiteral("vivarido"));
    QFile::copy(QStringLiteral(VIVARIDO_EXECUTABLE), program);
    QFile playlist(dir.filePath(QStringLiteral("tunzel.msl")));
    playlist.open(QIODevice::WriteOnly);
    playlist.write("/music/a.mp3\r\n");
    return program;
}

// Whether something takes a connection at a Unix socket (a path, or an abstract name) or a local TCP port.
bool acceptsConnections(const sockaddr* address, socklen_t length)
{
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool accepted = fd >= 0 && ::connect(fd, address, length) == 0;
    if (fd >= 0)
        ::close(fd);
    return accepted;
}

// A display that no X server answers on, here and now: the client library tries the abstract socket, the
// socket file and then TCP port 6000 + N on this machine, so none of them may take a connection.
QString displayNobodyServes()
{
    for (int number = 77; number < 6000; ++number) {
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un unix{};
        unix.sun_family = AF_UNIX;
        std::memcpy(unix.sun_path, socketPath.data(), socketPath.size());
        sockaddr_un abstract{};
        abstract.sun_family = AF_UNIX;
        std::memcpy(abstract.sun_path + 1, socketPath.data(), socketPath.size());
        sockaddr_in tcp{};
        tcp.sin_family = AF_INET;
        tcp.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size());
        if (!acceptsConnections(reinterpret_cast<const sockaddr*>(&unix), length)
            && !acceptsConnections(reinterpret_cast<const sockaddr*>(&abstract), length + 1)
            && !acceptsConnections(reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp))
            return QStringLiteral(":%1").arg(number);
    }
    return {};
}

struct DisplayCase {
    const char* name;
    std::function<void(QProcessEnvironment&)> environment;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class WithoutADisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(WithoutADisplay, ItSaysSoAtOnceAndExitsWithOne)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    GetParam().environment(env);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(programWithPlaylist(dir), {});

    const bool ended = program.waitForFinished(20000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "still running: it waits for an answer nobody can give";
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(errors.contains(kNoDisplay)) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Environments, WithoutADisplay,
    ::testing::Values(DisplayCase{"NoneSet", [](QProcessEnvironment&) {}},
                      DisplayCase{"UnreachableDisplay",
                                  [](QProcessEnvironment& env) {
                                      const QString display = displayNobodyServes();
                                      ASSERT_FALSE(display.isEmpty()) << "every display number is served";
                                      env.insert(QStringLiteral("DISPLAY"), display);
                                  }},
                      DisplayCase{"OffscreenPlatform",
                                  [](QProcessEnvironment& env) {
                                      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The mixer failure is shown in its box on the display and written to standard error; closing the box
// ends the program with exit code 1.
TEST(Program, WithoutASoundServerItReportsTheMixerErrorAndExitsWithOne)
{
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (cards.open(QIODevice::ReadOnly | QIODevice::Text) && !cards.readAll().contains("no soundcards"))
        GTEST_SKIP() << "this machine has a sound card, whose mixer opens without a sound server";
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool (run under scripts/test-session.sh)";

    QTemporaryDir dir;
    QProcess program;
    program.setProcessEnvironment(withoutSoundServer(dir));
    program.start(QStringLiteral(VIVARIDO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The box holds the program up until its OK button is pressed.
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
                                             QString::number(program.processId()), QStringLiteral("--name"),
                                             QStringLiteral("^Application Error$")});
    const bool found = search.waitForFinished(20000) && search.exitCode() == 0;
    const QString box = QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    for (int attempt = 0; found && attempt < 20 && program.state() != QProcess::NotRunning; ++attempt) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowfocus"), box, QStringLiteral("key"), QStringLiteral("Return")});
        program.waitForFinished(300);
    }
    const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(10000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(found) << "no box titled Application Error was shown";
    ASSERT_TRUE(ended);

    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("Application Error: Exception EMMError in module vivarido.\n"
                                               "Multimedia System Error 2 - ")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral(" in mixerOpen.\n"))) << errors.toStdString();
}

struct CommandLineCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    QString out;  // what standard output starts with
    QString err;  // what standard error says, exactly
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class AnsweredCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Answered at once, with no display at hand, and no question asked: the remembered playlist beside the
// program and the folder for installed copies' playlists are left as they were.
TEST_P(AnsweredCommandLine, ItAnswersWithoutAWindowAndTouchesNoPlaylist)
{
    QTemporaryDir dir;
    const QString program = programWithPlaylist(dir);
    const QString playlist = dir.filePath(QStringLiteral("tunzel.msl"));
    const QDateTime written = QFileInfo(playlist).lastModified();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    const QString data = dir.filePath(QStringLiteral("data"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(program, GetParam().arguments);

    const bool ended = process.waitForFinished(20000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(ended);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), GetParam().exitCode) << err.toStdString();
    EXPECT_TRUE(GetParam().out.isEmpty() ? out.isEmpty() : out.startsWith(GetParam().out)) << out.toStdString();
    EXPECT_EQ(err, GetParam().err);

    QFile file(playlist);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("/music/a.mp3\r\n"));
    EXPECT_EQ(QFileInfo(playlist).lastModified(), written);
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("tunzel.msl"), QStringLiteral("vivarido")}));
}

const QString kUsage = QStringLiteral("Usage: vivarido [OPTION]... [FILE | FOLDER | PLAYLIST.msl]...\n");
const QString kTryHelp = QStringLiteral("Try 'vivarido --help' for more information.\n");

INSTANTIATE_TEST_SUITE_P(
    Requests, AnsweredCommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {QStringLiteral("--help")}, 0, kUsage, {}},
        CommandLineCase{"ShortHelp", {QStringLiteral("-h")}, 0, kUsage, {}},
        CommandLineCase{"HelpAmongNames", {QStringLiteral("a.mp3"), QStringLiteral("--help")}, 0, kUsage, {}},
        CommandLineCase{"Version", {QStringLiteral("--version")}, 0, QStringLiteral("vivarido 1.41\n"), {}},
        CommandLineCase{"UnknownLongOption", {QStringLiteral("--shuffle"), QStringLiteral("a.mp3")}, 2, {},
                        QStringLiteral("vivarido: unrecognized option '--shuffle'\n") + kTryHelp},
        CommandLineCase{"UnknownShortOption", {QStringLiteral("-x")}, 2, {},
                        QStringLiteral("vivarido: invalid option -- 'x'\n") + kTryHelp}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The options the help and the manual page name, the manual's written with roff's "\-".
std::set<QString> optionsIn(const QString& text, const QString& dash)
{
    std::set<QString> options;
    const QRegularExpression option(QStringLiteral("(?<![\\w\\\\-])((?:%1){1,2}[a-z]+|(?:%1){2}(?=[\\s,]))").arg(QRegularExpression::escape(dash)));
    for (auto match = option.globalMatch(text); match.hasNext();)
        options.insert(match.next().captured(1).replace(dash, QStringLiteral("-")));
    return options;
}

TEST(Program, TheManualPageNamesTheOptionsTheHelpNames)
{
    QProcess process;
    process.start(QStringLiteral(VIVARIDO_EXECUTABLE), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    QFile manual(QStringLiteral(VIVARIDO_MANUAL));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll());

    const std::set<QString> expected = {QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("--version"),
                                        QStringLiteral("--"), QStringLiteral("-session")};
    EXPECT_EQ(optionsIn(help, QStringLiteral("-")), expected) << help.toStdString();
    EXPECT_EQ(optionsIn(page, QStringLiteral("\\-")), expected) << page.toStdString();
}

// A copy of the player with its media module in a folder of its own, so no remembered playlist is found
// and none is left behind; and songs beside it.
class InstalledPlayer {
public:
    InstalledPlayer()
    {
        const QString built = QStringLiteral(VIVARIDO_EXECUTABLE);
        const QString folder = QFileInfo(built).absolutePath();
        for (const QString& file : {QStringLiteral("vivarido"), QStringLiteral("vivarido-gstreamer.so")})
            QFile::copy(folder + QLatin1Char('/') + file, dir.filePath(file));
        const auto& fixtures = mediatest::MediaFixtures::get();
        QFile::copy(QString::fromStdString(fixtures.path("tone.mp3")), dir.filePath(QStringLiteral("a.mp3")));
        QFile::copy(QString::fromStdString(fixtures.path("tone.wav")), dir.filePath(QStringLiteral("b.wav")));
        QFile::copy(QString::fromStdString(fixtures.path("tagged.mp3")), dir.filePath(QStringLiteral("c.mp3")));
    }

    // Starts the player in its folder with these arguments, on the session's display (not the tests' own
    // offscreen platform, where it would not start).
    void start(QProcess& process, const QStringList& arguments,
               QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const
    {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(dir.filePath(QStringLiteral("vivarido")), arguments);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // A fixture copied in under another name, folders made as needed.
    void copy(const std::string& fixture, const QString& name) const
    {
        QDir(dir.path()).mkpath(QFileInfo(file(name)).path());
        QFile::copy(QString::fromStdString(mediatest::MediaFixtures::get().path(fixture)), file(name));
    }
    void write(const QString& name, const QByteArray& text) const
    {
        QDir(dir.path()).mkpath(QFileInfo(file(name)).path());
        QFile out(file(name));
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }

private:
    QTemporaryDir dir;
};

// The running player's current song, as its MPRIS interface tells it; empty while there is none.
QString playingUrl()
{
    QDBusInterface properties(QStringLiteral("org.mpris.MediaPlayer2.vivarido"), QStringLiteral("/org/mpris/MediaPlayer2"),
                              QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> status = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus"));
    if (!status.isValid() || status.value().variant().toString() != QLatin1String("Playing"))
        return {};
    const QDBusReply<QDBusVariant> metadata = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Metadata"));
    if (!metadata.isValid())
        return {};
    const auto map = qdbus_cast<QVariantMap>(metadata.value().variant().value<QDBusArgument>());
    return map.value(QStringLiteral("xesam:url")).toString();
}

// The running player's position in its current song, as its MPRIS interface tells it.
qlonglong positionUs()
{
    QDBusInterface properties(QStringLiteral("org.mpris.MediaPlayer2.vivarido"), QStringLiteral("/org/mpris/MediaPlayer2"),
                              QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> position = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Position"));
    return position.isValid() ? position.value().variant().toLongLong() : -1;
}

QDBusMessage callPlayer(const char* method, const QVariantList& arguments = {})
{
    QDBusInterface player(QStringLiteral("org.mpris.MediaPlayer2.vivarido"), QStringLiteral("/org/mpris/MediaPlayer2"),
                          QStringLiteral("org.mpris.MediaPlayer2.Player"));
    return player.callWithArgumentList(QDBus::Block, QString::fromLatin1(method), arguments);
}

class RunningPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mediatest::SoundCapture::serverReachable())
            GTEST_SKIP() << "no sound server is reachable (pactl info fails)";
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (run under scripts/test-session.sh)";
    }
    void TearDown() override
    {
        first.kill();
        first.waitForFinished(5000);
    }
    QString url(const char* name) const { return QUrl::fromLocalFile(player.file(QString::fromLatin1(name))).toString(QUrl::FullyEncoded); }
    // Starts the player again with these names: it hands them to the first and ends.
    ::testing::AssertionResult handOver(const QStringList& names) const
    {
        QProcess second;
        player.start(second, names);
        if (!second.waitForFinished(15000)) {
            second.kill();
            return ::testing::AssertionFailure() << "the second start did not end";
        }
        if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
            return ::testing::AssertionFailure() << "it ended with " << second.exitCode() << ": "
                                                 << second.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Waits until the started player owns its name on the session bus.
    static bool servesTheBus(const QProcess& started)
    {
        return testsupport::waitFor(
            [&] {
                const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(
                    QStringLiteral("org.mpris.MediaPlayer2.vivarido"));
                return owner.isValid() && qint64(owner.value()) == started.processId();
            },
            15000);
    }

    InstalledPlayer player;
    QProcess first;
};

TEST_F(RunningPlayer, PlaysTheFilesItIsGivenAndASecondStartHandsItsFileOver)
{
    const auto& fixtures = mediatest::MediaFixtures::get();
    mediatest::SoundCapture capture(fixtures.path("program-capture.wav"));
    ASSERT_TRUE(capture.started());
    player.start(first, {QStringLiteral("a.mp3"), QStringLiteral("missing.mp3"), QStringLiteral("b.wav")});
    ASSERT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("a.mp3"); }, 15000))
        << first.readAllStandardError().toStdString();
    // Heard once it has played for a while.
    EXPECT_TRUE(testsupport::waitFor([] { return positionUs() >= 800000; }, 10000)) << "a.mp3 does not move on";
    EXPECT_GT(capture.stopAndMeasure(), 0.05) << "a.mp3 is heard";
    EXPECT_TRUE(QString::fromLocal8Bit(first.readAllStandardError())
                    .contains(QStringLiteral("vivarido: missing.mp3: No such file or directory\n")));

    ASSERT_TRUE(handOver({QStringLiteral("c.mp3")}));

    // The first took c.mp3 at the end of its list and plays it: NEXT wraps to a.mp3, Previous back to c.mp3.
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("c.mp3"); }, 10000));
    callPlayer("Next");
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("a.mp3"); }, 10000));
    callPlayer("Previous");
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("c.mp3"); }, 10000));

    EXPECT_EQ(first.state(), QProcess::Running);
    const QDBusReply<uint> owner =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.mpris.MediaPlayer2.vivarido"));
    EXPECT_EQ(qint64(owner.value()), first.processId()) << "the first start is the one player";
}

// Today's kinds and other players' playlists with relative entries, through the command line (a playlist and
// a folder), a second start and MPRIS' OpenUri: each song plays.
TEST_F(RunningPlayer, TodaysKindsAndOtherPlayersPlaylistsPlayThroughEveryDoor)
{
    player.copy("tone.flac", QStringLiteral("album/1.flac"));
    player.copy("tone.ogg", QStringLiteral("album/2.ogg"));
    player.copy("tone.opus", QStringLiteral("album/3.opus"));
    player.copy("tone.m4a", QStringLiteral("album/4.m4a"));
    player.write(QStringLiteral("lists/first.m3u"), "#EXTM3U\n#EXTINF:2,Four\n../album/4.m4a\nhttp://example.org/x.mp3\n");
    player.write(QStringLiteral("lists/second.m3u8"), "../album/3.opus\n");
    player.write(QStringLiteral("lists/third.pls"), "[playlist]\nFile1=../album/1.flac\nNumberOfEntries=1\n");
    const auto& fixtures = mediatest::MediaFixtures::get();
    mediatest::SoundCapture capture(fixtures.path("kinds-capture.wav"));
    ASSERT_TRUE(capture.started());

    player.start(first, {QStringLiteral("lists/first.m3u"), QStringLiteral("album")});
    ASSERT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("album/4.m4a"); }, 15000))
        << first.readAllStandardError().toStdString();
    EXPECT_TRUE(testsupport::waitFor([] { return positionUs() >= 800000; }, 10000)) << "the M4A does not move on";
    EXPECT_GT(capture.stopAndMeasure(), 0.05) << "the M4A is heard";
    EXPECT_TRUE(QString::fromLocal8Bit(first.readAllStandardError())
                    .contains(QStringLiteral("vivarido: lists/first.m3u: http://example.org/x.mp3: only local files "
                                             "can be added to the playlist\n")));
    // The folder's songs follow in name order, each of them playing.
    for (const char* song : {"album/1.flac", "album/2.ogg", "album/3.opus", "album/4.m4a"}) {
        callPlayer("Next");
        EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url(song); }, 10000)) << song;
    }

    ASSERT_TRUE(handOver({QStringLiteral("lists/second.m3u8")}));
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("album/3.opus"); }, 10000));

    const QDBusMessage opened =
        callPlayer("OpenUri", {QUrl::fromLocalFile(player.file(QStringLiteral("lists/third.pls"))).toString()});
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("album/1.flac"); }, 10000));
}

// A music library kept as Artist/Album/NN Title, named on the command line and by a second start: the songs
// below the folder play, each folder's own first, albums and tracks in the order a file manager shows.
TEST_F(RunningPlayer, ANestedLibraryPlaysInTrackOrderFromTheCommandLineAndASecondStart)
{
    player.copy("tone.mp3", QStringLiteral("Music/Artist/loose.mp3"));
    player.copy("tone.wav", QStringLiteral("Music/Artist/Album 2/2 Two.wav"));
    player.copy("tone.mp3", QStringLiteral("Music/Artist/Album 2/10 Ten.mp3"));
    player.copy("tone.wav", QStringLiteral("Music/Artist/Album 10/1 One.wav"));
    player.copy("tone.mp3", QStringLiteral("Music/Artist/.hidden/x.mp3"));
    player.copy("tone.wav", QStringLiteral("More/Sub/b.wav"));
    player.copy("tone.mp3", QStringLiteral("More/a.mp3"));

    player.start(first, {QStringLiteral("Music")});
    ASSERT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("Music/Artist/loose.mp3"); }, 15000))
        << first.readAllStandardError().toStdString();
    for (const char* song : {"Music/Artist/Album 2/2 Two.wav", "Music/Artist/Album 2/10 Ten.mp3",
                             "Music/Artist/Album 10/1 One.wav", "Music/Artist/loose.mp3"}) {
        callPlayer("Next");
        EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url(song); }, 10000)) << song;
    }

    ASSERT_TRUE(handOver({QStringLiteral("More")}));
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("More/a.mp3"); }, 10000));
    callPlayer("Next");
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("More/Sub/b.wav"); }, 10000));
    callPlayer("Next");
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("Music/Artist/loose.mp3"); }, 10000))
        << "the second start's songs came after the first's, and nothing else";
}

// Playlists that cannot be read (a link to the player's own memory or page map), that hold none (a sparse file of
// 64 GiB, a line of 64 MB) or whose names would steer the terminal: through the command line, a second start,
// OpenUri and the hand-over, each is a line or so on standard error, printable, and the player plays on.
TEST_F(RunningPlayer, PlaylistsThatCannotBeReadAreALineEachAtEveryDoorAndThePlayerGoesOn)
{
    QFile::link(QStringLiteral("/proc/self/mem"), player.file(QStringLiteral("memory.m3u")));
    QFile::link(QStringLiteral("/proc/self/pagemap"), player.file(QStringLiteral("pages.pls")));
    player.write(QStringLiteral("sparse.m3u"), "");
    ASSERT_TRUE(QFile::resize(player.file(QStringLiteral("sparse.m3u")), qint64(64) << 30));
    player.write(QStringLiteral("line.m3u"), QByteArray(64 << 20, 'x'));
    player.write(QStringLiteral("steering.m3u"), "\x1B]0;owned\x07\n\x1B[2J\n");
    const auto uri = [&](const char* name) { return QUrl::fromLocalFile(player.file(QString::fromLatin1(name))).toString(); };

    player.start(first, {QStringLiteral("memory.m3u"), QStringLiteral("line.m3u"), QStringLiteral("steering.m3u"),
                         QStringLiteral("a.mp3")});
    ASSERT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("a.mp3"); }, 15000))
        << first.readAllStandardError().toStdString();

    QProcess second;
    player.start(second, {QStringLiteral("sparse.m3u"), QStringLiteral("pages.pls"), QStringLiteral("b.wav")});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("b.wav"); }, 10000));

    const QDBusMessage memory = callPlayer("OpenUri", {uri("memory.m3u")});
    EXPECT_EQ(memory.errorMessage(), player.file(QStringLiteral("memory.m3u")) + QStringLiteral(": Input/output error"));
    const QDBusMessage line = callPlayer("OpenUri", {uri("line.m3u")});
    EXPECT_EQ(line.type(), QDBusMessage::ErrorMessage);
    QDBusMessage handOver = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.vivarido"), QString::fromLatin1(desktop::kInstanceObjectPath),
        QString::fromLatin1(desktop::kInstanceInterface), QStringLiteral("Open"));
    qDBusRegisterMetaType<QByteArrayList>();
    handOver << QVariant::fromValue(QByteArrayList{player.file(QStringLiteral("pages.pls")).toLocal8Bit(),
                                                   player.file(QStringLiteral("c.mp3")).toLocal8Bit()});
    const QDBusMessage handedOver = QDBusConnection::sessionBus().call(handOver, QDBus::Block, 10000);
    EXPECT_EQ(handedOver.type(), QDBusMessage::ReplyMessage) << handedOver.errorMessage().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("c.mp3"); }, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);

    const std::vector<std::string> lines = {
        "vivarido: memory.m3u: Input/output error\n",
        "vivarido: line.m3u: not a playlist: no entry in its first megabyte\n",
        "vivarido: steering.m3u: " + player.file(QStringLiteral("\\x1B]0;owned\\x07")).toStdString() +
            ": No such file or directory\n",
        "vivarido: " + player.file(QStringLiteral("memory.m3u")).toStdString() + ": Input/output error\n",
        "vivarido: " + player.file(QStringLiteral("pages.pls")).toStdString() +
            ": the playlist names no file that can be added\n"};
    std::string told;
    const auto toldEach = [&] {
        told += first.readAllStandardError().toStdString();
        return std::ranges::all_of(lines, [&](const std::string& line) { return told.find(line) != std::string::npos; });
    };
    EXPECT_TRUE(testsupport::waitFor(toldEach, 10000)) << told;
    const QByteArray secondSaid = second.readAllStandardError();
    for (const std::string_view said : {std::string_view(told), std::string_view(secondSaid.constData())})
        for (const char c : said)
            ASSERT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << said;
    EXPECT_NE(secondSaid.indexOf("vivarido: sparse.m3u: the playlist names no file that can be added\n"), -1)
        << secondSaid.toStdString();
}

TEST_F(RunningPlayer, WithoutASessionBusItStillStartsAndSaysNothingAboutIt)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    player.start(first, {QStringLiteral("a.mp3")}, environment);
    ASSERT_TRUE(first.waitForStarted());
    EXPECT_FALSE(first.waitForFinished(4000)) << "still running";
    const QString errors = QString::fromLocal8Bit(first.readAllStandardError());
    for (const char* alarming : {"bus", "D-Bus", "DBus", "rror"})
        EXPECT_FALSE(errors.contains(QString::fromLatin1(alarming), Qt::CaseInsensitive)) << errors.toStdString();
    EXPECT_TRUE(playingUrl().isEmpty()) << "nothing of it on the session bus";
}

// A second start that names a song hands it over and opens none of its own: GStreamer may start in it while
// it asks the bus, but makes no pipeline, so nothing of it reaches the sound server.
TEST_F(RunningPlayer, ASecondStartHandsItsSongOverAndOpensNothingItself)
{
    player.start(first, {});
    ASSERT_TRUE(servesTheBus(first));
    const QString log = player.file(QStringLiteral("second-start.log"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GST_DEBUG"), QStringLiteral("GST_STATES:4"));
    environment.insert(QStringLiteral("GST_DEBUG_FILE"), log);
    environment.insert(QStringLiteral("GST_DEBUG_NO_COLOR"), QStringLiteral("1"));
    QProcess second;
    player.start(second, {QStringLiteral("a.mp3")}, environment);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("a.mp3"); }, 10000)) << "not handed over";
    QFile states(log);
    if (states.open(QIODevice::ReadOnly))  // no file: GStreamer did not even start
        EXPECT_FALSE(states.readAll().contains("playbin")) << "the second start opened the song too";
}

// A song named to play at once starts GStreamer while the window is made; a start with nothing to play
// never maps it. Both are asked once the player serves the bus, long after a start-up thread would have
// loaded the media module.
TEST_F(RunningPlayer, OnlyAStartWithSomethingToPlayLoadsGStreamer)
{
    player.write(QStringLiteral("list.msl"), player.file(QStringLiteral("b.wav")).toLocal8Bit() + "\r\n");
    const struct {
        QStringList arguments;
        bool loads;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("list.msl")}, false},  // the list is replaced, nothing plays
        {{QStringLiteral("a.mp3")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess started;
        player.start(started, c.arguments);
        ASSERT_TRUE(servesTheBus(started));
        if (c.loads)
            EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("a.mp3"); }, 15000));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(started.processId()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        EXPECT_EQ(maps.readAll().contains("libgstreamer-1.0"), c.loads);
        started.kill();
        started.waitForFinished(5000);
    }
}

TEST_F(RunningPlayer, AfterTwoDashesANameThatLooksLikeAnOptionIsPlayed)
{
    const auto& fixtures = mediatest::MediaFixtures::get();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixtures.path("tone.wav")), player.file(QStringLiteral("--help"))));
    player.start(first, {QStringLiteral("--"), QStringLiteral("--help")});
    EXPECT_TRUE(testsupport::waitFor([&] { return playingUrl() == url("--help"); }, 15000))
        << first.readAllStandardError().toStdString();
    EXPECT_TRUE(first.readAllStandardOutput().isEmpty()) << "no help was printed";
}

// Every song fails with "Having trouble playing song." and the next is tried until each has failed once;
// standard error says once which file was looked for and where, and for each failure only that the
// module could not be loaded.
TEST_F(RunningPlayer, WithoutItsMediaModuleItSaysOnceWhereItLookedForIt)
{
    ASSERT_TRUE(QFile::remove(player.file(QStringLiteral("vivarido-gstreamer.so"))));
    player.start(first, {QStringLiteral("a.mp3"), QStringLiteral("b.wav")});
    ASSERT_TRUE(first.waitForStarted(10000));

    const QString failure = QStringLiteral(": Media files cannot be played: the media module could not be loaded.\n");
    QString errors;
    // Each failure holds the player up with its box until OK is pressed; then the next song is tried.
    QElapsedTimer clock;
    clock.start();
    while (errors.count(failure) < 2 && clock.elapsed() < 60000) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(first.processId()),
                                                 QStringLiteral("--name"), QStringLiteral("^Error$")});
        if (!search.waitForFinished(5000))
            search.kill();
        for (const QString& box : QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowfocus"), box, QStringLiteral("key"), QStringLiteral("Return")});
        first.waitForReadyRead(500);
        errors += QString::fromLocal8Bit(first.readAllStandardError());
    }
    errors += QString::fromLocal8Bit(first.readAllStandardError());

    const QString folder = QFileInfo(player.file(QStringLiteral("vivarido"))).absolutePath();
    const QString told = QStringLiteral(
        "vivarido: Media files cannot be played: the media module could not be loaded (%1/vivarido-gstreamer.so: "
        "cannot open shared object file: No such file or directory). The player looks for vivarido-gstreamer.so "
        "beside itself, in %1/, and then in %2/lib/vivarido/.\n").arg(folder, QFileInfo(folder).absolutePath());
    EXPECT_EQ(errors.count(told), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(failure), 2) << errors.toStdString();
}

}  // namespace
