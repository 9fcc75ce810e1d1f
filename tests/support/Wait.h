// Waiting in tests: on a condition, never for a fixed time before asserting.
#pragma once

#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds, looking again every few milliseconds, for at most ms
// milliseconds; the condition's last answer. The bound only keeps a broken program from hanging the test.
// A device that is read only when asked (the media device, the mixer) is polled the same way.
bool waitFor(const std::function<bool()>& condition, int ms = 10000);

// Runs the event loop for ms milliseconds, for a test that then checks that nothing more has happened.
void letNothingMoreHappen(int ms);

}  // namespace testsupport
