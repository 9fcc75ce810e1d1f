// Where the remembered playlist lives, so that an installed copy keeps it too.
#pragma once

#include <string>

namespace player {

// Whether the program's folder is where a package or an install puts it: anywhere under /usr or /opt,
// or the folder for programs of the prefix the build installs to. Links are resolved on both sides.
bool isInstalledFolder(const std::string& programFolder, const std::string& installBinFolder);

// Where the remembered playlist is kept. An installed copy keeps it in the user's data folder,
// $XDG_DATA_HOME/vivarido (by default ~/.local/share/vivarido), whoever runs it, and never reads or
// writes beside itself. Any other copy keeps it beside the program (the folder given with its trailing
// "/"), as always, when one is already there or the folder can take one, and in the data folder when
// its user cannot write there.
std::string rememberedPlaylistPath(const std::string& programFolder);

// Makes the folders that lead to the file, private to the user, so that a first save can create it.
// What cannot be made is left for the save itself to report.
void makeFoldersFor(const std::string& filePath);

}  // namespace player
