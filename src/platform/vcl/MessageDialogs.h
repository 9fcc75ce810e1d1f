// Message boxes behind an interface, so that tests answer them from a script and never block.
#pragma once

#include <string>

namespace vcl {

class MessageDialogs {
public:
    virtual ~MessageDialogs() = default;

    // The program's own error message: caption "Error", the error symbol, the text, one "OK" button.
    virtual void showError(const std::string& text) = 0;
    // A confirmation with Yes and No; Yes is the default button and Esc answers No. True for Yes.
    virtual bool confirm(const std::string& text) = 0;
    // The application's default error report: the error symbol, the text and OK under the given caption.
    virtual void showErrorReport(const std::string& caption, const std::string& text) = 0;
};

// Real boxes: modal QMessageBox, each running its own event loop.
class QtMessageDialogs final : public MessageDialogs {
public:
    void showError(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void showErrorReport(const std::string& caption, const std::string& text) override;
};

}  // namespace vcl
