// Helpers for tests on a real desktop: running the desktop's tools.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// What a command printed on its standard output (it gets 10 seconds).
QString commandOutput(const QString& program, const QStringList& arguments);

}  // namespace testsupport
