// A folder walked for its songs on POSIX calls: each folder opened from its parent, read in one pass, and
// a look at an entry itself only where its type in the folder does not say what it is.
#include "desktop/FolderWalk.h"

#include "desktop/ListingOrder.h"
#include "desktop/MediaKinds.h"
#include "platform/vcl/Folders.h"
#include "platform/vcl/StandardError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace desktop {
namespace {

// Collects the songs below a folder by recursion over open folder descriptors. Walk::run opens the
// named folder; read lists one folder to its end, adds its sorted songs to the result, then opens
// each subfolder through the parent's descriptor and calls itself. The result and the set of
// folders already read are shared by all levels. A folder is known by device and inode, so two
// paths to it compare equal and a cycle of links ends. A failure to open the named folder sets the
// error number, while failures further down become problem lines.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

// The shift keeps equal numbers from cancelling out: where std::hash gives the number itself,
// device 5 and inode 5 would hash to 0 without it and give 15 with it.
struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) << 1);
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Owns the descriptor. Copying is deleted because two owners would close the same number twice,
// the second time perhaps after it had been given to another file.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() { ::close(fd_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fd_;
};

// O_DIRECTORY makes the open fail if the name has meanwhile become something other than a folder.
// Links are followed.
int openFolderAt(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
}

// Good for one run, which moves the result out. The callback is held by reference and must outlive
// the walk.
class Walk {
public:
    Walk(std::stop_token stop, const BeforeOpening& beforeOpening) : stop_(std::move(stop)), beforeOpening_(beforeOpening) {}

    FolderSongs run(const std::string& folder)
    {
        const int fd = openFolderAt(AT_FDCWD, folder.c_str());
        if (fd < 0) {
            found_.error = errno;
            return std::move(found_);
        }
        const FileCloser closer(fd);
        // The named folder is recorded too, so a link below that leads back to it adds nothing.
        if (firstVisit(fd))
            read(fd, folder, 0);
        return std::move(found_);
    }

private:
    struct Entries {
        std::vector<std::string> songs;
        std::vector<std::string> folders;
    };

    void problem(const std::string& name, const std::string& reason)
    {
        found_.problems.push_back(vcl::shownName(name) + ": " + reason);
    }

    // Whether the open folder has not been read yet in this walk; from now on it counts as read.
    bool firstVisit(int fd)
    {
        // Asks the open descriptor, not the path, so the identity is that of the folder about to
        // be read even if its name has been moved. If fstat fails the folder is read anyway, and
        // the level limit still ends the recursion.
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return true;
        return visited_.insert({info.st_dev, info.st_ino}).second;
    }

    // Sorts the entry by what it is; a link counts as what it leads to.
    void sortEntry(int fd, const std::string& path, const dirent& entry, Entries& entries)
    {
        const char* name = entry.d_name;
        unsigned char type = entry.d_type;
        // Some file systems leave the type unknown, so those entries need a look of their own, as
        // links do.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(fd, name, &info, 0) != 0) {
                // Saved first, since the second fstatat may overwrite errno.
                const int error = errno;
                struct stat own {};
                const bool link = type == DT_LNK || (::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode));
                problem(vcl::joinPath(path, name), link && (error == ENOENT || error == ELOOP) ? "the link leads nowhere"
                                                                                               : std::strerror(error));
                return;
            }
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        // A link is judged by its own name: "a.mp3" leading to "x.bin" is taken, "a" leading to
        // "x.mp3" is not.
        if (type == DT_REG && isMediaFile(name))
            entries.songs.emplace_back(name);
        else if (type == DT_DIR)
            entries.folders.emplace_back(name);
    }

    // Reads the open folder, then its subfolders in turn.
    void read(int fd, const std::string& path, int level)
    {
        Entries entries;
        {
            // closedir closes the descriptor its stream was made from, so the stream gets a
            // duplicate; fd is still needed to open the subfolders.
            const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(::dup(fd)));
            if (!dir) {
                problem(path, std::strerror(errno));
                return;
            }
            while (!stop_.stop_requested()) {
                // readdir returns null both at the end and on an error, and only errno tells them
                // apart. sortEntry may have left it set.
                errno = 0;
                const dirent* entry = ::readdir(dir.get());
                if (entry == nullptr) {
                    if (errno != 0)
                        problem(path, std::strerror(errno));
                    break;
                }
                // Hidden names, "." and ".." all begin with a period.
                if (entry->d_name[0] != '.')
                    sortEntry(fd, path, *entry, entries);
            }
        }
        sortForListing(entries.songs);
        for (const auto& song : entries.songs)
            found_.songs.push_back(vcl::joinPath(path, song));
        if (entries.folders.empty())
            return;
        // The named folder is level 0, so a folder at level 64 still gives its songs and only its
        // subfolders are cut.
        if (level >= kDeepestLevel) {
            problem(path, "its subfolders are more than " + std::to_string(kDeepestLevel) +
                              " levels down and are left out");
            return;
        }
        sortForListing(entries.folders);
        for (const auto& name : entries.folders) {
            if (stop_.stop_requested())
                return;
            const std::string subfolder = vcl::joinPath(path, name);
            if (beforeOpening_)
                beforeOpening_(subfolder);
            const int inner = openFolderAt(fd, name.c_str());
            if (inner < 0) {
                problem(subfolder, std::strerror(errno));
                continue;
            }
            // Stays open while everything below this subfolder is read, because deeper folders are
            // opened relative to it.
            const FileCloser closer(inner);
            if (firstVisit(inner))
                read(inner, subfolder, level + 1);
        }
    }

    std::stop_token stop_;
    const BeforeOpening& beforeOpening_;
    FolderSongs found_;
    std::unordered_set<FolderId, FolderIdHash> visited_;
};

}  // namespace

FolderSongs walkFolder(const std::string& folder, std::stop_token stop, const BeforeOpening& beforeOpening)
{
    return Walk(std::move(stop), beforeOpening).run(folder);
}

}  // namespace desktop
