// The icon's menu as a D-Bus tray host reads it and clicks it.
#pragma once

#include "platform/vcl/RequestGate.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class QAction;

namespace shell {

// Qt exports an icon's menu to a StatusNotifierItem host over D-Bus (com.canonical.dbusmenu), where any program
// on the session bus can click its items, as fast as it likes, and a click runs its item from the event loop.
// So the host is given this copy of the menu instead: its items show what the menu's items show, kept in step
// as they change, come and go, and a click on one runs the menu's own item only as that item's gate
// (vcl::RequestGate) lets it in. A burst of clicks on one item is carried out a few times and the rest are
// dropped (the host has had its answer already), while the other items still act. The menu itself, popped up
// by the icon or by its window, is not touched: clicks there run at once, as before. Submenus are not copied.
class ExportedMenu : public QObject {
public:
    ExportedMenu();
    ~ExportedMenu() override;
    ExportedMenu(const ExportedMenu&) = delete;
    ExportedMenu& operator=(const ExportedMenu&) = delete;

    // The copy to hand to the host; it lives as long as this object.
    QMenu& copy() { return copy_; }
    // Copies the menu and follows it from now on; none leaves the copy empty.
    void follow(QMenu* menu);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void rebuild();
    void clicked(QAction* item);

    QPointer<QMenu> menu_;
    QMenu copy_;
    std::map<QAction*, QPointer<QAction>> items_;  // the copy's item → the menu's own
    std::map<const QAction*, std::unique_ptr<vcl::RequestGate>> gates_;  // one for each of the menu's items
};

}  // namespace shell
