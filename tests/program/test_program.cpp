// The program as a user starts it: what it says and how it ends when it cannot start.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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
                                      env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":77"));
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

}  // namespace
