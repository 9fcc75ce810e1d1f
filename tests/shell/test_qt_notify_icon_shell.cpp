// The real shell layer where no desktop is needed: mouse codes, the menu's modal run, no tray host.
#include "platform/shell/QtNotifyIconShell.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(QtNotifyIconShell, MapsActivationsToMouseCodes)
{
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        std::intptr_t code;
    };
    for (const auto& [reason, code] : {
             Case{QSystemTrayIcon::Trigger, shell::WM_LBUTTONDOWN},
             Case{QSystemTrayIcon::DoubleClick, shell::WM_LBUTTONDBLCLK},
             Case{QSystemTrayIcon::Context, shell::WM_RBUTTONDOWN},
             Case{QSystemTrayIcon::MiddleClick, shell::WM_MBUTTONDOWN},
             Case{QSystemTrayIcon::Unknown, 0},
         })
        EXPECT_EQ(shell::QtNotifyIconShell::mouseCode(reason), code) << reason;
}

TEST(QtNotifyIconShell, ThePopupMenuReturnsWhenClosedWithThePickedItemRun)
{
    shell::QtNotifyIconShell shell;
    QMenu menu;
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i)
        QObject::connect(menu.addAction(QString::number(i)), &QAction::triggered, &menu,
                         [&ran, i] { ran.push_back(i); });

    QTimer::singleShot(0, &menu, [&menu] {
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    QTimer::singleShot(3000, &menu, &QMenu::close);  // a fault fails the test rather than hanging it
    shell.popupMenu(menu, {40, 50});

    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(QtNotifyIconShell, WithoutATrayHostRequestsAreTakenSilently)
{
    shell::QtNotifyIconShell shell;
    EXPECT_FALSE(shell.trayHostPresent()) << "the offscreen platform has no tray";

    int received = 0;
    auto window = std::make_unique<vcl::MessageWindow>([&](const vcl::Message&) {
        ++received;
        return std::intptr_t{0};
    });
    shell::NotifyIconData data;
    data.window = window.get();
    data.flags = shell::NIF_MESSAGE | shell::NIF_ICON | shell::NIF_TIP;
    data.callbackMessage = 0x600;
    data.tip = QStringLiteral("VIVARIDO");
    data.icon = QIcon(QStringLiteral(":/icons/vivarido-48.png"));
    for (unsigned request : {shell::NIM_DELETE, shell::NIM_MODIFY, shell::NIM_ADD, shell::NIM_ADD, shell::NIM_MODIFY})
        shell.request(request, data);
    window.reset();  // its icon goes with it
    data.window = nullptr;
    shell.request(shell::NIM_DELETE, data);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 0);
}

}  // namespace
