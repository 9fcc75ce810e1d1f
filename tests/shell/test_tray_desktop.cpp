// The icon on a real tray host: Xvfb with trayer, the real shell layer, xdotool for the mouse.
#include "chooser/Unit2.h"
#include "components/cmpTrayIcon.h"
#include "platform/shell/QtNotifyIconShell.h"
#include "platform/vcl/MessageDialogs.h"
#include "player/MainWindowFixture.h"
#include "support/Desktop.h"
#include "support/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::commandOutput;
using testsupport::waitFor;

// The main window and the icons on the real shell layer, the rest of the platform scripted.
class TrayDesktop : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (const auto why = testsupport::whyNoDesktop({"trayer", "xdotool", "xwininfo"}))
            GTEST_SKIP() << *why;
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vivarido-48.png")));
        realShell = std::make_unique<shell::QtNotifyIconShell>();
        // A host stopped by an earlier test is seen gone only once the loop has read the X events.
        if (!waitFor([this] { return !realShell->trayHostPresent(); }, 3000))
            GTEST_SKIP() << "the display already has a tray host; this test brings its own";
        realShell->OnTrayHostChange = [this](bool present) { hostChanges.push_back(present); };
        shell = realShell.get();
    }

    void TearDown() override
    {
        mainWindow.reset();  // before the shell it uses
        stopTrayer();
    }

    void startTrayer()
    {
        // A new process object for each start, so a test may stop the host and start it again.
        trayer = std::make_unique<QProcess>();
        trayer->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                 QStringLiteral("--align"), QStringLiteral("left"),
                                                 QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                                 QStringLiteral("--width"), QStringLiteral("120"),
                                                 QStringLiteral("--height"), QStringLiteral("32")});
        // A failed ASSERT leaves only this helper, not the test that called it; the test's own
        // wait for the host or the icon then stops it.
        ASSERT_TRUE(trayer->waitForStarted(5000));
    }

    void stopTrayer()
    {
        // Makes a second stop harmless: TearDown also runs after a test that stopped the host
        // itself, or that never started one.
        if (!trayer)
            return;
        // A polite end first, then a forced one after 5 seconds. The last wait collects a killed
        // process, and returns at once if the first wait already saw it end.
        trayer->terminate();
        if (!trayer->waitForFinished(5000))
            trayer->kill();
        trayer->waitForFinished(5000);
        trayer.reset();
    }

    // The windows inside trayer's panel.
    QString panelTree() const
    {
        const QString pid = QString::number(trayer->processId());
        // The search prints one window id per line. With no panel yet the list is empty and so is
        // the tree, which callers read as nothing docked, so they can poll this while trayer
        // starts.
        const QStringList panels =
            commandOutput(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), pid,
                                               QStringLiteral("--name"), QStringLiteral("^panel$")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString tree;
        for (const QString& panel : panels)
            tree += commandOutput(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
        return tree;
    }

    // Our own windows that trayer has embedded.
    std::vector<WId> dockedIcons() const
    {
        const QString tree = panelTree();
        std::vector<WId> docked;
        // The attribute is tested first because winId() would create a native window for a widget
        // that has none. The space after the id keeps a shorter id from matching the start of a
        // longer one: without it, 0x1c0000 would be found in 0x1c00007.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->testAttribute(Qt::WA_WState_Created) &&
                tree.contains(QStringLiteral("0x") + QString::number(widget->winId(), 16) + QLatin1Char(' ')))
                docked.push_back(widget->winId());
        return docked;
    }
    WId dockedIcon() const
    {
        const std::vector<WId> docked = dockedIcons();
        // 0 is no window in X, so it stands for no icon and the waits can test for it.
        return docked.empty() ? 0 : docked.front();
    }
    // An icon that the host has embedded and shows, so a click on it reaches it: a busy host takes its time
    // between the two.
    WId clickableIcon() const
    {
        const WId icon = dockedIcon();
        if (icon == 0)
            return 0;
        // The map state is IsViewable only when the window and all its ancestors are mapped, so an
        // icon inside a panel not yet shown gives 0 as well.
        const QString state = commandOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(icon)});
        return state.contains(QStringLiteral("IsViewable")) ? icon : 0;
    }

    // xdotool's arguments for clicks (two: a double click) with a button (1: the left one) on a window.
    static QStringList clickOn(WId window, int clicks, int button = 1)
    {
        // The pointer goes to (6, 6) within the window, then clicks 80 ms apart, close enough to
        // count as a double click. For clickOn(icon, 1, 3) the arguments end in "click --repeat 1
        // --delay 80 3", one right click.
        return {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QStringLiteral("6"),
                QStringLiteral("6"), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)};
    }
    static QStringList doubleClickOn(WId window) { return clickOn(window, 2); }
    static QStringList rightClickOn(WId window) { return clickOn(window, 1, 3); }

    std::unique_ptr<shell::QtNotifyIconShell> realShell;
    std::unique_ptr<QProcess> trayer;
    std::vector<bool> hostChanges;
};

TEST_F(TrayDesktop, TheIconDocksAndADoubleClickRunsTheFirstItem)
{
    startTrayer();
    ASSERT_TRUE(waitFor([this] { return !hostChanges.empty(); })) << "no word of the tray host";
    EXPECT_EQ(hostChanges, std::vector<bool>{true});
    EXPECT_TRUE(realShell->trayHostPresent());

    std::vector<std::string> log;
    QObject owner;
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Show Player")), &QAction::triggered, &menu,
                     [&] { log.push_back("item Show Player"); });
    menu.addAction(QStringLiteral("Quit"));
    auto* tray = new TTrayIcon(&owner, *realShell);
    tray->OnLeftBtnClick = [&](QObject*) { log.push_back("left"); };
    tray->OnLeftBtnDblClick = [&](QObject*) { log.push_back("double"); };
    tray->SetIcon(QIcon(QStringLiteral(":/icons/vivarido-48.png")));
    tray->SetEnabled(true);
    tray->SetHint(QStringLiteral("VIVARIDO"));
    tray->SetPopupMenu(&menu);
    tray->SetAutoShow(true);

    WId icon = 0;
    ASSERT_TRUE(waitFor([&] { return (icon = clickableIcon()) != 0; })) << "the icon did not dock:\n"
                                                                      << panelTree().toStdString();

    QProcess::execute(QStringLiteral("xdotool"), doubleClickOn(icon));
    ASSERT_TRUE(waitFor([&] { return log.size() >= 3; }, 5000));
    testsupport::letNothingMoreHappen(300);
    EXPECT_EQ(log, (std::vector<std::string>{"left", "double", "item Show Player"}));
    EXPECT_TRUE(dialogs.shown().empty());

    // This tray reports double clicks itself, so a single click stays a single press.
    log.clear();
    QProcess::execute(QStringLiteral("xdotool"), clickOn(icon, 1));
    ASSERT_TRUE(waitFor([&] { return !log.empty(); }, 5000));
    testsupport::letNothingMoreHappen(500);
    EXPECT_EQ(log, std::vector<std::string>{"left"});

    delete tray;
    EXPECT_TRUE(waitFor([this] { return dockedIcon() == 0; })) << "the icon stayed after its component went";
}

TEST_F(TrayDesktop, IconsDockFromTheEventLoopSoOneRemovedBeforeItRunsNeverAppears)
{
    startTrayer();
    ASSERT_TRUE(waitFor([this] { return realShell->trayHostPresent(); })) << "no tray host";
    QObject owner;
    const auto makeIcon = [&] {
        auto* tray = new TTrayIcon(&owner, *realShell);
        tray->SetIcon(QIcon(QStringLiteral(":/icons/vivarido-48.png")));
        tray->SetHint(QStringLiteral("VIVARIDO"));
        tray->SetEnabled(true);
        return tray;
    };
    delete makeIcon();  // added and removed before the loop ran
    auto* kept = makeIcon();
    EXPECT_TRUE(dockedIcons().empty()) << "docked before the loop ran";

    ASSERT_TRUE(waitFor([this] { return dockedIcon() != 0; })) << "the kept icon did not dock";
    testsupport::letNothingMoreHappen(500);
    EXPECT_EQ(dockedIcons().size(), 1u);
    delete kept;
}

TEST_F(TrayDesktop, ATrayHostThatGoesAndComesBackIsReportedAndTheIconDocksAgain)
{
    QObject owner;
    auto* tray = new TTrayIcon(&owner, *realShell);
    tray->SetIcon(QIcon(QStringLiteral(":/icons/vivarido-48.png")));
    tray->SetHint(QStringLiteral("VIVARIDO"));
    tray->SetEnabled(true);  // with no tray host: taken silently

    startTrayer();
    ASSERT_TRUE(waitFor([this] { return dockedIcon() != 0; })) << "the icon did not dock when the host came";

    stopTrayer();
    ASSERT_TRUE(waitFor([this] { return hostChanges.size() >= 2; })) << "no word of the host going";
    EXPECT_FALSE(realShell->trayHostPresent());

    startTrayer();
    ASSERT_TRUE(waitFor([this] { return dockedIcon() != 0; })) << "the icon did not dock again";
    EXPECT_EQ(hostChanges, (std::vector<bool>{true, false, true}));
    delete tray;
}

TEST_F(TrayDesktop, TheMainWindowsIconStaysUsableWhileTheChooserIsShown)
{
    startTrayer();
    ASSERT_TRUE(waitFor([this] { return realShell->trayHostPresent(); })) << "no tray host";
    TForm1& form = create();
    auto* chooser = new TForm2(form, &form);
    form.show();
    bool doubleClicked = false;
    ui(form).TrayIcon1->OnLeftBtnDblClick = [&](QObject*) { doubleClicked = true; };
    WId icon = 0;
    ASSERT_TRUE(waitFor([&] { return (icon = clickableIcon()) != 0; })) << "the icon did not dock";

    QTimer::singleShot(300, [&] {
        QProcess::startDetached(QStringLiteral("xdotool"), doubleClickOn(icon));
        waitFor([&] { return doubleClicked; }, 5000);
        chooser->DONE->click();
    });
    ui(form).BitBtn5->click();  // the chooser's modal showing

    EXPECT_TRUE(doubleClicked) << "the icon took no input while the chooser was shown";
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(TrayDesktop, ADoubleClickOnTheMainWindowsIconShowsTheHiddenWindow)
{
    startTrayer();
    ASSERT_TRUE(waitFor([this] { return realShell->trayHostPresent(); })) << "no tray host";
    TForm1& form = create();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.close();
    ASSERT_FALSE(form.isVisible()) << "with a tray host, closing hides the window";

    WId icon = 0;
    ASSERT_TRUE(waitFor([&] { return (icon = clickableIcon()) != 0; })) << "the icon did not dock";
    QProcess::execute(QStringLiteral("xdotool"), doubleClickOn(icon));

    EXPECT_TRUE(waitFor([&] { return form.isVisible(); }, 5000)) << "the window stayed hidden";
    EXPECT_TRUE(dialogs.shown().empty());
}

// The start-up question is a real box here: its modal loop runs while the main window is being made. A right
// click on the icon opens the menu then too, once (this tray reports the click; Qt pops up no menu of its own),
// and the item picked runs.
TEST_F(TrayDesktop, TheIconsMenuOpensWhileTheStartupQuestionIsShown)
{
    startTrayer();
    ASSERT_TRUE(waitFor([this] { return realShell->trayHostPresent(); })) << "no tray host";
    writePlaylist("/m/a.mp3\r\n");
    vcl::QtMessageDialogs boxes;
    vcl::Application withBoxes{boxes, "Vivarido"};

    // What the user does while the question is shown, each step once the one before has come about. A click
    // that a busy host let fall is made again after a few seconds without a menu.
    int clicks = 0;
    QElapsedTimer sinceClick;
    bool picked = false;
    int openings = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Form1 == nullptr || question == nullptr)
            return;
        if (openings == 0 && (clicks == 0 || sinceClick.hasExpired(5000))) {
            const WId icon = clickableIcon();
            if (icon == 0)
                return;
            if (clicks == 0)
                QObject::connect(ui(*Form1).PopupMenu1, &QMenu::aboutToShow, [&] { ++openings; });
            QProcess::startDetached(QStringLiteral("xdotool"), rightClickOn(icon));
            ++clicks;
            sinceClick.start();
        } else if (!picked && ui(*Form1).PopupMenu1->isVisible()) {
            QTest::keyClick(ui(*Form1).PopupMenu1, Qt::Key_Down);  // the first item, Show Player
            QTest::keyClick(ui(*Form1).PopupMenu1, Qt::Key_Return);
            picked = true;
        } else if (picked && Form1->isVisible()) {
            question->button(QMessageBox::No)->click();
        }
    });
    steps.start(20);
    // A fault fails the test rather than hanging it.
    QTimer::singleShot(30000, [] {
        if (Form1 != nullptr)
            ui(*Form1).PopupMenu1->close();
        if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            question->button(QMessageBox::No)->click();
    });

    TForm1& form = create();
    steps.stop();

    EXPECT_TRUE(picked) << "the menu did not open while the question was shown; right clicks: " << clicks;
    EXPECT_TRUE(form.isVisible()) << "Show Player did not run";
    testsupport::letNothingMoreHappen(300);  // no second menu
    EXPECT_EQ(openings, 1);
    EXPECT_TRUE(ui(form).ListBox1->Items().lines().empty()) << "the question was answered No";
    mainWindow.reset();
}

}  // namespace
