// The shell, recorded: notification-area requests kept in order, mouse codes posted by the test, menus that
// "open" without blocking, the menus named for icons, and a recording web opener.
#pragma once

#include "platform/shell/NotifyIcon.h"
#include "platform/shell/WebOpener.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

class QAction;

struct NotifyRequest {
    unsigned request = 0;  // NIM_ADD, NIM_MODIFY or NIM_DELETE
    int id = 0;
    unsigned flags = 0;
    unsigned callbackMessage = 0;
    qint64 icon = 0;  // the picture's cache key; 0 for none
    QString tip;
    bool operator==(const NotifyRequest&) const = default;
};
void PrintTo(const NotifyRequest& request, std::ostream* out);

// A menu named for an icon, for notification areas that draw the menu themselves.
struct IconMenu {
    vcl::MessageWindow* window;
    int id;
    QMenu* menu;
    bool operator==(const IconMenu&) const = default;
};

struct MenuPopup {
    QMenu* menu;
    QPoint at;
    QAction* defaultAction;  // the menu's default item while it was open
    bool operator==(const MenuPopup&) const = default;
};

class RecordingShell final : public shell::NotifyIconShell {
public:
    void request(unsigned message, const shell::NotifyIconData& data) override;
    QPoint cursorPos() const override { return cursor_; }
    void popupMenu(QMenu& menu, QPoint at) override;
    void setIconMenu(vcl::MessageWindow* window, int id, QMenu* menu) override
    {
        iconMenus_.push_back({window, id, menu});
    }
    bool trayHostPresent() const override { return present_; }

    const std::vector<NotifyRequest>& requests() const { return requests_; }
    // The windows that the requests named, in the same order.
    const std::vector<vcl::MessageWindow*>& windows() const { return windows_; }
    void clear();

    // How many icons the requests have left in the notification area.
    std::size_t shownIcons() const { return shown_.size(); }
    // A mouse action on the one shown icon: its callback message is posted to its window, as the shell does.
    void mouse(std::intptr_t code);

    void setCursorPos(QPoint at) { cursor_ = at; }
    // Runs while the next menu is open, as a user's pick would.
    void whileMenuOpen(std::function<void(QMenu&)> action) { whileOpen_.push_back(std::move(action)); }
    const std::vector<MenuPopup>& popups() const { return popups_; }
    // Every menu named for an icon, in order.
    const std::vector<IconMenu>& iconMenus() const { return iconMenus_; }
    // Changes the answer and tells OnTrayHostChange, as a tray host coming or going does.
    void setTrayHostPresent(bool present);

private:
    struct Shown {
        QPointer<vcl::MessageWindow> window;
        unsigned callbackMessage;
    };

    std::vector<NotifyRequest> requests_;
    std::vector<vcl::MessageWindow*> windows_;
    std::map<std::pair<vcl::MessageWindow*, int>, Shown> shown_;
    QPoint cursor_;
    std::deque<std::function<void(QMenu&)>> whileOpen_;
    std::vector<MenuPopup> popups_;
    std::vector<IconMenu> iconMenus_;
    bool present_ = true;
};

class RecordingOpener final : public shell::WebOpener {
public:
    void open(const QString& address) override { opened.push_back(address); }
    std::vector<QString> opened;
};
