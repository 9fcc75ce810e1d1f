// Files from outside joining the playlist, through the main window's own operations.
#include "desktop/PlaylistIntake.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/StandardError.h"
#include "platform/vcl/TextFile.h"
#include "player/PlaylistFile.h"
#include "player/Unit1.h"

#include <cstring>
#include <utility>

namespace desktop {
namespace {

// Reads a playlist file of ours as the Open command does, whose report names no reason: the reason, with the
// file's name, goes to standard error too.
template <class Reading>
void readPlaylist(const std::string& file, Reading&& reading)
{
    vcl::guarded([&] {
        try {
            reading();
        } catch (const vcl::EFileError& error) {
            if (error.ErrorCode() != 0)
                vcl::tellStandardError("vivarido: " + vcl::shownName(file) + ": " + std::strerror(error.ErrorCode()));
            throw;
        }
    });
}

}  // namespace

int takeIntoPlaylist(TForm1& form, std::vector<std::string> files, PlaylistFiles playlists)
{
    int first = -1;
    if (files.empty())
        return first;
    // Songs are appended in runs, between the playlist files.
    std::vector<std::string> songs;
    const auto append = [&](std::vector<std::string> entries) {
        const int appended = form.AppendSongs(std::move(entries));
        if (first < 0)
            first = appended;
    };
    for (auto& file : files) {
        if (!player::isPlaylistFile(file)) {
            songs.push_back(std::move(file));
            continue;
        }
        append(std::exchange(songs, {}));
        if (playlists == PlaylistFiles::ReplaceTheList) {
            // One that cannot be read is reported and the others are still taken.
            readPlaylist(file, [&] { form.LoadPlaylistFrom(file); });
            first = -1;
        } else {
            // Read whole first, so one that cannot be read adds nothing.
            readPlaylist(file, [&] { append(player::readPlaylistFile(file)); });
        }
    }
    append(std::move(songs));
    form.ShowSongCount();
    form.ApplyPanelRule();
    return first;
}

void takeAndPlay(TForm1& form, std::vector<std::string> files)
{
    const int first = takeIntoPlaylist(form, std::move(files));
    if (first < 0)
        return;
    form.PlayEntry(first);
}

}  // namespace desktop
