// The notification-area icon component.
#include "components/cmpTrayIcon.h"

#include "platform/vcl/Strings.h"

#include <QApplication>
#include <QMenu>

TTrayIcon::TTrayIcon(QObject* owner, shell::NotifyIconShell& shell)
    : TComponent(owner),
      shell_(shell),
      FNotifyWnd(std::make_unique<vcl::MessageWindow>(
          [this](const vcl::Message& message) { return NotifyWndProc(message); })),
      FIcon(QApplication::windowIcon())
{
}

TTrayIcon::~TTrayIcon()
{
    if (FIconAdded) {
        shell_.request(shell::NIM_DELETE, record());
        FIconAdded = false;
    }
    FNotifyWnd.reset();
}

void TTrayIcon::SetIcon(const QIcon& icon)
{
    if (&icon == &FIcon)
        return;
    FIcon = icon;
    UpdateNotifyIcon(shell::NIF_ICON);
}

void TTrayIcon::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    UpdateNotifyIcon(shell::NIF_MESSAGE | shell::NIF_ICON | shell::NIF_TIP);
}

void TTrayIcon::SetHint(const QString& hint)
{
    if (hint == FHint)
        return;
    FHint = hint;
    UpdateNotifyIcon(shell::NIF_TIP);
}

void TTrayIcon::SetPopupMenu(QMenu* menu)
{
    if (menu == FPopupMenu)
        return;
    FPopupMenu = menu;
    if (!Designing())
        shell_.setIconMenu(FNotifyWnd.get(), Tag(), menu);
}

shell::NotifyIconData TTrayIcon::record() const
{
    shell::NotifyIconData data;
    data.window = FNotifyWnd.get();
    // Read for every request: a changed Tag names another icon, and the shown one stays.
    data.id = Tag();
    data.flags = shell::NIF_MESSAGE | shell::NIF_ICON | shell::NIF_TIP;
    data.callbackMessage = WM_TRAYNOTIFY;
    data.tip = vcl::fitField(FHint, shell::kTipField);
    return data;
}

void TTrayIcon::UpdateNotifyIcon(unsigned flags)
{
    if (Designing())
        return;
    shell::NotifyIconData data = record();
    if (FEnabled) {
        data.icon = FIcon;
        if (FIconAdded) {
            data.flags = flags;
            shell_.request(shell::NIM_MODIFY, data);
        } else {
            shell_.request(shell::NIM_ADD, data);
            FIconAdded = true;
        }
    } else {
        // Also when nothing was added: the shell ignores a delete for an icon it does not show.
        shell_.request(shell::NIM_DELETE, data);
        FIconAdded = false;
    }
}

std::intptr_t TTrayIcon::NotifyWndProc(const vcl::Message& message)
{
    if (message.msg != WM_TRAYNOTIFY)
        return vcl::MessageWindow::defaultAnswer(message);
    // An error from a handler leaves here and ends at the window's guarded entry point; what follows the
    // handler (the first item, the menu) does not run then.
    switch (message.lParam) {
    case shell::WM_MOUSEMOVE:
        fire(OnMouseMove);
        break;
    case shell::WM_LBUTTONDOWN:
        fire(OnLeftBtnClick);
        break;
    case shell::WM_LBUTTONDBLCLK:
        fire(OnLeftBtnDblClick);
        if (FAutoShow) {
            QAction* first = firstItem();
            if (first && first->isEnabled())
                first->trigger();
        }
        break;
    case shell::WM_RBUTTONDOWN:
        fire(OnRightBtnClick);
        popUpMenu();
        break;
    default:
        break;
    }
    return 0;
}

void TTrayIcon::fire(const TNotifyEvent& event)
{
    if (event)
        event(this);
}

QAction* TTrayIcon::firstItem() const
{
    if (!FPopupMenu || FPopupMenu->actions().isEmpty())
        return nullptr;
    return FPopupMenu->actions().constFirst();
}

void TTrayIcon::popUpMenu()
{
    if (!FPopupMenu)
        return;
    const QPoint at = shell_.cursorPos();
    // An empty menu has no item to mark; it opens all the same.
    if (FAutoShow)
        if (QAction* first = firstItem())
            FPopupMenu->setDefaultAction(first);
    shell_.popupMenu(*FPopupMenu, at);
}
