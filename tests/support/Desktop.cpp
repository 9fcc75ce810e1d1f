// Running desktop tools and waiting in tests.
#include "support/Desktop.h"

#include <QProcess>
#include <QTest>

namespace testsupport {

// Tools run to their end through QProcess, while the waits spin Qt's event loop in QTest::qWait so
// timers and window events still get handled.
QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    // Catches a condition met during the last 50 ms wait; with ms at 0 it is the only check.
    return condition();
}

void letNothingMoreHappen(int ms)
{
    QTest::qWait(ms);
}

}  // namespace testsupport
