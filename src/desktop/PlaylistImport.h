// Playlists written by other players, M3U/M3U8 (extended or not) and PLS: their entries, to be appended
// to ours. Our own playlist file stays the one format the player writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct ImportedEntries {
    // Absolute names, in the playlist's order: relative entries from the playlist's folder, "file:"
    // addresses decoded to their bytes. Whether each names a file is for the caller to find out.
    std::vector<std::string> names;
    // One line for each entry or line left out: "<entry>: <reason>" (addresses of anything but a local
    // file), and how many lines were too long to be entries. Names in them are shown as vcl::shownName does.
    std::vector<std::string> problems;
    // Why the playlist was not read to its end, when it was not: the system's reason (the entries before
    // stay), or that it names no entry in its first megabyte and so is no playlist.
    std::optional<std::string> unread;
};

// The entries of the M3U or PLS file at `path` (absolute), by its kind. It is read as it comes, by the
// playlist's line rules (player/PlaylistFile); UTF-16 by its byte-order mark, or by its first two
// characters where it has none. Touches nothing but the file, so any thread may call it.
ImportedEntries importPlaylist(const std::string& path);

}  // namespace desktop
