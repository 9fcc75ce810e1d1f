// The timer: ticks through the guarded entry point; enabling a running timer does not restart it.
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Timer.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Timer, EnablingARunningTimerKeepsItsPeriod)
{
    vcl::TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(2000);
    QElapsedTimer clock;
    qint64 firstTick = -1;
    timer.OnTimer = [&] {
        if (firstTick < 0)
            firstTick = clock.elapsed();
    };

    clock.start();
    timer.SetEnabled(true);
    // Enabled again well inside the first period, before its tick.
    ASSERT_TRUE(testsupport::waitFor([&] { return clock.elapsed() >= 600; }, 5000));
    ASSERT_LT(firstTick, 0) << "the first tick came before the second enabling";
    const qint64 enabledAgainAt = clock.elapsed();
    timer.SetEnabled(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return firstTick >= 0; }, 5000));

    // A restarted period would put the first tick a whole period after the second enabling.
    EXPECT_LT(firstTick, enabledAgainAt + 2000);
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

    testsupport::letNothingMoreHappen(100);
    EXPECT_EQ(ticks, 0);

    timer.SetEnabled(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return ticks >= 3; }, 5000));
    timer.SetEnabled(false);
    const int stoppedAt = ticks;
    testsupport::letNothingMoreHappen(100);

    EXPECT_EQ(ticks, stoppedAt);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Not enough timers available."});
}

}  // namespace
