// The last-resort report of an error that keeps the program from starting.
#pragma once

#include <exception>
#include <string>

namespace vcl {

// "Exception <class> in module <module>." and the error's message on the next line.
std::string startupFailureText(const std::exception& error, const std::string& module);

// Shows the text in a box titled "Application Error" that holds up the whole program, and writes it to
// standard error, which is all there is without a display.
void reportStartupFailure(const std::exception& error);

}  // namespace vcl
