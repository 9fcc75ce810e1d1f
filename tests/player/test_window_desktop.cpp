// The main window on a real desktop: an X display with a window manager, the mouse driven by xdotool.
#include "player/MainWindowFixture.h"
#include "support/Desktop.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

namespace {

using testsupport::commandOutput;
using testsupport::waitFor;

bool windowManagerRuns()
{
    return commandOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QStringLiteral("window id"));
}

class WindowOnADesktop : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under scripts/test-session.sh)";
        for (const char* tool : {"openbox", "xdotool", "xprop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        if (!windowManagerRuns()) {
            windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            ASSERT_TRUE(windowManager.waitForStarted(5000));
            ASSERT_TRUE(waitFor(windowManagerRuns)) << "the window manager did not come up";
        }
    }

    void TearDown() override
    {
        mainWindow.reset();
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            if (!windowManager.waitForFinished(5000))
                windowManager.kill();
        }
    }

    // Presses the left button at a point of the window and moves the mouse by (60, 40) before letting go.
    static void dragFrom(QWidget* widget, QPoint at)
    {
        const QPoint start = widget->mapToGlobal(at);
        const QString x = QString::number(start.x()), y = QString::number(start.y());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), x, y});
        QTest::qWait(100);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")});
        QTest::qWait(100);
        for (int step = 1; step <= 4; ++step) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(start.x() + 15 * step),
                                                          QString::number(start.y() + 10 * step)});
            QTest::qWait(50);
        }
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
        QTest::qWait(300);
    }

    QProcess windowManager;
};

// The window moves with the mouse when it is pressed on the window's own face or on Panel2, and only there.
TEST_F(WindowOnADesktop, OnlyTheFaceAndPanel2DragTheWindow)
{
    TForm1& form = create();
    form.show();
    // A busy machine can take seconds to bring up the window manager and map the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
    QTest::qWait(300);  // the window manager has framed and placed it

    const struct {
        const char* where;
        QWidget* widget;
        QPoint at;
        bool drags;
    } cases[] = {
        {"the instructions panel", form.Panel1, {4, 60}, false},
        {"a label on the instructions panel", form.Label4, {10, 8}, false},
        {"Panel2", form.Panel2, {8, 200}, true},
        {"the MAX label", form.Label1, {5, 5}, false},
        {"the window's own face", &form, {3, form.height() - 4}, true},
    };
    for (const auto& c : cases) {
        const QPoint before = form.pos();
        dragFrom(c.widget, c.at);
        const bool moved = waitFor([&] { return form.pos() != before; }, c.drags ? 3000 : 500);
        EXPECT_EQ(moved, c.drags) << c.where << ": " << before.x() << "," << before.y() << " -> " << form.pos().x()
                                  << "," << form.pos().y();
        if (moved) {
            EXPECT_EQ(form.pos() - before, QPoint(60, 40)) << c.where;
        }
    }
}

}  // namespace
