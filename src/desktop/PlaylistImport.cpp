/*
 * Turns an M3U or PLS playlist into absolute file names plus a list of what was left out.
 * importPlaylist() chooses a line parser by the file's kind and hands it to
 * player::readPlaylistLines(), to which the parser answers whether the line named an entry. M3U
 * entries are resolved as they are read, while PLS entries wait in a map sorted by number until
 * the reading is over. Both end in Entries::add(), which settles relative names and addresses.
 */
#include "desktop/PlaylistImport.h"

#include "desktop/FileList.h"
#include "desktop/MediaKinds.h"
#include "platform/vcl/Folders.h"
#include "platform/vcl/StandardError.h"
#include "platform/vcl/TextFile.h"
#include "player/PlaylistFile.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace desktop {
namespace {

// "scheme:" before anything else, as addresses begin; a single letter is a drive ("C:\Music") and no scheme.
bool isAddress(std::string_view entry)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(entry[0])))
        return false;
    return std::all_of(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(colon), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

class Entries {
public:
    explicit Entries(std::string folder) : folder_(std::move(folder)) {}

    void add(std::string_view entry)
    {
        // "File3=" arrives here as an empty entry; joined to the folder it would not name a song.
        if (entry.empty())
            return;
        if (!isAddress(entry)) {
            entries_.names.push_back(entry.front() == '/' ? std::string(entry) : vcl::joinPath(folder_, entry));
            return;
        }
        const QByteArray address = QByteArray::fromRawData(entry.data(), static_cast<qsizetype>(entry.size()));
        if (std::optional<std::string> file = localFileOf(QUrl::fromEncoded(address)))
            entries_.names.push_back(std::move(*file));
        else
            entries_.problems.push_back(vcl::shownName(entry) + ": only local files can be added to the playlist");
    }
    ImportedEntries& entries() { return entries_; }

private:
    std::string folder_;
    ImportedEntries entries_;
};

// Each M3U line names a file, but for "#EXTM3U", "#EXTINF:..." and other comments, which say nothing about
// which files.
bool m3uLine(std::string_view line, Entries& entries)
{
    if (line.empty() || line.starts_with('#'))
        return false;
    entries.add(line);
    return true;
}

// "FileN=..." names a file; titles, lengths and counts say nothing about which files. The files go in the
// order of N.
bool plsLine(std::string_view line, std::multimap<unsigned long, std::string>& files)
{
    // "File=" has its equals sign at 4 and no number, so it is refused. Past this test the key has
    // at least five characters, which the fixed offsets below rely on.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals <= 4)
        return false;
    const std::string_view key = line.substr(0, equals);
    const std::string_view number = key.substr(4);
    const bool isFile = std::equal(key.begin(), key.begin() + 4, "file", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    if (!isFile || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    // Eighteen digits fit a 64-bit unsigned long, so std::stoul does not throw on a longer number.
    // Entries sharing a number are all kept, in file order.
    files.emplace(std::stoul(std::string(number.substr(0, 18))), line.substr(equals + 1));
    return true;
}

}  // namespace

ImportedEntries importPlaylist(const std::string& path)
{
    // "/music/a.pls" gives "/music"; for "/a.pls" the slash is at 0, and the minimum of 1 keeps
    // "/".
    Entries entries(path.substr(0, std::max<std::size_t>(path.rfind('/'), 1)));
    std::multimap<unsigned long, std::string> plsFiles;
    const bool pls = kindOf(path) == FileKind::Pls;
    ImportedEntries& imported = entries.entries();
    try {
        const player::LinesRead read = player::readPlaylistLines(
            path, player::PlaylistFormat::OtherPlayers,
            [&](std::string_view line) { return pls ? plsLine(line, plsFiles) : m3uLine(line, entries); });
        if (read.gaveUp)
            imported.unread = player::linesReadProblem(read);
        else if (const auto problem = player::linesReadProblem(read))
            imported.problems.push_back(*problem);
    } catch (const vcl::EFileError& error) {
        imported.unread = error.ErrorCode() != 0 ? std::strerror(error.ErrorCode()) : "not a regular file";
    }
    // Outside the try block, so entries read before a failure are still added.
    for (const auto& [number, file] : plsFiles)
        entries.add(file);
    // `imported` is a reference, so without the move the lists would be copied.
    return std::move(imported);
}

}  // namespace desktop
