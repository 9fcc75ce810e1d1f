// The list box: a view of its byte-string items with one selection, and click events that only the
// user's selecting raises.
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

    // Raised when the user selects an entry with the mouse or the keyboard.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void raise(const std::function<void()>& event);

    TStrings items_;
};

}  // namespace vcl
