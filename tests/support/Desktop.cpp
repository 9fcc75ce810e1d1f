// Running desktop tools in tests.
#include "support/Desktop.h"

#include <QProcess>

namespace testsupport {

QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace testsupport
