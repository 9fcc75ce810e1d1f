// Names from outside made into the playlist's absolute file names.
#include "desktop/FileList.h"

#include "desktop/MediaKinds.h"
#include "desktop/PlaylistImport.h"
#include "platform/vcl/Folders.h"
#include "player/PlaylistFile.h"

#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace desktop {
namespace {

using player::entryProblem;
using player::isPlaylistFile;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name with "." and ".." taken out where that still names the same file (".." after a symbolic link
// to a folder does not).
std::string tidyName(const std::string& joined, const struct stat& info)
{
    std::string tidy = std::filesystem::path(joined).lexically_normal().string();
    if (tidy.size() > 1 && tidy.back() == '/')
        tidy.pop_back();
    struct stat tidyInfo {};
    return ::stat(tidy.c_str(), &tidyInfo) == 0 && sameFile(tidyInfo, info) ? tidy : joined;
}

// The name as one line of text: a line break or a NUL in it is written as an escape.
std::string shown(std::string_view name)
{
    std::string text;
    for (const char c : name) {
        if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\0')
            text += "\\0";
        else
            text += c;
    }
    return text;
}

void addFolder(const std::string& name, const std::string& folder, FileList& list)
{
    try {
        vcl::FolderContents contents = vcl::readFolder(folder);
        std::erase_if(contents.files, [](const std::string& file) { return !isMediaFile(file); });
        if (contents.files.empty()) {
            list.problems.push_back(shown(name) + ": the folder holds no media files");
            return;
        }
        vcl::sortNames(contents.files);
        for (const auto& file : contents.files) {
            const std::string path = vcl::joinPath(folder, file);
            if (const auto problem = entryProblem(path))
                list.problems.push_back(shown(path) + ": " + *problem);
            else
                list.files.push_back(path);
        }
    } catch (const vcl::EInOutError& error) {
        list.problems.push_back(shown(name) + ": " + std::strerror(error.ErrorCode()));
    }
}

// Another player's playlist: each entry as a file named on its own, except folders and playlists, which
// would add more than the list names or replace ours. What is left out is reported on standard error.
void addImportedPlaylist(const std::string& name, const std::string& path, FileList& list)
{
    const ImportedEntries entries = importPlaylist(path);
    std::vector<std::string> skipped = entries.problems;
    std::size_t taken = 0;
    for (const auto& entry : entries.names) {
        struct stat info {};
        FileList one;
        if (isPlaylistFile(entry) || isOtherPlayersPlaylist(entry))
            one.problems.push_back(shown(entry) + ": a playlist within a playlist is not followed");
        else if (!entryProblem(entry) && ::stat(entry.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            one.problems.push_back(shown(entry) + ": a folder within a playlist is not followed");
        else
            one = listFiles({entry}, "/");
        taken += one.files.size();
        list.files.insert(list.files.end(), one.files.begin(), one.files.end());
        skipped.insert(skipped.end(), one.problems.begin(), one.problems.end());
    }
    for (auto& problem : skipped)
        problem = shown(name) + ": " + problem;
    reportProblems(skipped);
    if (taken == 0)
        list.problems.push_back(shown(name) + ": the playlist names no file that can be added");
}

}  // namespace

FileList listFiles(const std::vector<std::string>& names, const std::string& workingFolder)
{
    FileList list;
    for (const auto& name : names) {
        const bool absolute = name.starts_with('/');
        const std::string joined = absolute ? name : vcl::joinPath(workingFolder, name);
        // Before the name reaches the system, which would read it only up to a NUL.
        if (const auto problem = entryProblem(joined)) {
            list.problems.push_back(shown(name) + ": " + *problem);
            continue;
        }
        if (!absolute && workingFolder.empty()) {
            list.problems.push_back(shown(name) + ": not an absolute file name");
            continue;
        }
        struct stat info {};
        if (name.empty() || ::stat(joined.c_str(), &info) != 0) {
            list.problems.push_back(shown(name) + ": " + std::strerror(name.empty() ? ENOENT : errno));
            continue;
        }
        const std::string path = tidyName(joined, info);
        if (S_ISDIR(info.st_mode))
            addFolder(name, path, list);
        else if (!S_ISREG(info.st_mode))
            list.problems.push_back(shown(name) + ": not a file or a folder");
        else if (isOtherPlayersPlaylist(path))
            addImportedPlaylist(name, path, list);
        else
            list.files.push_back(path);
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
    if (!local || url.path().isEmpty())
        return std::nullopt;
    // Decoded from the address's own escapes, not through Unicode.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

void reportProblems(const std::vector<std::string>& problems)
{
    for (const auto& problem : problems)
        std::fprintf(stderr, "vivarido: %s\n", problem.c_str());
}

}  // namespace desktop
