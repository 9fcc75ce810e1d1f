// Lines on standard error that stay lines on a terminal, whatever the names in them hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {

// A name in a message is cut to this many characters; a line on standard error to this many.
constexpr std::size_t kLongestShownName = 200;
constexpr std::size_t kLongestErrorLine = 1000;

// The text as plain characters on one line: every control character (C0, DEL, C1) and every byte that is not
// part of valid UTF-8 becomes "\xNN", four characters; anything else is kept. Longer than `longest`
// characters, its middle gives way to an ellipsis ("…"), so that the start and the end both stay. Made
// printable once, a text stays as it is when made so again.
std::string printable(std::string_view text, std::size_t longest);

// A name from outside (a file, a playlist's entry, an address), as a message shows it.
inline std::string shownName(std::string_view name)
{
    return printable(name, kLongestShownName);
}

// Writes the line on standard error, printable, and a line end, in one piece: lines from several threads
// never mix.
void tellStandardError(std::string_view line);

// Qt's own warnings take the same way from here on: they can quote what came from outside (an address, a
// name on the bus), and are formatted as Qt formats them (QT_MESSAGE_PATTERN still holds).
void tellQtMessagesOnStandardError();

}  // namespace vcl
