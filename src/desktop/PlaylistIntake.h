// Files from outside joining the main window's playlist.
#pragma once

#include <string>
#include <vector>

class TForm1;

namespace desktop {

// What a playlist file among the files does. Named on the command line (or by a later start) it is
// opened as the Open command opens one, replacing the list; a drop never throws the list away, so a
// dropped one gives its entries, appended as any dropped file is.
enum class PlaylistFiles { ReplaceTheList, AppendTheirEntries };

// Appends the files (absolute names) to the playlist as the chooser's ADD appends a song: the count
// label shows the new number, the media player control takes input, and then the instructions panel
// rule is applied. Playlist files among them are taken as `playlists` says; one that cannot be read is
// reported and changes nothing. Returns the index of the first entry appended after the last playlist
// file that replaced the list, or -1 for none.
int takeIntoPlaylist(TForm1& form, std::vector<std::string> files,
                     PlaylistFiles playlists = PlaylistFiles::ReplaceTheList);

// Takes the files as above and plays the first one appended as PLAY plays the current song; so a
// song that cannot be played says so and the next entry is tried, and the playlist goes on from it.
void takeAndPlay(TForm1& form, std::vector<std::string> files);

}  // namespace desktop
