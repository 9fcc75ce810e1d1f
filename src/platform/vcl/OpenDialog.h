// The file-open dialog behind an interface, so that tests choose from a script.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

namespace vcl {

class OpenDialog {
public:
    virtual ~OpenDialog() = default;
    // Runs the dialog with a filter of "description|patterns|..." pairs; the chosen file's name as
    // bytes, or nothing when the user cancels.
    virtual std::optional<std::string> Execute(const std::string& filter) = 0;
};

// With an owner the dialog is modal to the owner alone, as the message boxes are.
class QtOpenDialog final : public OpenDialog {
public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    std::optional<std::string> Execute(const std::string& filter) override;

private:
    QPointer<QWidget> owner_;
};

// Qt's name filters for a "description|patterns|..." filter text. Patterns match regardless of
// case, as users' files are named either way.
QStringList nameFilters(const std::string& filter);

}  // namespace vcl
