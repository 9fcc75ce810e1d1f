// Folder access for the chooser's controls: entering and reading folders by bytes, masks, name order.
#pragma once

#include "platform/vcl/Exception.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A folder that cannot be entered or read: "I/O error %d" with the system's error number.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    std::string className() const override { return "EInOutError"; }
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// The entries of a folder, names as bytes exactly as the folder holds them, unsorted. Hidden names
// (a leading period) are left out, and so are "." and "..". A symbolic link counts as what it points
// to; one that leads nowhere (dangling, a loop) is neither a file nor a folder.
struct FolderContents {
    std::string path;  // absolute, as the system names the folder once entered
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// How long the UI waits for a folder to answer. A network mount whose server has gone may never answer; a
// medium that spins up, or a slow but live network, answers within it.
constexpr std::chrono::milliseconds kFolderAnswerBound{5000};

// Makes `path` the process's current folder and reads it in one pass. On failure raises EInOutError
// and the current folder stays what it was. The folder is read on a thread of its own: one that has not
// answered within `bound` is given up as timed out (ETIMEDOUT), and the thread left to finish or not.
FolderContents enterAndRead(const std::string& path, std::chrono::milliseconds bound = kFolderAnswerBound);

// The process's current folder; "/" when the system cannot name it.
std::string currentFolder();

// A folder and a name in it, with one "/" between them even at the root.
std::string joinPath(std::string_view folder, std::string_view name);

// A mask: patterns separated by ";" with "*" (any run of bytes) and "?" (any one byte). Letters match
// without regard to ASCII case, so the patterns of a filter find "SONG.MP3" as well as "song.mp3";
// "*.*" stands for every name, dotted or not, as it always has in masks.
class FileMask {
public:
    explicit FileMask(std::string_view mask);
    bool matches(std::string_view name) const;

private:
    std::vector<std::string> suffixes_;
    std::vector<std::string> patterns_;
    bool everything_ = false;
};

// Sorts names as the lists show them: ASCII case folded, byte order within equal folds.
void sortNames(std::vector<std::string>& names);

}  // namespace vcl
