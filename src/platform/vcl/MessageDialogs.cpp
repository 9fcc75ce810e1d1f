// Modal message boxes on Qt.
#include "platform/vcl/MessageDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vcl {
namespace {

void showCritical(const QString& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, caption, QString::fromLocal8Bit(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace

void QtMessageDialogs::showError(const std::string& text)
{
    showCritical(QStringLiteral("Error"), text);
}

bool QtMessageDialogs::confirm(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QString::fromLocal8Bit(text),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtMessageDialogs::showErrorReport(const std::string& caption, const std::string& text)
{
    showCritical(QString::fromLocal8Bit(caption), text);
}

}  // namespace vcl
