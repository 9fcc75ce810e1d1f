// Notification-area requests carried out with QSystemTrayIcon.
#include "platform/shell/QtNotifyIconShell.h"

#include "platform/vcl/Application.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace shell {

QtNotifyIconShell::QtNotifyIconShell()
{
    QMetaObject::invokeMethod(
        this, [this] { if (!present_) present_ = trayHostPresent(); }, Qt::QueuedConnection);
    // On X11 the platform plugin announces tray hosts coming and going with this signal, the same one
    // QSystemTrayIcon uses to dock again; other platforms do not have it, and their answer never changes.
    // The interface's class is private to Qt; it derives from QObject alone, so the pointer is its QObject.
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (native && QGuiApplication::platformName() == QLatin1String("xcb") &&
        native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(trayWindowChanged(QScreen*)));
}

QtNotifyIconShell::~QtNotifyIconShell() = default;

std::intptr_t QtNotifyIconShell::mouseCode(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return WM_LBUTTONDOWN;
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONDOWN;
    case QSystemTrayIcon::MiddleClick:
        return WM_MBUTTONDOWN;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

void QtNotifyIconShell::request(unsigned message, const NotifyIconData& data)
{
    const Name name{data.window, data.id};
    const auto found = icons_.find(name);
    switch (message) {
    case NIM_ADD: {
        if (found != icons_.end() || !data.window)
            return;
        Icon& icon = icons_[name];
        icon.window = data.window;
        connect(data.window, &QObject::destroyed, this, &QtNotifyIconShell::forget, Qt::UniqueConnection);
        apply(icon, data, data.flags);
        QMetaObject::invokeMethod(this, [this, name] { dock(name); }, Qt::QueuedConnection);
        return;
    }
    case NIM_MODIFY:
        if (found != icons_.end())
            apply(found->second, data, data.flags);
        return;
    case NIM_DELETE:
        if (found != icons_.end())
            icons_.erase(found);
        return;
    default:
        return;
    }
}

void QtNotifyIconShell::apply(Icon& icon, const NotifyIconData& data, unsigned flags)
{
    if (flags & NIF_MESSAGE) {
        icon.callbackMessage = data.callbackMessage;
        icon.posts = true;
    }
    if (flags & NIF_ICON) {
        icon.icon = data.icon;
        if (icon.tray)
            icon.tray->setIcon(icon.icon);
    }
    if (flags & NIF_TIP) {
        icon.tip = data.tip;
        if (icon.tray)
            icon.tray->setToolTip(icon.tip);
    }
}

void QtNotifyIconShell::dock(const Name& name)
{
    const auto found = icons_.find(name);
    if (found == icons_.end() || found->second.tray)
        return;  // deleted meanwhile, or added again and docked already
    Icon& icon = found->second;
    icon.tray = std::make_unique<QSystemTrayIcon>(icon.icon);
    icon.tray->setToolTip(icon.tip);
    connect(icon.tray.get(), &QSystemTrayIcon::activated, this,
            [this, name](QSystemTrayIcon::ActivationReason reason) { activated(name, reason); });
    giveMenu(name, icon);
    icon.tray->show();
}

void QtNotifyIconShell::setIconMenu(vcl::MessageWindow* window, int id, QMenu* menu)
{
    const Name name{window, id};
    if (menu) {
        menus_[name] = menu;
        connect(window, &QObject::destroyed, this, &QtNotifyIconShell::forget, Qt::UniqueConnection);
    } else {
        menus_.erase(name);
    }
    const auto found = icons_.find(name);
    if (found != icons_.end() && found->second.tray)
        giveMenu(name, found->second);
}

void QtNotifyIconShell::giveMenu(const Name& name, Icon& icon)
{
    const auto found = menus_.find(name);
    QMenu* menu = found == menus_.end() ? nullptr : found->second.data();
    if (!icon.exported) {
        if (!menu)
            return;
        // Qt exports a context menu to a StatusNotifierItem host by making it a platform menu. An XEmbed tray's
        // icon makes none and would pop the menu up itself: there the component's own popup is the only one.
        auto exported = std::make_unique<ExportedMenu>();
        exported->follow(menu);
        icon.tray->setContextMenu(&exported->copy());
        if (!exported->copy().platformMenu()) {
            icon.tray->setContextMenu(nullptr);
            return;
        }
        icon.exported = std::move(exported);
    }
    icon.exported->follow(menu);
}

void QtNotifyIconShell::activated(const Name& name, QSystemTrayIcon::ActivationReason reason)
{
    const auto found = icons_.find(name);
    const std::intptr_t code = mouseCode(reason);
    if (found == icons_.end() || !found->second.posts || !found->second.window || code == 0)
        return;
    // An XEmbed tray's icon is a window of ours, whose presses Qt reports as they happen: the left button is
    // down during a Trigger, and a double click follows as its own report. A StatusNotifierItem host (the
    // D-Bus tray) clicks in its own process and reports one activation, never a double click: there the
    // activation is the double click, posted with its presses.
    std::vector<std::intptr_t> codes{code};
    if (reason == QSystemTrayIcon::Trigger && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        codes = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    // A StatusNotifierItem host passes on the activations that any program on the session bus asks for, as
    // often as it likes: like the clicks in the icon's menu there, each kind passes a gate of its own, and a
    // flood of one acts a few times while the others still act. A person's clicks never wait long enough to
    // be held back.
    std::unique_ptr<vcl::RequestGate>& kept = found->second.activations[reason];
    if (!kept)
        kept = std::make_unique<vcl::RequestGate>();
    vcl::RequestGate& gate = *kept;
    if (!gate.admits())
        return;
    gate.later([this, name, codes] {
        const auto icon = icons_.find(name);
        if (icon == icons_.end() || !icon->second.window)
            return;
        for (const std::intptr_t posted : codes)
            icon->second.window->post(icon->second.callbackMessage, static_cast<std::uintptr_t>(name.second), posted);
    });
}

void QtNotifyIconShell::forget(QObject* window)
{
    const auto named = [window](const auto& entry) { return entry.first.first == window; };
    std::erase_if(icons_, named);
    std::erase_if(menus_, named);
}

QPoint QtNotifyIconShell::cursorPos() const
{
    return QCursor::pos();
}

void QtNotifyIconShell::popupMenu(QMenu& menu, QPoint at)
{
    // An open menu takes every click until it closes, so a person never asks for a second one; a D-Bus tray
    // host asks as often as any program on the bus likes, and each menu opened meanwhile would run its loop
    // within the one before, until the player no longer answered. While one is open the request is dropped.
    if (menuOpen_)
        return;
    menuOpen_ = true;
    const struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{menuOpen_};
    // A Qt pop-up grabs keyboard and mouse as it opens, which is what bringing the hidden window to the
    // front achieves elsewhere: the menu takes the keys and closes on a click outside it.
    menu.exec(at);
}

bool QtNotifyIconShell::trayHostPresent() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtNotifyIconShell::trayWindowChanged(QScreen*)
{
    const bool present = trayHostPresent();
    const bool changed = present_ && *present_ != present;
    present_ = present;
    if (changed && OnTrayHostChange)
        vcl::guarded([&] { OnTrayHostChange(present); });
}

}  // namespace shell
