// Message boxes behind an interface, so that tests answer them from a script and never block.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QMessageBox;

namespace vcl {

// How a confirmation ended: one of its buttons, or its window's close button.
enum class Answer { Yes, No, Closed };

class MessageDialogs {
public:
    virtual ~MessageDialogs() = default;

    // The program's own error message: caption "Error", the error symbol, the text, one "OK" button.
    virtual void showError(const std::string& text) = 0;
    // A confirmation with Yes and No; Yes is the default button and Esc answers No. Closing its window
    // answers neither.
    virtual Answer confirm(const std::string& text) = 0;
    // The application's default error report: the error symbol, the text and OK under the given caption.
    virtual void showErrorReport(const std::string& caption, const std::string& text) = 0;
    // The window that the boxes shown from now on belong to; none at first.
    virtual void setOwner(QWidget* owner) = 0;
};

// Real boxes: QMessageBox, each running its own event loop. With an owner a box is modal to the owner
// alone, so the notification-area icon stays usable while it is shown; without one it blocks every window.
class QtMessageDialogs final : public MessageDialogs {
public:
    void setOwner(QWidget* owner) override { owner_ = owner; }

    void showError(const std::string& text) override;
    Answer confirm(const std::string& text) override;
    void showErrorReport(const std::string& caption, const std::string& text) override;

private:
    int show(QMessageBox& box);

    QPointer<QWidget> owner_;
};

}  // namespace vcl
