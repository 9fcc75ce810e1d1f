// Helpers for tests on a real desktop: running the desktop's tools.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string>

namespace testsupport {

// What a command printed on its standard output (it gets 10 seconds).
QString commandOutput(const QString& program, const QStringList& arguments);

// Why a test that needs the X display and these programs cannot run here; nothing when it can.
std::optional<std::string> whyNoDesktop(std::initializer_list<const char*> tools);

}  // namespace testsupport
