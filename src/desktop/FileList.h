// Names of files and folders handed to the player from outside (its command line, a second start, a
// drop, a remote control), turned into the absolute file names that the playlist takes.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QUrl;

namespace desktop {

struct FileList {
    // Absolute names, in the order given; a folder's media files in the order the chooser lists them.
    std::vector<std::string> files;
    // One line for each name that gave nothing: "<name>: <reason>".
    std::vector<std::string> problems;
};

// Names are bytes, as the system gives them; a relative one is taken from `workingFolder`, and is a
// problem where there is none (an empty `workingFolder`: the names come from another process). A folder
// gives the media files directly in it (desktop/MediaKinds); another player's playlist (M3U, PLS) gives
// the files it names, its entries that give none reported on standard error; any other file is taken
// whatever its kind, our own playlist file included. Missing and unreadable names, and names that cannot
// be playlist entries (player/PlaylistFile), are left out with a problem each; a problem shows a line break or NUL in a name
// as an escape, so that it stays one line.
FileList listFiles(const std::vector<std::string>& names, const std::string& workingFolder);

// The song that a start's names play first, when they name it themselves: the first name after the last
// playlist file of ours among them (each replaces the list, so nothing before it plays), if it is a song by
// its extension, made absolute as above. Empty when no name would play, or when what plays first is known
// only once a folder or another player's playlist has been read. Reads nothing.
std::string songNamedFirst(const std::vector<std::string>& names, const std::string& workingFolder);

// The file name a "file:" address stands for, as bytes (a name that is not UTF-8 keeps them); nothing
// for any other address, a file on another host among them.
std::optional<std::string> localFileOf(const QUrl& url);

// Writes each problem to standard error as one line, after the program's name.
void reportProblems(const std::vector<std::string>& problems);

}  // namespace desktop
