// The application object: its title, its message loop, and the default report of unhandled errors.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vcl {

class MessageDialogs;

// The title made from the executable's path: the file name without its folder, cut at its first
// period, every character after the first in lower case.
std::string applicationTitle(std::string_view executablePath);

// The text the default error report shows: a period is appended when the text is not empty and its
// last character sorts after the period.
std::string errorReportText(std::string_view message);

class Application {
public:
    Application(MessageDialogs& dialogs, std::string title);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object; null before it is made and after it is gone.
    static Application* instance();

    const std::string& title() const { return title_; }
    MessageDialogs& dialogs() { return dialogs_; }

    // The default error report: shows the error and lets the program carry on.
    void handleException(const std::exception& error);

    // Runs the message loop until terminate().
    int run();
    // Ends every running loop (the main one and any modal showing) after the current message.
    void terminate();
    bool terminated() const { return terminated_; }

private:
    MessageDialogs& dialogs_;
    std::string title_;
    bool terminated_ = false;
};

// Hands an error to the application's default error report (standard error when there is none).
void reportUnhandled(const std::exception& error) noexcept;

// The one entry point through which every event reaches its handler: an error the handler does not
// catch ends the handler here and goes to the default error report; it never unwinds through Qt.
template <class Handler>
void guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportUnhandled(error);
    } catch (...) {
        reportUnhandled(std::runtime_error("Unknown error"));
    }
}

}  // namespace vcl
