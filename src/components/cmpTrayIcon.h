// The notification-area icon component: one icon with a tip, kept in step with its properties, whose mouse
// actions become events and, with a menu attached, a pop-up menu and a double click that runs the first item.
#pragma once

#include "platform/shell/NotifyIcon.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/MessageWindow.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QMenu;

// The message under which the shell reports mouse actions on the icon to the hidden window.
constexpr unsigned WM_TRAYNOTIFY = 0x600;

class TTrayIcon : public vcl::TComponent {
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // Takes a copy of the application's icon; sends nothing to the shell, which must outlive the component.
    TTrayIcon(QObject* owner, shell::NotifyIconShell& shell);
    // Removes the icon if it was added.
    ~TTrayIcon() override;
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // The component's own icon object. Changing its picture through this reference sends nothing; a stored
    // layout reads its picture in this way.
    QIcon& Icon() { return FIcon; }
    // Copies the picture into the own icon object and updates the shown icon.
    void SetIcon(const QIcon& icon);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    const QString& Hint() const { return FHint; }
    void SetHint(const QString& hint);

    // Not owned. The component lets go of a menu that is destroyed.
    QMenu* PopupMenu() const { return FPopupMenu; }
    // Sends no request; the shell learns the menu for notification areas that draw the menu themselves.
    void SetPopupMenu(QMenu* menu);

    bool AutoShow() const { return FAutoShow; }
    void SetAutoShow(bool autoShow) { FAutoShow = autoShow; }

    TNotifyEvent OnLeftBtnClick;
    TNotifyEvent OnLeftBtnDblClick;
    TNotifyEvent OnRightBtnClick;
    TNotifyEvent OnMouseMove;

private:
    // A request naming the icon as it is now, carrying every field but the picture.
    shell::NotifyIconData record() const;
    void UpdateNotifyIcon(unsigned flags);
    std::intptr_t NotifyWndProc(const vcl::Message& message);
    void fire(const TNotifyEvent& event);
    QAction* firstItem() const;
    void popUpMenu();

    shell::NotifyIconShell& shell_;
    std::unique_ptr<vcl::MessageWindow> FNotifyWnd;
    QIcon FIcon;
    bool FEnabled = false;
    bool FIconAdded = false;
    QString FHint;
    QPointer<QMenu> FPopupMenu;
    bool FAutoShow = true;
};
