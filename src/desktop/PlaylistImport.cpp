/*
 * Turns the text of an M3U or PLS playlist into file names the player can add, along with a
 * message for each entry it cannot use. importPlaylist() reads the file whole and picks the parser
 * by the name's extension; both parsers cut the text with lines() and pass what they find to
 * addEntry(), which settles relative names and addresses. The lines are views into the text, so
 * the text must outlive the parsing. A bad entry does not stop the rest.
 */
#include "desktop/PlaylistImport.h"

#include "desktop/FileList.h"
#include "desktop/MediaKinds.h"
#include "platform/vcl/Folders.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace desktop {
namespace {

std::vector<std::string_view> lines(std::string_view text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // written by some players before an M3U8
    // Left in place, the mark would hide the '#' of a first "#EXTM3U" line, which would then pass
    // for a file name.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    std::vector<std::string_view> found;
    while (!text.empty()) {
        // A last line without a newline ends with the text; the same limit below keeps the removal
        // from running past it.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        found.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return found;
}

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

void addEntry(std::string_view entry, const std::string& folder, ImportedEntries& entries)
{
    if (entry.empty())
        return;
    const std::string written(entry);
    // A NUL byte would cut the name short wherever it is handed on as a C string.
    if (written.find('\0') != std::string::npos) {
        entries.problems.push_back(written + ": not a file name");
        return;
    }
    if (!isAddress(entry)) {
        entries.names.push_back(entry.front() == '/' ? written : vcl::joinPath(folder, written));
        return;
    }
    const std::optional<std::string> file = localFileOf(QUrl::fromEncoded(QByteArray::fromStdString(written)));
    if (file)
        entries.names.push_back(*file);
    else
        entries.problems.push_back(written + ": only local files can be added to the playlist");
}

}  // namespace

ImportedEntries m3uEntries(std::string_view text, const std::string& folder)
{
    ImportedEntries entries;
    // "#EXTM3U", "#EXTINF:..." and other comments say nothing about which files.
    for (const std::string_view line : lines(text))
        if (!line.starts_with('#'))
            addEntry(line, folder, entries);
    return entries;
}

ImportedEntries plsEntries(std::string_view text, const std::string& folder)
{
    // "FileN=..." in the order of N; titles, lengths and counts say nothing about which files.
    std::multimap<unsigned long, std::string_view> files;
    for (const std::string_view line : lines(text)) {
        // The key needs at least one character after "file", so "File1=" with its equals sign at 5
        // is the shortest that passes. This also keeps the number from being empty.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals <= 4)
            continue;
        std::string key(line.substr(0, equals));
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string number = key.substr(4);
        if (!key.starts_with("file") || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        // Eighteen digits fit a 64-bit unsigned long, so stoul does not throw. Sorting by number
        // puts File2 before File10, and entries with the same number keep their order in the file.
        files.emplace(std::stoul(number.substr(0, 18)), line.substr(equals + 1));
    }
    ImportedEntries entries;
    for (const auto& [number, entry] : files)
        addEntry(entry, folder, entries);
    return entries;
}

ImportedEntries importPlaylist(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ImportedEntries unread;
        unread.problems.push_back(path + ": " + std::strerror(errno));
        return unread;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // "/music/list.m3u" gives "/music". For "/list.m3u" the slash is at 0, and the minimum of 1
    // keeps "/" instead of nothing.
    const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    return kindOf(path) == FileKind::Pls ? plsEntries(text, folder) : m3uEntries(text, folder);
}

}  // namespace desktop
