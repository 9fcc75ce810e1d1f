// The application object and its default error report.
#include "platform/vcl/Application.h"

#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/StandardError.h"

#include <QApplication>

#include <cctype>

namespace vcl {
namespace {
// Set by the constructor and cleared by the destructor; reportUnhandled() finds the error dialogs
// through it.
Application* theApplication = nullptr;
}

std::string applicationTitle(std::string_view executablePath)
{
    const auto slash = executablePath.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    // Without a period, find gives npos and the whole name stays: "/opt/MyPLAYER.bin" becomes
    // "MyPLAYER", then "Myplayer" below.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string errorReportText(std::string_view message)
{
    std::string text(message);
    // Compared unsigned, so a message ending in a non-ASCII UTF-8 byte gets its period too;
    // "Failed!" stays as it is, since '!' sorts before '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

Application::Application(MessageDialogs& dialogs, std::string title)
    : dialogs_(dialogs), title_(std::move(title))
{
    theApplication = this;
}

Application::~Application()
{
    // An object made later has taken the pointer over, and the end of an earlier one must not
    // clear it.
    if (theApplication == this)
        theApplication = nullptr;
}

Application* Application::instance()
{
    return theApplication;
}

void Application::handleException(const std::exception& error)
{
    dialogs_.showErrorReport(title_, errorReportText(error.what()));
}

int Application::run()
{
    // exit() has no effect on a loop not yet started, so a terminate() before run() is remembered
    // by this flag.
    if (terminated_)
        return 0;
    return QApplication::exec();
}

void Application::terminate()
{
    terminated_ = true;
    // exit() ends every event loop of the thread, modal showings included.
    QCoreApplication::exit(0);
}

void reportUnhandled(const std::exception& error) noexcept
{
    // guarded() calls this from its catch blocks and both are noexcept: an exception escaping the
    // dialog would end the program.
    try {
        if (Application* application = Application::instance()) {
            application->handleException(error);
            return;
        }
    } catch (...) {
        // Showing the report failed as well; fall through to standard error.
    }
    tellStandardError(errorReportText(error.what()));
}

}  // namespace vcl
