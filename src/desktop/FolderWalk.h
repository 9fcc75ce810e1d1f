// A folder and everything below it read for its songs, as a music library is kept: Artist/Album/NN Title.
// The walk runs on a thread of its own: a folder on a share that stops answering holds the walk, never the
// window.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace desktop {

// How many levels below the named folder are read: deeper folders are left out, with a line for each folder
// whose subfolders were cut.
inline constexpr int kDeepestLevel = 64;

struct FolderSongs {
    // Absolute names, as the folder was named and then down through the names of its subfolders.
    std::vector<std::string> songs;
    // One line for each thing below the folder that could not be read: "<name>: <reason>".
    std::vector<std::string> problems;
    // The named folder itself could not be read: the system's error number; nothing else was read.
    int error = 0;
};

// Called before each folder below the named one is opened, on the walking thread (tests change the tree
// under the walk with it).
using BeforeOpening = std::function<void(const std::string& folder)>;

// The songs (desktop/MediaKinds) in `folder` and in all its subfolders: a folder's own songs first, then its
// subfolders, each in the order of desktop/ListingOrder. Hidden names (a leading period) are left out, and
// so is every file that is not a song, other players' playlists and ours among them. A link is followed,
// to a song or to a folder, but every real folder is read once: a link back up, or a second link to a folder
// already read, adds nothing. Nothing outside the folder is reached but through the links in it. A link that
// leads nowhere, a folder that cannot be read or that has gone since its parent was read: one problem each,
// and the walk goes on. Once `stop` is asked, the walk ends soon with what it has.
FolderSongs walkFolder(const std::string& folder, std::stop_token stop = {}, const BeforeOpening& beforeOpening = {});

}  // namespace desktop
