// What the playlist file can carry, for everyone who hands the playlist names: which names can be entries,
// which files are playlist files, and the one reading of playlist files' lines, ours and other players'.
#pragma once

#include "platform/vcl/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

// The longest entry a playlist holds: a path.
constexpr std::size_t kLongestEntry = 4095;
// Another player's playlist that names no entry in its first megabyte holds none: it is read no further.
constexpr std::uint64_t kMostBytesBeforeAnEntry = std::uint64_t{1} << 20;

// Why the name cannot be a playlist entry (it holds a line break or a NUL), or nothing when it can.
// Every name passes here before it joins the playlist.
std::optional<std::string> entryProblem(std::string_view name);

// A playlist file by its extension, ".msl" in any mix of letter case.
bool isPlaylistFile(std::string_view name);

// Whose format a playlist file has. Ours is read as its bytes; another player's (M3U, PLS) as its byte-order
// mark says (UTF-16 too), and given up when it names no entry in its first kMostBytesBeforeAnEntry bytes.
enum class PlaylistFormat { Ours, OtherPlayers };

// Takes a line that can be an entry and says whether it was one (another player's comment is not).
using LineTaker = std::function<bool(std::string_view line)>;

// What a reading met besides the lines it handed on.
struct LinesRead {
    std::size_t tooLong = 0;  // lines skipped as longer than an entry can be
    bool gaveUp = false;      // no entry in the first kMostBytesBeforeAnEntry bytes
};

// The one line that tells what a reading met ("2 lines longer than 4095 characters skipped"), or nothing.
std::optional<std::string> linesReadProblem(const LinesRead& read);

// Reads the file's lines as they come, by the playlist's line rules (vcl::LineSplitter), and hands each line
// that can be an entry to `take`; a line longer than kLongestEntry is skipped and only counted, so a file
// costs no more memory than the entries taken. A file that cannot be opened or read throws vcl::EFOpenError
// or vcl::EReadError with the system's error; the lines taken before stay taken.
LinesRead readPlaylistLines(const std::string& path, PlaylistFormat format, const LineTaker& take);

// Our playlist file's entries, one a line ("Cannot open file <path>", "Stream read error" when it cannot be
// read). Lines too long to be entries are told in one line on standard error.
std::vector<std::string> readPlaylistFile(const std::string& path);

// Why our playlist file could not be read, on standard error ("vivarido: <path>: Input/output error"), when
// the system gave a reason: the reports of its readers name none.
void tellWhyUnread(const std::string& path, const vcl::EFileError& error);

}  // namespace player
