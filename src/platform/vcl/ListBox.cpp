// The list box on QListView.
#include "platform/vcl/ListBox.h"

#include "platform/vcl/Application.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace vcl {
namespace {

// Every line at the list's item height.
class ItemHeightDelegate final : public QStyledItemDelegate {
public:
    explicit ItemHeightDelegate(TListBox* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), list_->ItemHeight()};
    }

private:
    const TListBox* list_;
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListView(parent)
{
    setModel(&items_);
    setItemDelegate(new ItemHeightDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One line height for all lets the view lay out a hundred thousand lines without measuring each.
    setUniformItemSizes(true);
    // Removing or replacing entries leaves nothing selected.
    connect(&items_, &QAbstractItemModel::rowsRemoved, this, [this] { SetItemIndex(-1); });
    connect(&items_, &QAbstractItemModel::modelReset, this, [this] { SetItemIndex(-1); });
}

int TListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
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

void TListBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    Q_EMIT itemDelegate()->sizeHintChanged(QModelIndex());
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

void TListBox::raise(const std::function<void()>& event)
{
    if (event)
        guarded(event);
}

void TListBox::follow(QPoint position)
{
    int row = indexAt(position).row();
    if (row < 0 && ItemIndex() >= 0) {
        if (position.y() < 0)
            row = ItemIndex() - 1;
        else if (position.y() >= viewport()->height())
            row = ItemIndex() + 1;
    }
    if (row < 0 || row >= items_.Count())
        return;
    touched_ = true;
    if (row != ItemIndex())
        SetItemIndex(row);
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    tracking_ = true;
    touched_ = false;
    follow(event->position().toPoint());
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (tracking_ && (event->buttons() & Qt::LeftButton))
        follow(event->position().toPoint());
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !tracking_)
        return;
    tracking_ = false;
    follow(event->position().toPoint());
    if (touched_ && ItemIndex() >= 0)
        raise(OnClick);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // The first click of the two has selected the entry and raised its click; the release that ends the
    // double click raises no further one.
    tracking_ = false;
    if (event->button() == Qt::LeftButton)
        raise(OnDblClick);
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = ItemIndex();
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        action = MoveUp;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        action = MoveDown;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    default: {
        // Typing the start of an entry moves the view's current line; the selection follows it.
        const QPersistentModelIndex was = currentIndex();
        QListView::keyPressEvent(event);
        if (currentIndex().isValid() && currentIndex() != was) {
            SetItemIndex(currentIndex().row());
            raise(OnClick);
        }
        return;
    }
    }
    event->accept();
    // With nothing selected, the first key selects the first entry.
    if (before < 0)
        selectionModel()->clearCurrentIndex();
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    if (next.isValid() && next.row() != before) {
        SetItemIndex(next.row());
        raise(OnClick);
    }
}

}  // namespace vcl
