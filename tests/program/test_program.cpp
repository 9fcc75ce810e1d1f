// The program as a user starts it: what it says and how it ends when it cannot open the mixer.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

TEST(Program, WithoutASoundServerItReportsTheMixerErrorAndExitsWithOne)
{
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (cards.open(QIODevice::ReadOnly | QIODevice::Text) && !cards.readAll().contains("no soundcards"))
        GTEST_SKIP() << "this machine has a sound card, whose mixer opens without a sound server";

    QTemporaryDir dir;
    QProcess program;
    program.setProcessEnvironment(withoutSoundServer(dir));
    program.start(QStringLiteral(VIVARIDO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForFinished(30000));

    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("Application Error: Exception EMMError in module vivarido.\n"
                                               "Multimedia System Error 2 - ")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral(" in mixerOpen.\n"))) << errors.toStdString();
}

}  // namespace
