// The list box: a view of its byte-string items with one selection, which only the user's left click and
// the arrow keys move, and click events that only the user's selecting raises.
#pragma once

#include "platform/vcl/Strings.h"

#include <QListView>

#include <functional>

namespace vcl {

class TListBox : public QListView {
public:
    explicit TListBox(QWidget* parent = nullptr);

    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }

    // The selected entry, -1 when none. Setting it raises no click; an index outside the list
    // leaves nothing selected.
    int ItemIndex() const;
    void SetItemIndex(int index);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    // Raised when the user selects an entry: on releasing the left button after pressing it on an entry
    // (the selection follows the pointer meanwhile), and when a key moves the selection.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    // Qt's own handling never changes the selection: a right click, a modifier or a drag would move or
    // clear it without the click that goes with it.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void raise(const std::function<void()>& event);
    // Selects the entry under a pointer held down on the list; above or below it, the next one that way.
    void follow(QPoint position);

    TStrings items_;
    int itemHeight_ = 16;
    // The left button went down on the list and is still held.
    bool tracking_ = false;
    // An entry was selected since it went down.
    bool touched_ = false;
};

}  // namespace vcl
