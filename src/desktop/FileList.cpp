// Names from outside made into the playlist's absolute file names.
#include "desktop/FileList.h"

#include "desktop/FolderWalk.h"
#include "desktop/MediaKinds.h"
#include "desktop/PlaylistImport.h"
#include "platform/vcl/Folders.h"
#include "platform/vcl/StandardError.h"
#include "player/PlaylistFile.h"

#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace desktop {
namespace {

using player::entryProblem;
using player::isPlaylistFile;
using vcl::shownName;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name with "." and ".." taken out where that still names the same file (".." after a symbolic link
// to a folder does not).
std::string tidyName(const std::string& joined, const struct stat& info)
{
    const bool tidyAlready = joined.find("//") == std::string::npos && joined.find("/./") == std::string::npos &&
                             joined.find("/../") == std::string::npos && !joined.ends_with("/.") &&
                             !joined.ends_with("/..") && (joined.size() == 1 || !joined.ends_with('/'));
    if (tidyAlready)
        return joined;
    std::string tidy = std::filesystem::path(joined).lexically_normal().string();
    if (tidy.size() > 1 && tidy.back() == '/')
        tidy.pop_back();
    struct stat tidyInfo {};
    return ::stat(tidy.c_str(), &tidyInfo) == 0 && sameFile(tidyInfo, info) ? tidy : joined;
}

void addFolder(const std::string& name, const std::string& folder, std::stop_token stop, FileList& list)
{
    FolderSongs found = walkFolder(folder, std::move(stop));
    if (found.error != 0) {
        list.problems.push_back(shownName(name) + ": " + std::strerror(found.error));
        return;
    }
    reportProblems(found.problems);
    if (found.songs.empty())
        list.problems.push_back(shownName(name) + ": the folder holds no media files");
    for (auto& song : found.songs) {
        if (const auto problem = entryProblem(song))
            list.problems.push_back(shownName(song) + ": " + *problem);
        else
            list.files.push_back(std::move(song));
    }
}

void addImportedPlaylist(const std::string& name, const std::string& path, const std::stop_token& stop,
                         FileList& list);

// Where a name comes from: from outside, or from another player's playlist, which names files only.
enum class NamedIn { Outside, Playlist };

// One name as `listFiles` takes it; `joined` is the name made absolute.
void addName(const std::string& name, const std::string& joined, const std::stop_token& stop, FileList& list,
             NamedIn namedIn)
{
    // Before the name reaches the system, which would read it only up to a NUL.
    if (const auto problem = entryProblem(joined)) {
        list.problems.push_back(shownName(name) + ": " + *problem);
        return;
    }
    // Folders and playlists within a playlist would add more than the list names, or replace ours.
    const bool fromPlaylist = namedIn == NamedIn::Playlist;
    if (fromPlaylist && (isPlaylistFile(joined) || isOtherPlayersPlaylist(joined))) {
        list.problems.push_back(shownName(name) + ": a playlist within a playlist is not followed");
        return;
    }
    struct stat info {};
    if (name.empty() || ::stat(joined.c_str(), &info) != 0) {
        list.problems.push_back(shownName(name) + ": " + std::strerror(name.empty() ? ENOENT : errno));
        return;
    }
    std::string path = tidyName(joined, info);
    if (S_ISDIR(info.st_mode) && fromPlaylist)
        list.problems.push_back(shownName(name) + ": a folder within a playlist is not followed");
    else if (S_ISDIR(info.st_mode))
        addFolder(name, path, stop, list);
    else if (!S_ISREG(info.st_mode))
        list.problems.push_back(shownName(name) + ": not a file or a folder");
    else if (isOtherPlayersPlaylist(path))
        addImportedPlaylist(name, path, stop, list);
    else
        list.files.push_back(std::move(path));
}

// Another player's playlist: each entry as a file named on its own. The entries left out are reported on
// standard error; that the playlist itself could not be read, or gave nothing, is a problem of its own.
void addImportedPlaylist(const std::string& name, const std::string& path, const std::stop_token& stop,
                         FileList& list)
{
    ImportedEntries entries = importPlaylist(path);
    FileList taken;
    taken.files.reserve(entries.names.size());
    taken.problems = std::move(entries.problems);
    for (auto& entry : entries.names) {
        if (stop.stop_requested())
            return;
        addName(entry, entry, stop, taken, NamedIn::Playlist);
        std::string().swap(entry);  // a long list is held once, not twice
    }
    for (auto& problem : taken.problems)
        problem = shownName(name) + ": " + problem;
    reportProblems(taken.problems);
    if (entries.unread)
        list.problems.push_back(shownName(name) + ": " + *entries.unread);
    else if (taken.files.empty())
        list.problems.push_back(shownName(name) + ": the playlist names no file that can be added");
    if (list.files.empty())
        list.files = std::move(taken.files);
    else
        list.files.insert(list.files.end(), std::make_move_iterator(taken.files.begin()),
                          std::make_move_iterator(taken.files.end()));
}

}  // namespace

FileList listFiles(const std::vector<std::string>& names, const std::string& workingFolder, std::stop_token stop)
{
    FileList list;
    for (const auto& name : names) {
        if (stop.stop_requested())
            break;
        const bool absolute = name.starts_with('/');
        const std::string joined = absolute ? name : vcl::joinPath(workingFolder, name);
        if (!absolute && workingFolder.empty() && !entryProblem(joined))
            list.problems.push_back(shownName(name) + ": not an absolute file name");
        else
            addName(name, joined, stop, list, NamedIn::Outside);
    }
    return list;
}

std::string songNamedFirst(const std::vector<std::string>& names, const std::string& workingFolder)
{
    const auto first = std::find_if(names.rbegin(), names.rend(), [](const std::string& name) {
                           return isPlaylistFile(name);
                       }).base();
    if (first == names.end() || !isMediaFile(*first))
        return {};
    if (first->starts_with('/'))
        return *first;
    if (workingFolder.empty())
        return {};
    return vcl::joinPath(workingFolder, *first);
}

std::optional<std::string> localFileOf(const QUrl& url)
{
    const bool local = url.scheme() == QLatin1String("file") &&
                       (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    // "file:name" names no file: a file's address holds its whole name.
    if (!local || !url.path().startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Decoded from the address's own escapes, not through Unicode.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QString playlistEntryUrl(const std::string& fileName)
{
    return QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(fileName).toPercentEncoding("/"));
}

void reportProblems(const std::vector<std::string>& problems)
{
    for (const auto& problem : problems)
        vcl::tellStandardError("vivarido: " + problem);
}

}  // namespace desktop
