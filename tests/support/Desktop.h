// Helpers for tests on a real desktop: running the desktop's tools and waiting for what they bring about.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

// What a command printed on its standard output (it gets 10 seconds).
QString commandOutput(const QString& program, const QStringList& arguments);

// Runs the event loop until the condition holds, for at most ms milliseconds; the condition's last answer.
bool waitFor(const std::function<bool()>& condition, int ms = 10000);

// Runs the event loop for ms milliseconds, for a test that then checks that nothing more has happened.
void letNothingMoreHappen(int ms);

}  // namespace testsupport
