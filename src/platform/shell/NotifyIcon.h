// The desktop's notification area as the icon component uses it: add, modify and delete requests for an
// icon named by (hidden window, identifier), mouse actions posted back to that window, and the icon's menu.
#pragma once

#include "platform/vcl/MessageWindow.h"

#include <QIcon>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class QMenu;

namespace shell {

// Requests.
constexpr unsigned NIM_ADD = 0;
constexpr unsigned NIM_MODIFY = 1;
constexpr unsigned NIM_DELETE = 2;

// Fields of a request that it carries; an add carries all three.
constexpr unsigned NIF_MESSAGE = 1;
constexpr unsigned NIF_ICON = 2;
constexpr unsigned NIF_TIP = 4;

// Mouse codes, posted in the callback message's second parameter.
constexpr std::intptr_t WM_MOUSEMOVE = 0x200;
constexpr std::intptr_t WM_LBUTTONDOWN = 0x201;
constexpr std::intptr_t WM_LBUTTONUP = 0x202;
constexpr std::intptr_t WM_LBUTTONDBLCLK = 0x203;
constexpr std::intptr_t WM_RBUTTONDOWN = 0x204;
constexpr std::intptr_t WM_MBUTTONDOWN = 0x207;

// The tip field: 63 characters and the terminating zero (vcl::fitField).
constexpr qsizetype kTipField = 64;

struct NotifyIconData {
    vcl::MessageWindow* window = nullptr;
    int id = 0;
    unsigned flags = 0;
    unsigned callbackMessage = 0;
    QIcon icon;   // empty in a delete request
    QString tip;  // at most kTipField - 1 characters
};

// Contract:
// - request(NIM_ADD, data) shows the icon named by (data.window, data.id) with the fields that data.flags
//   names; a name that is already shown stays as it is.
// - request(NIM_MODIFY, data) changes the fields that data.flags names of a shown icon; for a name that is
//   not shown it does nothing.
// - request(NIM_DELETE, data) removes the named icon; for a name that is not shown it does nothing.
// - The outcome is not reported: without a notification area every request is taken silently, and the
//   caller's own record of what it added stays as it is. An added icon may appear only once the event loop
//   runs; requests made before then apply to it as if it had appeared at once.
// - While an icon added with NIF_MESSAGE is shown, mouse actions on it are posted to its window as
//   (callbackMessage, id, mouse code), so they reach the window through its guarded entry point.
// - Where the desktop's notification area reports activations but no double clicks (StatusNotifierItem hosts),
//   an activation is posted as a whole double click: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP.
// - An icon goes when its window is destroyed.
// - cursorPos() is the mouse pointer in screen coordinates.
// - popupMenu(menu, at) opens the menu at the point in front of every other window, holding keyboard and
//   mouse, and returns when it closes; the item picked, if any, has run by then.
// - setIconMenu(window, id, menu) names the menu of the icon (window, id), shown or not yet; null names none.
//   Where the desktop's notification area draws icon menus itself (StatusNotifierItem hosts read them over
//   D-Bus), it shows that menu on a right click, in its order, and an item picked there runs as if triggered,
//   from the event loop; any program on the bus can pick there, so picks of one item that come faster than
//   they run are dropped once a few wait (vcl::RequestGate). Such a right click is not posted. Elsewhere the menu is only named: the right click is posted, and the
//   component opens the menu with popupMenu.
// - trayHostPresent() tells whether a notification area is there to show icons now; OnTrayHostChange
//   runs, through the guarded entry point, with the new answer whenever the answer changes.
// - Everything happens on the user-interface thread; the shell outlives every component that uses it.
class NotifyIconShell {
public:
    virtual ~NotifyIconShell() = default;

    virtual void request(unsigned message, const NotifyIconData& data) = 0;
    virtual QPoint cursorPos() const = 0;
    virtual void popupMenu(QMenu& menu, QPoint at) = 0;
    virtual void setIconMenu(vcl::MessageWindow* window, int id, QMenu* menu) = 0;
    virtual bool trayHostPresent() const = 0;

    std::function<void(bool present)> OnTrayHostChange;
};

}  // namespace shell
