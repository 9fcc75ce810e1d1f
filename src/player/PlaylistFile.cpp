// The names that the playlist file can carry, and the reading of playlist files' lines.
#include "player/PlaylistFile.h"

#include "platform/vcl/Folders.h"
#include "platform/vcl/StandardError.h"
#include "platform/vcl/TextFile.h"

#include <cstring>

namespace player {

std::optional<std::string> entryProblem(std::string_view name)
{
    // The playlist file ends an entry at a line break and its whole text at a NUL: such a name would not
    // come back as it went in, and a NUL would cut off every entry after it.
    if (name.find('\0') != std::string_view::npos)
        return "a file name with a NUL character cannot be added to the playlist";
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return "a file name with a line break cannot be added to the playlist";
    return std::nullopt;
}

bool isPlaylistFile(std::string_view name)
{
    static const vcl::FileMask ours("*.msl");
    return ours.matches(name);
}

std::optional<std::string> linesReadProblem(const LinesRead& read)
{
    // Given up, the file is no playlist: its long lines are no news.
    if (read.gaveUp)
        return "not a playlist: no entry in its first megabyte";
    if (read.tooLong == 0)
        return std::nullopt;
    return std::to_string(read.tooLong) + (read.tooLong == 1 ? " line" : " lines") + " longer than " +
           std::to_string(kLongestEntry) + " characters skipped";
}

LinesRead readPlaylistLines(const std::string& path, PlaylistFormat format, const LineTaker& take)
{
    const bool ours = format == PlaylistFormat::Ours;
    vcl::TextFileReader file(path, ours ? vcl::TextEncoding::Bytes : vcl::TextEncoding::ByByteOrderMark);
    LinesRead read;
    bool entryFound = false;
    vcl::LineSplitter splitter(kLongestEntry, [&](std::optional<std::string_view> line) {
        if (!line)
            ++read.tooLong;
        else if (take(*line))
            entryFound = true;
        return true;
    });
    for (std::string_view piece = file.read(); !piece.empty() && splitter.feed(piece); piece = file.read()) {
        if (!ours && !entryFound && file.bytesRead() >= kMostBytesBeforeAnEntry) {
            read.gaveUp = true;
            return read;
        }
    }
    splitter.finish();
    return read;
}

std::vector<std::string> readPlaylistFile(const std::string& path)
{
    std::vector<std::string> entries;
    const LinesRead read = readPlaylistLines(path, PlaylistFormat::Ours, [&](std::string_view line) {
        entries.emplace_back(line);
        return true;
    });
    if (const auto problem = linesReadProblem(read))
        vcl::tellStandardError("vivarido: " + vcl::shownName(path) + ": " + *problem);
    return entries;
}

void tellWhyUnread(const std::string& path, const vcl::EFileError& error)
{
    if (error.ErrorCode() != 0)
        vcl::tellStandardError("vivarido: " + vcl::shownName(path) + ": " + std::strerror(error.ErrorCode()));
}

}  // namespace player
