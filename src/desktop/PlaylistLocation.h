// Where the remembered playlist lives, so that an installed copy keeps it too.
#pragma once

#include <string>

namespace desktop {

// The remembered playlist beside the program, as always, when one is already there or the program's
// folder (given with its trailing "/") can take one. A copy installed where its user cannot write keeps
// it in the user's data folder instead: $XDG_DATA_HOME/vivarido, by default ~/.local/share/vivarido.
std::string rememberedPlaylistPath(const std::string& programFolder);

// Makes the folders that lead to the file, private to the user, so that a first save can create it.
// What cannot be made is left for the save itself to report.
void makeFoldersFor(const std::string& filePath);

}  // namespace desktop
