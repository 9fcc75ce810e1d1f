// Modal message boxes on Qt.
#include "platform/vcl/MessageDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>

namespace vcl {
namespace {

// Notes that a window was asked to close, by the window manager or the system menu.
struct CloseWatch final : QObject {
    bool closed = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            closed = true;
        return false;
    }
};

}  // namespace

int QtMessageDialogs::show(QMessageBox& box)
{
    if (owner_) {
        box.setParent(owner_, box.windowFlags());
        // Set through the box's own setter, window-modality would turn it into a sheet, which Qt on Wayland shows
        // without a title bar or close button and the compositor does not place as a dialog.
        static_cast<QWidget&>(box).setWindowModality(Qt::WindowModal);
    }
    return box.exec();
}

void QtMessageDialogs::showError(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromLocal8Bit(text), QMessageBox::Ok);
    show(box);
}

Answer QtMessageDialogs::confirm(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QString::fromLocal8Bit(text),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // A message box takes its window's close button for its escape button; the answer must tell them apart.
    CloseWatch closing;
    box.installEventFilter(&closing);
    const int button = show(box);
    if (closing.closed)
        return Answer::Closed;
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtMessageDialogs::showErrorReport(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                    QMessageBox::Ok);
    show(box);
}

}  // namespace vcl
