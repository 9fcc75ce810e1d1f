// Modal message boxes on Qt.
#include "platform/vcl/MessageDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace vcl {

int QtMessageDialogs::show(QMessageBox& box)
{
    if (owner_) {
        box.setParent(owner_, box.windowFlags());
        box.setWindowModality(Qt::WindowModal);
    }
    return box.exec();
}

void QtMessageDialogs::showError(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromLocal8Bit(text), QMessageBox::Ok);
    show(box);
}

bool QtMessageDialogs::confirm(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QString::fromLocal8Bit(text),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return show(box) == QMessageBox::Yes;
}

void QtMessageDialogs::showErrorReport(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                    QMessageBox::Ok);
    show(box);
}

}  // namespace vcl
