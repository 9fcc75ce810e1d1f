// The icon on a D-Bus tray (StatusNotifierItem), the kind most current desktops have: the test's own watcher
// and host (sni_host) on the session bus, the real shell layer, the component and the main window.
#include "components/cmpTrayIcon.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedMediaDevice.h"
#include "fakes/ScriptedOpenDialog.h"
#include "fakes/SimulatedCard.h"
#include "fakes/SimulatedMixer.h"
#include "platform/shell/QtNotifyIconShell.h"
#include "platform/vcl/Application.h"
#include "player/Unit1.h"
#include "support/Desktop.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::waitFor;

class TrayHost : public ::testing::Test {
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
        shell = std::make_unique<shell::QtNotifyIconShell>();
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
    static void activate()
    {
        const int before = count("activated");
        host->write("activate\n");
        waitFor([&] { return count("activated") > before; });
    }

    static QProcess* host;
    static QString output;
    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "Vivarido"};
    std::unique_ptr<shell::QtNotifyIconShell> shell;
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
    auto* tray = new TTrayIcon(&owner, *shell);
    tray->OnLeftBtnClick = [&](QObject*) { log.push_back("left"); };
    tray->OnLeftBtnDblClick = [&](QObject*) { log.push_back("double"); };
    tray->SetIcon(QIcon(QStringLiteral(":/icons/vivarido-48.png")));
    tray->SetEnabled(true);
    tray->SetPopupMenu(&menu);
    ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
    EXPECT_TRUE(shell->trayHostPresent());

    activate();

    EXPECT_TRUE(waitFor([&] { return log.size() >= 3; }, 5000));
    EXPECT_EQ(log, (std::vector<std::string>{"left", "double", "item Show Player"}));
    delete tray;
}

TEST_F(TrayHost, AnActivationBringsTheHiddenMainWindowBack)
{
    const int registered = count("registered");
    ScriptedOpenDialog openDialog;
    SimulatedMixer mixer;
    mixer.addDevice(simulated::device({}));
    QTemporaryDir dir;
    TForm1 form({std::make_unique<ScriptedMediaDevice>(), &openDialog, shell.get(), &mixer,
                 dir.filePath(QStringLiteral("vivarido")).toStdString()});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(waitFor([&] { return count("registered") > registered; })) << "the icon did not register";
    form.close();
    ASSERT_FALSE(form.isVisible()) << "with a tray, closing hides the window";

    activate();

    EXPECT_TRUE(waitFor([&] { return form.isVisible(); }, 5000)) << "the window stayed hidden";
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
