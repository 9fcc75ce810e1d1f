// The notification area on QSystemTrayIcon (a StatusNotifierItem or an XEmbed tray, whichever the desktop has).
#pragma once

#include "platform/shell/NotifyIcon.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <utility>

class QScreen;

namespace shell {

// Qt's own context menu is never set, so a right click only reports the mouse code and the component opens
// its menu itself. QSystemTrayIcon reports no mouse moves, so WM_MOUSEMOVE never arrives from here.
class QtNotifyIconShell final : public QObject, public NotifyIconShell {
    Q_OBJECT
public:
    QtNotifyIconShell();
    ~QtNotifyIconShell() override;

    void request(unsigned message, const NotifyIconData& data) override;
    QPoint cursorPos() const override;
    void popupMenu(QMenu& menu, QPoint at) override;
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
        std::unique_ptr<QSystemTrayIcon> tray;
    };

    void apply(Icon& icon, const NotifyIconData& data, unsigned flags);
    void activated(const Name& name, QSystemTrayIcon::ActivationReason reason);
    void forget(QObject* window);

    std::map<Name, Icon> icons_;
    bool present_ = false;
};

}  // namespace shell
