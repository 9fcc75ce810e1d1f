// The icon on a D-Bus tray (StatusNotifierItem), the kind most current desktops have: the test's own watcher
// and host (sni_host) on the session bus, the real shell layer, the component and the main window.
#include "components/cmpTrayIcon.h"
#include "platform/shell/QtNotifyIconShell.h"
#include "platform/vcl/MessageDialogs.h"
#include "player/MainWindowFixture.h"
#include "support/Wait.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::waitFor;

class TrayHost : public MainWindowTest {
protected:
    // The host must be there before the program first looks for a tray: Qt decides then, once, how it shows
    // every icon of the program.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            return;
        host = new QProcess;
        host->start(QStringLiteral(VIVARIDO_SNI_HOST), {});
        waitFor([] { return said("ready"); });
    }
    static void TearDownTestSuite()
    {
        if (host == nullptr)
            return;
        host->closeWriteChannel();  // the host ends when its input does
        if (!host->waitForFinished(5000))
            host->kill();
        delete host;
        host = nullptr;
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display and a session bus (run under scripts/test-session.sh)";
        ASSERT_TRUE(said("ready")) << "the tray host did not start: " << output.toStdString();
        realShell = std::make_unique<shell::QtNotifyIconShell>();
        shell = realShell.get();
    }

    static bool said(const char* line)
    {
        output += QString::fromLocal8Bit(host->readAllStandardOutput());
        return output.contains(QLatin1String(line));
    }
    static int count(const char* line)
    {
        said(line);
        return static_cast<int>(output.count(QLatin1String(line)));
    }
    // Clicks the last icon that registered, as the desktop's tray does.
    static void activate() { ask(QStringLiteral("activate"), "activated"); }

    // Gives the host a command and waits for its report; the last line holding the report.
    static std::string ask(const QString& command, const char* report)
    {
        const int before = count(report);
        host->write((command + QLatin1Char('\n')).toLocal8Bit());
        waitFor([&] { return count(report) > before; });
        const QStringList lines = output.split(QLatin1Char('\n'));
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(QLatin1String(report)))
                return line->toStdString();
        return {};
    }

    // A main window of its own on this shell, with the songs that the scripted device plays.
    TForm1& windowWith(const std::vector<std::string>& songs)
    {
        dropWindow();
        std::vector<std::string> files;
        for (const std::string& name : songs)
            files.push_back(song(name));
        return createWith(files);
    }

    void TearDown() override { mainWindow.reset(); }  // before the shell it uses

    static QProcess* host;
    static QString output;
    std::unique_ptr<shell::QtNotifyIconShell> realShell;
};

QProcess* TrayHost::host = nullptr;
QString TrayHost::output;

TEST_F(TrayHost, AnActivationIsTheDoubleClickThatRunsTheFirstItem)
{
    const int registered = count("registered");
    QObject owner;
    QMenu menu;
    std::vector<std::string> log;
    QObject::connect(menu.addAction(QStringLiteral("Show Player")), &QAction::triggered, &menu,
                     [&] { log.push_back("item Show Player"); });
    auto* tray = new TTrayIcon(&owner, *realShell);
    tray->OnLeftBtnClick = [&](QObject*) { log.push_back("left"); };
    tray->OnLeftBtnDblClick = [&](QObject*) { log.push_back("double"); };
    tray->SetIcon(QIcon(QStringLiteral(":/icons/vivarido-48.png")));
    tray->SetEnabled(true);
    tray->SetPopupMenu(&menu);
    ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
    EXPECT_TRUE(realShell->trayHostPresent());

    activate();

    EXPECT_TRUE(waitFor([&] { return log.size() >= 3; }, 5000));
    EXPECT_EQ(log, (std::vector<std::string>{"left", "double", "item Show Player"}));
    delete tray;
}

TEST_F(TrayHost, AnActivationBringsTheHiddenMainWindowBack)
{
    const int registered = count("registered");
    TForm1& window = windowWith({});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
    window.close();
    ASSERT_FALSE(window.isVisible()) << "with a tray, closing hides the window";

    activate();

    EXPECT_TRUE(waitFor([&] { return window.isVisible(); }, 5000)) << "the window stayed hidden";
    EXPECT_TRUE(dialogs.shown().empty());
}

// Such a host reads the item's menu over D-Bus and draws it itself: a right click shows the main window's menu
// in its order, the default item (Show Player, which an activation runs) first, and an item picked there runs.
TEST_F(TrayHost, TheHostShowsTheMainWindowsMenuAndAnItemPickedThereRuns)
{
    const struct {
        const char* item;
        std::function<void(TForm1&)> scene;
        std::function<bool(TForm1&)> ran;
    } cases[] = {
        {"Show Player",
         [](TForm1& window) {
             window.show();
             window.close();
         },
         [](TForm1& window) { return window.isVisible(); }},
        {"Pause", [](TForm1& window) { ui(window).BitBtn1->click(); },
         [this](TForm1&) { return device->mode() == media::Mode::Paused; }},
        {"Next", [](TForm1& window) { ui(window).BitBtn1->click(); },
         [this](TForm1&) { return device->openName() == path("b.mp3") && CurrentSong == 1; }},
        {"Quit", [this](TForm1&) { dialogs.answer(false); },
         [this](TForm1& window) { return window.quitting() && application.terminated(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const int registered = count("registered");
        TForm1& window = windowWith({"a.mp3", "b.mp3"});
        ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
        EXPECT_EQ(ask(QStringLiteral("menu"), "menu"), "menu: Show Player|Pause|Next|Quit");
        c.scene(window);
        ASSERT_FALSE(c.ran(window));

        ask(QStringLiteral("click ") + QLatin1String(c.item), "clicked");

        EXPECT_TRUE(waitFor([&] { return c.ran(window); }, 5000)) << "the item did not run";
    }
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save the current Tunzellist?"}) << "only Quit asks";
}

// Any program on the session bus may click the menu's items, as fast as it likes. A person's few quick clicks all
// act; a flood of clicks on one item acts a few times and the rest are dropped, so the player answers at once
// when it ends; the other items act right after it, and the item itself once the clicks have calmed down.
TEST_F(TrayHost, AFloodOfClicksOnAnItemActsAFewTimesAndTheOtherItemsStillAct)
{
    const int registered = count("registered");
    TForm1& window = windowWith({"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"});
    ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
    ASSERT_EQ(ask(QStringLiteral("menu"), "menu"), "menu: Show Player|Pause|Next|Quit");
    ui(window).BitBtn1->click();
    device->clearLog();
    const auto opened = [&] {
        return std::ranges::count_if(device->log(), [](const std::string& line) { return line.starts_with("openFile "); });
    };

    host->write("click Next\nclick Next\nclick Next\n");
    EXPECT_TRUE(waitFor([&] { return opened() == 3; }, 5000)) << "a person's quick clicks each act";

    device->clearLog();
    EXPECT_EQ(ask(QStringLiteral("flood 3000 Next"), "flooded Next"), "flooded Next: 3000 answers");
    // Clicks are carried out in the order they came: once Show Player has run, every Next taken has run.
    ASSERT_FALSE(window.isVisible());
    ask(QStringLiteral("click Show Player"), "clicked Show Player");
    EXPECT_TRUE(waitFor([&] { return window.isVisible(); }, 5000)) << "Show Player did not run after the flood";
    EXPECT_GE(opened(), 1);
    EXPECT_LE(opened(), 4) << "a few songs skipped, not thousands";
    EXPECT_TRUE(dialogs.shown().empty());

    // Once the clicks have calmed down, Next acts again, one song a click.
    device->clearLog();
    bool actedAgain = false;
    for (int attempt = 0; attempt < 20 && !actedAgain; ++attempt) {
        ask(QStringLiteral("click Next"), "clicked Next");
        actedAgain = waitFor([&] { return opened() > 0; }, 300);
    }
    EXPECT_TRUE(actedAgain);
    EXPECT_EQ(opened(), 1);

    dialogs.answer(false);
    ask(QStringLiteral("click Quit"), "clicked Quit");
    EXPECT_TRUE(waitFor([&] { return window.quitting() && application.terminated(); }, 5000)) << "Quit did not run";
}

// The item itself takes requests from any program on the bus too: a flood of activations shows the player a
// few times, and a flood of requests for the menu opens one menu, not one within another until the player no
// longer answers. Afterwards an activation acts again.
TEST_F(TrayHost, AFloodOfActivationsOrMenuRequestsActsAFewTimesAndThePlayerAnswers)
{
    const int registered = count("registered");
    TForm1& window = windowWith({"a.mp3"});
    ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
    QMenu* menu = ui(window).PopupMenu1;
    int menusShown = 0;
    int menusOpen = 0;
    int mostOpen = 0;
    QObject::connect(menu, &QMenu::aboutToShow, [&] {
        mostOpen = std::max(mostOpen, ++menusOpen);
        ++menusShown;
    });
    QObject::connect(menu, &QMenu::aboutToHide, [&] { --menusOpen; });
    int shown = 0;
    QObject::connect(menu->actions().constFirst(), &QAction::triggered, [&] { ++shown; });
    // The person at the screen closes each menu that opens.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    closer.start(50);

    EXPECT_EQ(ask(QStringLiteral("flood-item 3000 ContextMenu"), "flooded ContextMenu"),
              "flooded ContextMenu: 3000 answers");
    EXPECT_EQ(ask(QStringLiteral("flood-item 3000 Activate"), "flooded Activate"),
              "flooded Activate: 3000 answers");
    ask(QStringLiteral("menu"), "menu");  // answered once what came before has been carried out
    EXPECT_GE(menusShown, 1);
    EXPECT_LE(menusShown, 4) << "a few menus, not thousands";
    EXPECT_EQ(mostOpen, 1) << "one menu at a time";
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 4) << "the first item runs a few times";

    shown = 0;
    bool actedAgain = false;
    for (int attempt = 0; attempt < 20 && !actedAgain; ++attempt) {
        activate();
        actedAgain = waitFor([&] { return shown > 0; }, 300);
    }
    EXPECT_TRUE(actedAgain) << "once the requests have calmed down, an activation acts";
    EXPECT_TRUE(dialogs.shown().empty());
}

// The start-up question is a real box here, shown while the main window is being made: the host reads the
// menu then too, and Show Player picked there shows the window.
TEST_F(TrayHost, TheHostShowsTheMenuWhileTheStartupQuestionIsShown)
{
    writePlaylist("/m/a.mp3\r\n");
    vcl::QtMessageDialogs boxes;
    vcl::Application withBoxes{boxes, "Vivarido"};
    const int registered = count("registered");

    // What the user does while the question is shown, each step once the one before has come about.
    bool picked = false;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Form1 == nullptr || question == nullptr)
            return;
        if (!picked && count("registered") > registered) {
            host->write("menu\nclick Show Player\n");
            picked = true;
        } else if (picked && Form1->isVisible()) {
            question->button(QMessageBox::No)->click();
        }
    });
    steps.start(20);
    // A fault fails the test rather than hanging it.
    QTimer::singleShot(20000, [] {
        if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            question->button(QMessageBox::No)->click();
    });

    TForm1& window = windowWith({});
    steps.stop();

    EXPECT_TRUE(window.isVisible()) << "Show Player did not run: " << output.toStdString();
    EXPECT_TRUE(said("menu: Show Player|Pause|Next|Quit"));
    EXPECT_TRUE(ui(window).ListBox1->Items().lines().empty()) << "the question was answered No";
    mainWindow.reset();
}

}  // namespace
