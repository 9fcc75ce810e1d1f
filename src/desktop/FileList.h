// Names of files and folders handed to the player from outside (its command line, a second start, a
// drop, a remote control), turned into the absolute file names that the playlist takes; file addresses
// and file names, both ways.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QString;
class QUrl;

namespace desktop {

struct FileList {
    // Absolute names, in the order given; a folder's songs in the order of its walk (desktop/FolderWalk).
    std::vector<std::string> files;
    // One line for each name that gave nothing: "<name>: <reason>".
    std::vector<std::string> problems;
};

// Names are bytes, as the system gives them; a relative one is taken from `workingFolder`, and is a
// problem where there is none (an empty `workingFolder`: the names come from another process). A folder
// gives the songs in it and in all its subfolders (desktop/FolderWalk), what could not be read below it
// reported on standard error; another player's playlist (M3U, PLS) gives the files it names, its entries
// that give none reported on standard error; any other file is taken whatever its kind, our own playlist
// file included. Missing and unreadable names, and names that cannot be playlist entries
// (player/PlaylistFile), are left out with a problem each; a problem shows names as vcl::shownName does, so
// that it is one printable line. Folders and playlists may take long to read (a slow disk, a
// share that does not answer): call this off the window's thread. Once `stop` is asked, it ends soon and
// what it returns is not whole.
FileList listFiles(const std::vector<std::string>& names, const std::string& workingFolder,
                   std::stop_token stop = {});

// The song that a start's names play first, when they name it themselves: the first name after the last
// playlist file of ours among them (each replaces the list, so nothing before it plays), if it is a song by
// its extension, made absolute as above. Empty when no name would play, or when what plays first is known
// only once a folder or another player's playlist has been read. Reads nothing.
std::string songNamedFirst(const std::vector<std::string>& names, const std::string& workingFolder);

// The file name a "file:" address stands for, as bytes (a name that is not UTF-8 keeps them); nothing
// for any other address, a file on another host or a name that is not absolute among them.
std::optional<std::string> localFileOf(const QUrl& url);
// The other way: the "file:" address of a playlist entry, every byte but the unreserved ones and "/"
// escaped, so that localFileOf gives the entry back whatever its bytes.
QString playlistEntryUrl(const std::string& fileName);

// Writes each problem to standard error as one line, after the program's name.
void reportProblems(const std::vector<std::string>& problems);

}  // namespace desktop
