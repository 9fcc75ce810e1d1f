// The last-resort report of an error that keeps the program from starting, and the check for a display
// that comes before anything can ask the user a question.
#pragma once

#include "platform/vcl/Exception.h"

#include <exception>
#include <string>

namespace vcl {

// There is no display to show the program's windows on.
class EDisplayError : public Exception {
public:
    EDisplayError() : Exception("There is no display to show the player on.") {}
    std::string className() const override { return "EDisplayError"; }
};

// "Exception <class> in module <module>." and the error's message on the next line. The class is the
// program's own name for its errors, the type's name for others.
std::string startupFailureText(const std::exception& error, const std::string& module);

// Writes the text to standard error and, where there is a display, also shows it in a box titled
// "Application Error" that holds up the whole program.
void reportStartupFailure(const std::exception& error);

// While it lives (around the making of the application object), a window system that Qt cannot reach
// ends the program with the display error and exit code 1, instead of in Qt's abort.
class DisplayRequired {
public:
    DisplayRequired();
    ~DisplayRequired();
    DisplayRequired(const DisplayRequired&) = delete;
    DisplayRequired& operator=(const DisplayRequired&) = delete;
};

// True when the application object has a screen that somebody can see: not Qt's offscreen or minimal
// platforms, where a question would wait for ever.
bool hasDisplay();

}  // namespace vcl
