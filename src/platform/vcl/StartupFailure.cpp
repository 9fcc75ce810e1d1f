// The start-up failure report and the display check.
#include "platform/vcl/StartupFailure.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/StandardError.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <memory>
#include <typeinfo>

namespace vcl {
namespace {

std::string className(const std::exception& error)
{
    // The program's own errors name themselves; others go by their run-time type, demangled:
    // "St13runtime_error" becomes "std::runtime_error".
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->className();
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : typeid(error).name();
}

std::string moduleName()
{
    // With an error code, an unreadable link gives an empty name instead of throwing while another
    // error is being reported.
    std::error_code failed;
    return std::filesystem::read_symlink("/proc/self/exe", failed).filename().string();
}

void writeReport(const std::string& text)
{
    // Which exception, then what it says: two lines.
    const std::size_t end = text.find('\n');
    tellStandardError("Application Error: " + text.substr(0, end));
    if (end != std::string::npos)
        tellStandardError(std::string_view(text).substr(end + 1));
}

// Qt's handler is a plain function with no context of its own, so the previous one is kept here.
// There is room for one: DisplayRequired objects must not nest.
QtMessageHandler earlierHandler = nullptr;

void endWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (earlierHandler)
            earlierHandler(type, context, message);
        return;
    }
    // Qt's own words here only advise reinstalling; its warning before them has named the display.
    writeReport(startupFailureText(EDisplayError(), moduleName()));
    // Returning from a fatal message would let Qt abort. _Exit also skips static destructors and
    // exit handlers, which could touch a half-made application object.
    std::_Exit(1);
}

}  // namespace

std::string startupFailureText(const std::exception& error, const std::string& module)
{
    return "Exception " + className(error) + " in module " + module + ".\n" + errorReportText(error.what());
}

void reportStartupFailure(const std::exception& error)
{
    const std::string text = startupFailureText(error, moduleName());
    // Written before the box, so the text is out even if no box can be shown.
    writeReport(text);
    if (!hasDisplay())
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), QString::fromLocal8Bit(text),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

DisplayRequired::DisplayRequired()
{
    earlierHandler = qInstallMessageHandler(endWithoutDisplay);
}

DisplayRequired::~DisplayRequired()
{
    qInstallMessageHandler(earlierHandler);
}

bool hasDisplay()
{
    // A missing application object casts to null too, so a failure before it exists never reaches
    // the message box, which needs one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace vcl
