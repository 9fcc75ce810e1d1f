// Files from outside joining the playlist, through the main window's own operations.
#include "desktop/PlaylistIntake.h"

#include "desktop/FileList.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/MediaPlayer.h"
#include "platform/vcl/TextFile.h"
#include "player/Unit1.h"

namespace desktop {

int takeIntoPlaylist(TForm1& form, const std::vector<std::string>& files, PlaylistFiles playlists)
{
    int first = -1;
    if (files.empty())
        return first;
    vcl::TStrings& items = form.ListBox1->Items();
    const auto append = [&](const std::string& entry) {
        if (first < 0)
            first = items.Count();
        items.Add(entry);
        form.Mediaplayer1->SetEnabled(true);
    };
    for (const auto& file : files) {
        if (!isPlaylistFile(file)) {
            append(file);
        } else if (playlists == PlaylistFiles::ReplaceTheList) {
            // One that cannot be read is reported and the others are still taken.
            vcl::guarded([&] { form.LoadPlaylistFrom(file); });
            first = -1;
        } else {
            // Read whole first, so one that cannot be read adds nothing.
            vcl::guarded([&] {
                for (const auto& entry : vcl::readLinesFromFile(file))
                    append(entry);
            });
        }
    }
    form.ShowSongCount();
    form.ApplyPanelRule();
    return first;
}

void takeAndPlay(TForm1& form, const std::vector<std::string>& files)
{
    const int first = takeIntoPlaylist(form, files);
    if (first < 0)
        return;
    CurrentSong = first;
    form.BitBtn1Click();
}

}  // namespace desktop
