// Files from outside joining the playlist, through the main window's own operations.
#include "desktop/PlaylistIntake.h"

#include "platform/vcl/Application.h"
#include "player/PlaylistFile.h"
#include "player/Unit1.h"

#include <utility>

namespace desktop {

int takeIntoPlaylist(TForm1& form, const std::vector<std::string>& files, PlaylistFiles playlists)
{
    int first = -1;
    if (files.empty())
        return first;
    // Songs are appended in runs, between the playlist files.
    std::vector<std::string> songs;
    const auto append = [&](const std::vector<std::string>& entries) {
        const int appended = form.AppendSongs(entries);
        if (first < 0)
            first = appended;
    };
    for (const auto& file : files) {
        if (!player::isPlaylistFile(file)) {
            songs.push_back(file);
            continue;
        }
        append(std::exchange(songs, {}));
        if (playlists == PlaylistFiles::ReplaceTheList) {
            // One that cannot be read is reported and the others are still taken.
            vcl::guarded([&] { form.LoadPlaylistFrom(file); });
            first = -1;
        } else {
            // Read whole first, so one that cannot be read adds nothing.
            vcl::guarded([&] { append(player::readPlaylistFile(file)); });
        }
    }
    append(songs);
    form.ShowSongCount();
    form.ApplyPanelRule();
    return first;
}

void takeAndPlay(TForm1& form, const std::vector<std::string>& files)
{
    const int first = takeIntoPlaylist(form, files);
    if (first < 0)
        return;
    form.PlayEntry(first);
}

}  // namespace desktop
