// Text files read as they come, split into lines, and lines written so that a failure never costs the user
// the file they had. Which lines are kept, and what is told of the others, is for the caller to decide.
#pragma once

#include "platform/vcl/Exception.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A failure to open or read a file, with the system's error code (0 when the file is not a regular one).
class EFileError : public Exception {
public:
    explicit EFileError(const std::string& message, int errorCode = 0) : Exception(message), errorCode_(errorCode) {}
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

class EFOpenError : public EFileError {
public:
    using EFileError::EFileError;
    std::string className() const override { return "EFOpenError"; }
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EFCreateError"; }
};

class EReadError : public EFileError {
public:
    using EFileError::EFileError;
    std::string className() const override { return "EReadError"; }
};

class EWriteError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EWriteError"; }
};

// How a text file's bytes are its characters: as they are, or as a byte-order mark at its start says (UTF-16
// in either order, given on as UTF-8; UTF-8, whose mark is dropped; without a mark, as they are, unless its
// first two characters are plain ASCII in UTF-16 of either order, which it is then read as).
enum class TextEncoding { Bytes, ByByteOrderMark };

// A file read in pieces of bounded size, so that any file costs no more memory than a piece.
class TextFileReader {
public:
    // Anything but a regular file (a folder, a FIFO, a device) is "Cannot open file <path>", as is a file that
    // cannot be opened; a FIFO is never waited on.
    explicit TextFileReader(const std::string& path, TextEncoding encoding = TextEncoding::Bytes);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // The next piece of the text; empty at its end. A failed read is "Stream read error".
    std::string_view read();
    // Bytes of the file read so far.
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    int fd_ = -1;
    TextEncoding encoding_;
    std::uint64_t bytesRead_ = 0;
    std::vector<char> buffer_;
    std::string text_;  // the piece as UTF-8, where it is decoded
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    bool ended_ = false;
};

// Splits text into lines as it arrives, piece by piece, and hands each on: a line runs to the next CR, LF or
// NUL; one CR and then one LF after it are skipped; the first NUL at a line's start ends the text. A CR at
// the end of one piece and an LF at the start of the next end one line, as they would in one piece. A line
// longer than `longest` is handed on as nothing: its characters are never held, so any text costs no more
// memory than `longest`.
class LineSplitter {
public:
    // A line, or nothing for one that was too long; false to read no further.
    using Take = std::function<bool(std::optional<std::string_view> line)>;
    LineSplitter(std::size_t longest, Take take);

    // Takes the next piece; false once the text has ended (a NUL, or `take` wants no more).
    bool feed(std::string_view piece);
    // Hands on the last line, when the text ended without a line end.
    void finish();

private:
    void append(std::string_view part);
    bool endLine();

    std::size_t longest_;
    Take take_;
    std::string line_;
    bool tooLong_ = false;
    bool afterCr_ = false;
    bool ended_ = false;
};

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
