// The list box on QListView.
#include "platform/vcl/ListBox.h"

#include "platform/vcl/Application.h"

#include <QMouseEvent>

namespace vcl {

TListBox::TListBox(QWidget* parent) : QListView(parent)
{
    setModel(&items_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Removing or replacing entries leaves nothing selected.
    connect(&items_, &QAbstractItemModel::rowsRemoved, this, [this] { SetItemIndex(-1); });
    connect(&items_, &QAbstractItemModel::modelReset, this, [this] { SetItemIndex(-1); });
}

int TListBox::ItemIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= items_.Count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex item = items_.index(index);
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}

void TListBox::raise(const std::function<void()>& event)
{
    if (event)
        guarded(event);
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    QListView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        raise(OnClick);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        raise(OnDblClick);
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    if (ItemIndex() != before && ItemIndex() >= 0)
        raise(OnClick);
}

}  // namespace vcl
