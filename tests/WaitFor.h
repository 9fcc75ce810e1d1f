// Waiting for a condition while the event loop runs, for tests on a real desktop where things take a while.
#pragma once

#include <QTest>

#include <functional>

// True as soon as the condition holds; false when it still does not after `ms`.
inline bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}
