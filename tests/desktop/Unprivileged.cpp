// Running the current test again as an unprivileged user.
#include "desktop/Unprivileged.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

// Starts a copy of the test program through setpriv with a filter that names just the current
// test, then turns the child's result into expectations of the calling test. In the child
// geteuid() is no longer 0, so the same call returns false there and the test body runs, which
// also ends the recursion. The expectations are non-fatal: after a failed child run this still
// returns true, and the caller has to return at once.
bool ranAsUnprivilegedUser()
{
    if (::geteuid() != 0)
        return false;
    // Null outside a running test, so this may only be called from within one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));

    // The build folder may lie where the other user cannot reach, so the program runs from a copy.
    QTemporaryDir copyDir;
    // A QTemporaryDir is open to its owner alone; user 65534 needs read and execute on it to reach
    // the copy.
    QFile::setPermissions(copyDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString copy = copyDir.filePath(QStringLiteral("unprivileged-test"));
    EXPECT_TRUE(QFile::copy(QStringLiteral("/proc/self/exe"), copy));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_DATA_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                          QStringLiteral("--clear-groups"), QStringLiteral("--"), copy, filter});
    const bool finished = run.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // A filter that matches no test can exit with 0 as well, so the summary line has to show that
    // one test really ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    return true;
}
