// The timer: ticks through the guarded entry point; enabling a running timer does not restart it.
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Timer.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Timer, EnablingARunningTimerKeepsItsPeriod)
{
    vcl::TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(1000);
    QElapsedTimer clock;
    qint64 firstTick = -1;
    timer.OnTimer = [&] {
        if (firstTick < 0)
            firstTick = clock.elapsed();
    };

    clock.start();
    timer.SetEnabled(true);
    QTest::qWait(600);
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTick >= 0; }, 5000));

    // A restarted period would put the first tick at 1600 ms or later.
    EXPECT_LT(firstTick, 1500);
}

TEST(Timer, ADisabledTimerDoesNotTickAndAnErrorInATickIsReportedWhileTicksGoOn)
{
    ScriptedDialogs dialogs;
    vcl::Application application(dialogs, "Vivarido");
    vcl::TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(20);
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        if (ticks == 1)
            throw vcl::Exception("Not enough timers available");
    };

    QTest::qWait(100);
    EXPECT_EQ(ticks, 0);

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    timer.SetEnabled(false);
    const int stoppedAt = ticks;
    QTest::qWait(100);

    EXPECT_EQ(ticks, stoppedAt);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Not enough timers available."});
}

}  // namespace
