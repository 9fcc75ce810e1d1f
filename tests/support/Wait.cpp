// Waiting in tests.
#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QTest>

namespace testsupport {

bool waitFor(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    // Looks once more, as the last wait may have made it true; with ms 0 this is the only look.
    return condition();
}

void letNothingMoreHappen(int ms)
{
    // Unlike a plain sleep, this handles events, so a late timer still fires.
    QTest::qWait(ms);
}

}  // namespace testsupport
