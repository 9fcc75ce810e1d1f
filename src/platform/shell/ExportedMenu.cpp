// The icon's menu as a D-Bus tray host reads it and clicks it.
#include "platform/shell/ExportedMenu.h"

#include <QActionEvent>

namespace shell {
namespace {

void copyState(const QAction& own, QAction& item)
{
    item.setText(own.text());
    item.setIcon(own.icon());
    item.setToolTip(own.toolTip());
    item.setFont(own.font());
    item.setSeparator(own.isSeparator());
    item.setCheckable(own.isCheckable());
    item.setChecked(own.isChecked());
    item.setEnabled(own.isEnabled());
    item.setVisible(own.isVisible());
    // Shown by the host beside the item; the copy is never on the screen, so it never takes the keys.
    item.setShortcut(own.shortcut());
    item.setShortcutContext(Qt::WidgetShortcut);
}

}  // namespace

ExportedMenu::ExportedMenu() = default;

ExportedMenu::~ExportedMenu()
{
    if (menu_)
        menu_->removeEventFilter(this);
}

void ExportedMenu::follow(QMenu* menu)
{
    if (menu == menu_)
        return;
    if (menu_) {
        menu_->removeEventFilter(this);
        disconnect(menu_, nullptr, this, nullptr);
    }
    menu_ = menu;
    if (menu) {
        menu->installEventFilter(this);
        connect(menu, &QObject::destroyed, this, [this] {
            menu_ = nullptr;
            rebuild();
        });
    }
    rebuild();
}

bool ExportedMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != menu_)
        return false;
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
        rebuild();
        break;
    case QEvent::ActionChanged: {
        const QAction* own = static_cast<QActionEvent*>(event)->action();
        for (const auto& [item, original] : items_)
            if (original == own)
                copyState(*own, *item);
        break;
    }
    default:
        break;
    }
    return false;
}

void ExportedMenu::rebuild()
{
    copy_.clear();
    items_.clear();
    // An item keeps its gate, and the clicks that wait there, when others come and go.
    std::map<const QAction*, std::unique_ptr<vcl::RequestGate>> gates;
    const QList<QAction*> own = menu_ ? menu_->actions() : QList<QAction*>();
    for (QAction* original : own) {
        QAction* item = copy_.addAction(QString());
        copyState(*original, *item);
        items_[item] = original;
        auto kept = gates_.extract(original);
        gates[original] = kept ? std::move(kept.mapped()) : std::make_unique<vcl::RequestGate>();
        connect(item, &QAction::triggered, this, [this, item] { clicked(item); });
        if (original == menu_->defaultAction())
            copy_.setDefaultAction(item);
    }
    gates_ = std::move(gates);
}

void ExportedMenu::clicked(QAction* item)
{
    const auto found = items_.find(item);
    if (found == items_.end() || !found->second)
        return;
    QPointer<QAction> original = found->second;
    vcl::RequestGate& gate = *gates_.at(original.data());
    if (gate.admits())
        gate.later([original] {
            if (original)
                original->trigger();
        });
    else if (item->isCheckable())
        item->setChecked(original->isChecked());  // the dropped click leaves the item as it is
}

}  // namespace shell
