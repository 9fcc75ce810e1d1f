// The notification area on QSystemTrayIcon (a StatusNotifierItem or an XEmbed tray, whichever the desktop has).
#pragma once

#include "platform/shell/ExportedMenu.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/vcl/RequestGate.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QScreen;

namespace shell {

// On an XEmbed tray Qt's own context menu is never set: Qt would pop it up on a right click besides the
// component's menu. There a right click only reports the mouse code, and the component opens its menu itself.
// A StatusNotifierItem host draws the menu itself from the item's D-Bus menu, which Qt exports from the
// context menu: there the context menu is a copy of the icon's menu whose clicks are bounded (ExportedMenu). QSystemTrayIcon reports no mouse moves, so
// WM_MOUSEMOVE never arrives from here.
// A StatusNotifierItem host (the D-Bus tray of most current desktops) reports activations but never double
// clicks; there an activation is posted as a whole double click (press, release, double click, release), so
// that the double click's action, bringing the player back, stays within reach. Such a host passes on what
// any program on the session bus asks of the icon, as often as it likes: each kind of activation passes a
// gate of its own (vcl::RequestGate), and a pop-up menu is opened only while none is open.
// Finding the desktop's notification area means a round trip to the session bus and the display, which
// would hold up the first window at program start; so an added icon docks from the event loop, once the
// request that added it has returned, and the host's presence is first asked there too.
class QtNotifyIconShell final : public QObject, public NotifyIconShell {
    Q_OBJECT
public:
    QtNotifyIconShell();
    ~QtNotifyIconShell() override;

    void request(unsigned message, const NotifyIconData& data) override;
    QPoint cursorPos() const override;
    void popupMenu(QMenu& menu, QPoint at) override;
    void setIconMenu(vcl::MessageWindow* window, int id, QMenu* menu) override;
    bool trayHostPresent() const override;

    // The mouse code that an activation stands for; 0 for none.
    static std::intptr_t mouseCode(QSystemTrayIcon::ActivationReason reason);

private Q_SLOTS:
    // The XEmbed tray host appeared, went or was replaced.
    void trayWindowChanged(QScreen* screen);

private:
    using Name = std::pair<const vcl::MessageWindow*, int>;
    struct Icon {
        QPointer<vcl::MessageWindow> window;
        unsigned callbackMessage = 0;
        bool posts = false;
        QIcon icon;
        QString tip;
        // What a D-Bus tray host is given of the icon's menu; Qt goes on exporting it while the icon lives, so
        // it goes after the icon.
        std::unique_ptr<ExportedMenu> exported;
        std::unique_ptr<QSystemTrayIcon> tray;  // made when the icon docks
        // The mouse actions it reports, as requests from other programs: a gate for each kind.
        std::map<QSystemTrayIcon::ActivationReason, std::unique_ptr<vcl::RequestGate>> activations;
    };

    void apply(Icon& icon, const NotifyIconData& data, unsigned flags);
    void dock(const Name& name);
    void giveMenu(const Name& name, Icon& icon);
    void activated(const Name& name, QSystemTrayIcon::ActivationReason reason);
    void forget(QObject* window);

    std::map<Name, Icon> icons_;
    std::map<Name, QPointer<QMenu>> menus_;  // named apart from the icons: a menu may come before its icon
    std::optional<bool> present_;  // the last answer told, asked first from the event loop
    bool menuOpen_ = false;        // a pop-up menu is open: it runs until it closes
};

}  // namespace shell
