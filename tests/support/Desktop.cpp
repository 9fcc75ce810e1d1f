// Running desktop tools in tests.
#include "support/Desktop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace testsupport {

// Runs the desktop's programs for tests and checks beforehand that they can run. A command that
// cannot start gives an empty string, and one that outlasts the wait gives only what it had
// printed by then.
QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

std::optional<std::string> whyNoDesktop(std::initializer_list<const char*> tools)
{
    // DISPLAY alone is not enough: Qt may still run on another platform plugin.
    if (std::getenv("DISPLAY") == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return "needs an X display (run under scripts/test-session.sh)";
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return std::string(tool) + " is not installed";
    return std::nullopt;
}

}  // namespace testsupport
