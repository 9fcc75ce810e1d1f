// The real shell layer where no desktop is needed: mouse codes, the menu's modal run, no tray host, and the
// copy of the icon's menu that a D-Bus tray host is given.
#include "platform/shell/ExportedMenu.h"
#include "platform/shell/QtNotifyIconShell.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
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

// The menu's items as the copy shows them: the caption, and what is not as usual.
std::vector<std::string> shown(shell::ExportedMenu& exported)
{
    std::vector<std::string> items;
    for (const QAction* item : exported.copy().actions()) {
        std::string text = item->isSeparator() ? "-" : item->text().toStdString();
        if (!item->isVisible())
            text += " (hidden)";  // and so disabled too
        else if (!item->isEnabled())
            text += " (disabled)";
        items.push_back(text);
    }
    return items;
}

TEST(ExportedMenu, TheCopyShowsTheMenusItemsAsTheyAreNow)
{
    auto menu = std::make_unique<QMenu>();
    QAction* show = menu->addAction(QStringLiteral("Show Player"));
    menu->setDefaultAction(show);
    QAction* pause = menu->addAction(QStringLiteral("Pause"));
    menu->addSeparator();
    QAction* next = menu->addAction(QStringLiteral("Next"));
    shell::ExportedMenu exported;
    exported.follow(menu.get());
    EXPECT_EQ(shown(exported), (std::vector<std::string>{"Show Player", "Pause", "-", "Next"}));
    ASSERT_NE(exported.copy().defaultAction(), nullptr);
    EXPECT_EQ(exported.copy().defaultAction()->text(), QStringLiteral("Show Player"));

    pause->setEnabled(false);
    next->setText(QStringLiteral("Skip"));
    show->setVisible(false);
    EXPECT_EQ(shown(exported), (std::vector<std::string>{"Show Player (hidden)", "Pause (disabled)", "-", "Skip"}));

    menu->removeAction(pause);
    delete next;
    menu->addAction(QStringLiteral("Quit"));
    EXPECT_EQ(shown(exported), (std::vector<std::string>{"Show Player (hidden)", "-", "Quit"}));
    show->setVisible(true);
    EXPECT_EQ(shown(exported), (std::vector<std::string>{"Show Player", "-", "Quit"}));

    menu.reset();
    EXPECT_TRUE(shown(exported).empty()) << "the menu has gone";
}

// A click on the copy runs the menu's own item from the event loop. A burst of clicks on one item runs it a few
// times while the other items still act; the menu itself, as its window and an XEmbed tray pop it up, is not
// bounded.
TEST(ExportedMenu, ABurstOfClicksOnOneItemRunsItAFewTimesAndTheOthersStillAct)
{
    QMenu menu;
    std::vector<std::string> ran;
    for (const char* caption : {"Show Player", "Pause", "Next", "Quit"})
        QObject::connect(menu.addAction(QString::fromLatin1(caption)), &QAction::triggered, &menu,
                         [&ran, caption] { ran.emplace_back(caption); });
    menu.actions().at(1)->setEnabled(false);
    shell::ExportedMenu exported;
    exported.follow(&menu);
    const auto item = [&](int index) { return exported.copy().actions().at(index); };

    item(2)->trigger();
    item(1)->trigger();
    EXPECT_TRUE(ran.empty()) << "a click runs its item from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"Next"}) << "a disabled item does not run";

    ran.clear();
    for (int i = 0; i < 1000; ++i)
        item(2)->trigger();
    item(0)->trigger();
    item(3)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"Next", "Next", "Next", "Next", "Show Player", "Quit"}));

    ran.clear();
    for (int i = 0; i < 20; ++i)
        menu.actions().at(2)->trigger();
    EXPECT_EQ(ran.size(), 20u);
}

}  // namespace
