// Files from outside joining the main window's playlist.
#pragma once

#include <string>
#include <vector>

class TForm1;

namespace desktop {

// Appends the files (absolute names) to the playlist as the chooser's ADD appends a song: the count
// label shows the new number, the media player control takes input, and then the instructions panel
// rule is applied. A playlist file among them is loaded as the Open command loads one, replacing the
// list. Returns the index of the first file appended after the last playlist file, or -1 for none.
int takeIntoPlaylist(TForm1& form, const std::vector<std::string>& files);

// Takes the files as above and plays the first one appended as PLAY plays the current song; so a
// song that cannot be played says so and the next entry is tried, and the playlist goes on from it.
void takeAndPlay(TForm1& form, const std::vector<std::string>& files);

}  // namespace desktop
