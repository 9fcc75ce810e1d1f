// Playlists written by other players, M3U/M3U8 (extended or not) and PLS: their entries, to be appended
// to ours. Our own playlist file stays the one format the player writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace desktop {

struct ImportedEntries {
    // Absolute names, in the playlist's order: relative entries from the playlist's folder, "file:"
    // addresses decoded to their bytes. Whether each names a file is for the caller to find out.
    std::vector<std::string> names;
    // One line for each entry left out: "<entry>: <reason>" (addresses of anything but a local file).
    std::vector<std::string> problems;
};

// The entries of a playlist's text; `folder` is the playlist's own (absolute) folder.
ImportedEntries m3uEntries(std::string_view text, const std::string& folder);
ImportedEntries plsEntries(std::string_view text, const std::string& folder);

// The entries of the M3U or PLS file at `path` (absolute), by its kind; a file that cannot be read gives
// one problem.
ImportedEntries importPlaylist(const std::string& path);

}  // namespace desktop
