// The names that the playlist file can carry.
#include "player/PlaylistFile.h"

#include "platform/vcl/Folders.h"

namespace player {

std::optional<std::string> entryProblem(std::string_view name)
{
    // The playlist file ends an entry at a line break and its whole text at a NUL: such a name would not
    // come back as it went in, and a NUL would cut off every entry after it.
    if (name.find('\0') != std::string_view::npos)
        return "a file name with a NUL character cannot be added to the playlist";
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return "a file name with a line break cannot be added to the playlist";
    return std::nullopt;
}

bool isPlaylistFile(std::string_view name)
{
    return vcl::FileMask("*.msl").matches(name);
}

}  // namespace player
