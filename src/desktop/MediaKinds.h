// What the player takes from outside as a song or as another player's playlist: the one rule every door of
// ours follows (the command line, a second start, folders, drops, MPRIS, the desktop entry's types). The
// chooser and the Open dialog keep the masks of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace desktop {

enum class FileKind {
    Other,
    Media,     // a kind of song GStreamer plays: MP3, WAVE, WMA/ASF, MIDI and karaoke, FLAC, Ogg, Opus, ...
    M3u,       // an M3U or M3U8 playlist, extended or not
    Pls,       // a PLS playlist
};

// By the name's extension, in any mix of letter case.
FileKind kindOf(std::string_view name);

inline bool isMediaFile(std::string_view name)
{
    return kindOf(name) == FileKind::Media;
}

inline bool isOtherPlayersPlaylist(std::string_view name)
{
    const FileKind kind = kindOf(name);
    return kind == FileKind::M3u || kind == FileKind::Pls;
}

// The MIME types of every kind above, each once: what the desktop may hand the player.
std::vector<std::string> takenMimeTypes();

}  // namespace desktop
