// The main window on a real desktop: an X display with a window manager, the mouse driven by xdotool.
#include "player/MainWindowFixture.h"
#include "support/Desktop.h"
#include "support/Wait.h"

#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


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
        if (const auto why = testsupport::whyNoDesktop({"openbox", "xdotool", "xprop"}))
            GTEST_SKIP() << *why;
        if (!windowManagerRuns()) {
            // The window manager names itself on the root window early in its start, while requests to map a
            // window can still be lost; the command it runs once it has started is the sign that it is ready.
            const QString ready = wmDir.filePath(QStringLiteral("ready"));
            windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                            QStringLiteral("touch ") + ready});
            ASSERT_TRUE(windowManager.waitForStarted(5000));
            ASSERT_TRUE(waitFor([&] { return QFile::exists(ready); }, 30000)) << "the window manager did not come up";
        }
        qApp->installEventFilter(&presses);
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

    // Counts the presses of a mouse button that reach the program's widgets.
    struct PressCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++count;
            return false;
        }
    };

    static void xdotool(const QStringList& arguments) { QProcess::execute(QStringLiteral("xdotool"), arguments); }
    // Where the X server has the window now: the window manager may tell the program only once a move ends.
    static QPoint serverPosition(const QWidget* window)
    {
        const QString shell = commandOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                                        QString::number(window->winId())});
        QPoint at;
        for (const QString& line : shell.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("X=")))
                at.setX(line.mid(2).toInt());
            else if (line.startsWith(QStringLiteral("Y=")))
                at.setY(line.mid(2).toInt());
        }
        return at;
    }
    static void moveMouseTo(QPoint to)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    }

    // Presses the left button at a point of the widget, moves the mouse by (60, 40) and lets go; how far the
    // window moved. A drag is handed from the program to the window manager, so each step waits for the one
    // before it to have arrived rather than for a fixed time.
    QPoint dragFrom(QWidget* widget, QPoint at, bool expectMove)
    {
        QWidget* window = widget->window();
        const QPoint before = serverPosition(window), programBefore = window->pos();
        const QPoint start = widget->mapToGlobal(at), end = start + QPoint(60, 40);
        moveMouseTo(start);
        EXPECT_TRUE(waitFor([&] { return QCursor::pos() == start; }));
        const int pressesBefore = presses.count;
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        EXPECT_TRUE(waitFor([&] { return presses.count > pressesBefore; })) << "the press did not arrive";
        for (int step = 1; step <= 4; ++step)
            moveMouseTo(start + QPoint(15, 10) * step);
        if (expectMove) {
            // The window manager may take hold of the pointer only after the last step: small moves around
            // the end point give it motion to follow until the window has arrived.
            waitFor(
                [&] {
                    moveMouseTo(end - QPoint(1, 1));
                    moveMouseTo(end);
                    return serverPosition(window) == before + QPoint(60, 40);
                },
                10000);
        } else {
            testsupport::letNothingMoreHappen(500);
        }
        const QPoint moved = serverPosition(window) - before;
        // A window manager that holds the pointer sees the release before any later motion.
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        // The program learns where the drag left its window once the drag has ended.
        EXPECT_TRUE(waitFor([&] { return window->pos() == programBefore + moved; }));
        return moved;
    }

    QTemporaryDir wmDir;
    PressCounter presses;
    QProcess windowManager;
};

// The window moves with the mouse when it is pressed on the window's own face or on Panel2, and only there.
TEST_F(WindowOnADesktop, OnlyTheFaceAndPanel2DragTheWindow)
{
    TForm1& form = create();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));
    // Framed and placed by the window manager.
    ASSERT_TRUE(waitFor([&] { return form.windowHandle()->frameMargins() != QMargins(); }));

    const struct {
        const char* where;
        QWidget* widget;
        QPoint at;
        bool drags;
    } cases[] = {
        {"the instructions panel", ui(form).Panel1, {4, 60}, false},
        {"a label on the instructions panel", ui(form).Label4, {10, 8}, false},
        {"Panel2", ui(form).Panel2, {8, 200}, true},
        {"the MAX label", ui(form).Label1, {5, 5}, false},
        {"the window's own face", &form, {3, form.height() - 4}, true},
    };
    for (const auto& c : cases) {
        const QPoint moved = dragFrom(c.widget, c.at, c.drags);
        EXPECT_EQ(moved, c.drags ? QPoint(60, 40) : QPoint(0, 0))
            << c.where << ": moved by " << moved.x() << "," << moved.y();
    }
}

}  // namespace
