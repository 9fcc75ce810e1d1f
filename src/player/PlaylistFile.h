// What the playlist file can carry, for everyone who hands the playlist names: which names can be entries,
// and which files are playlist files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace player {

// Why the name cannot be a playlist entry (it holds a line break or a NUL), or nothing when it can.
// Every name passes here before it joins the playlist.
std::optional<std::string> entryProblem(std::string_view name);

// A playlist file by its extension, ".msl" in any mix of letter case.
bool isPlaylistFile(std::string_view name);

}  // namespace player
