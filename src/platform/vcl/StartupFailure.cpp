// The start-up failure report.
#include "platform/vcl/StartupFailure.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace vcl {

std::string startupFailureText(const std::exception& error, const std::string& module)
{
    const auto* own = dynamic_cast<const Exception*>(&error);
    const std::string className = own ? own->className() : "Exception";
    return "Exception " + className + " in module " + module + ".\n" + errorReportText(error.what());
}

void reportStartupFailure(const std::exception& error)
{
    const std::string module = QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1).toStdString();
    const std::string text = startupFailureText(error, module);
    std::fprintf(stderr, "Application Error: %s\n", text.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), QString::fromLocal8Bit(text),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace vcl
