// The text files that a string list loads and saves: the line rules of the playlist format, and reading
// and writing them so that a failure never costs the user the file they had.
#pragma once

#include "platform/vcl/Exception.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class EFOpenError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EFOpenError"; }
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EFCreateError"; }
};

class EReadError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EReadError"; }
};

class EWriteError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EWriteError"; }
};

// The longest entry a playlist holds: a path.
constexpr std::size_t kLongestEntry = 4095;

// Splits text into lines as it arrives, piece by piece: each line runs to the next CR, LF or NUL; one CR
// and then one LF after it are skipped; the first NUL at a line's start ends the text. A CR at the end of
// one piece and an LF at the start of the next end one line, as they would in one piece. A line longer
// than an entry can be is no entry: it is skipped, and only counted, so any text costs no more memory
// than its entries.
class LineSplitter {
public:
    // Takes the next piece; false once a NUL has ended the text (the rest is not wanted).
    bool feed(std::string_view piece);
    // The lines, the last one too when the text ended without a line end.
    std::vector<std::string> finish() &&;
    // How many lines were too long to be entries.
    std::size_t skipped() const { return skipped_ + (tooLong_ ? 1 : 0); }

private:
    void append(std::string_view part);
    void endLine();

    std::vector<std::string> lines_;
    std::string line_;
    bool tooLong_ = false;
    std::size_t skipped_ = 0;
    bool afterCr_ = false;
    bool ended_ = false;
};

// The whole text's lines, by the rules above.
std::vector<std::string> splitLines(std::string_view text);

// Reads the lines of a regular file in pieces of bounded size, stopping at the first NUL. Anything else
// (a folder, a FIFO, a device) is "Cannot open file <path>", as is a file that cannot be opened; a FIFO is
// never waited on. Lines too long to be entries are skipped, told in one line on standard error.
std::vector<std::string> readLinesFromFile(const std::string& path);

// Writes each line with CR LF. The file being replaced must be a regular file that this process may write
// ("Cannot create file <path>" otherwise, and it is left as it was). The text goes to a new file beside it,
// which takes the old one's place, owner and permissions only once it is written and flushed, so a failed
// write ("Stream write error") leaves the earlier file whole. The new file is hidden and carries a mark
// that no user's own file has; such files that an interrupted save left behind are removed, and nothing
// else. Where the folder takes no new file but the file itself may be written, or where its owner could
// not be kept, the file is rewritten in place instead: the room is reserved first, so a failure leaves the
// earlier file as it was, and a save killed at any step leaves a file that reads as the old list or the new.
void writeLinesToFile(const std::string& path, const std::vector<std::string>& lines);

// True when a file (anything but a folder) of that name exists.
bool fileExists(const std::string& path);

}  // namespace vcl
