// Folder access on POSIX calls: one readdir pass, a stat only where the entry's type needs it.
#include "platform/vcl/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vcl {
namespace {

char foldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" matches any run of bytes and "?" any one byte; backtracks only to the last star.
bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// One reading of a folder, shared by the thread that touches the folder and the thread that waits for it.
struct Reading {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;  // the waiter has given up: the reader closes what it opened
    int fd = -1;             // the folder, open
    int error = 0;
    FolderContents contents;
};

enum class Kind { File, Folder, Other };

Kind kindOf(DIR* dir, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: {
        // Only here does the entry's type need a look at the entry itself.
        struct stat status {};
        if (::fstatat(::dirfd(dir), entry.d_name, &status, 0) != 0)
            return Kind::Other;
        return S_ISREG(status.st_mode) ? Kind::File : S_ISDIR(status.st_mode) ? Kind::Folder : Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

// Opens the folder and reads its entries. Every touch of the file system happens here, off the UI thread:
// on a network mount whose server is gone any of them may wait for ever.
void readInBackground(const std::shared_ptr<Reading>& reading, const std::string& path)
{
    FolderContents contents;
    int error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    const std::unique_ptr<DIR, DirCloser> dir(fd >= 0 ? ::fdopendir(::dup(fd)) : nullptr);
    if (fd >= 0 && !dir)
        error = errno;
    for (; dir;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            error = errno;
            break;
        }
        // Hidden names, "." and ".." all begin with a period.
        if (entry->d_name[0] == '.')
            continue;
        switch (kindOf(dir.get(), *entry)) {
        case Kind::File:
            contents.files.emplace_back(entry->d_name);
            break;
        case Kind::Folder:
            contents.folders.emplace_back(entry->d_name);
            break;
        case Kind::Other:
            break;
        }
    }
    // The name the system gives the folder, as the current folder would have it, without touching it again.
    if (error == 0) {
        contents.path.resize(PATH_MAX);
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), contents.path.data(), contents.path.size());
        if (length < 0)
            error = errno;
        contents.path.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    }

    const std::lock_guard guard(reading->lock);
    if (reading->abandoned || error != 0) {
        if (fd >= 0)
            ::close(fd);
    } else {
        reading->fd = fd;
    }
    reading->error = error;
    reading->contents = std::move(contents);
    reading->done = true;
    reading->finished.notify_one();
}

// Reads the folder on a thread of its own and waits for it within the bound: the folder, still open, and its
// contents, or EInOutError.
int readWithin(const std::string& path, std::chrono::milliseconds bound, FolderContents& contents)
{
    auto reading = std::make_shared<Reading>();
    std::thread(readInBackground, reading, path).detach();
    std::unique_lock guard(reading->lock);
    if (!reading->finished.wait_for(guard, bound, [&] { return reading->done; })) {
        // The reader may never come back; whatever it finds later it puts away itself.
        reading->abandoned = true;
        throw EInOutError(ETIMEDOUT);
    }
    if (reading->error != 0)
        throw EInOutError(reading->error);
    contents = std::move(reading->contents);
    return std::exchange(reading->fd, -1);
}

}  // namespace

EInOutError::EInOutError(int errorCode)
    : Exception("I/O error " + std::to_string(errorCode)), errorCode_(errorCode)
{
}

FolderContents enterAndRead(const std::string& path, std::chrono::milliseconds bound)
{
    FolderContents contents;
    const int fd = readWithin(path, bound, contents);
    const int entered = ::fchdir(fd);
    const int error = errno;
    ::close(fd);
    if (entered != 0)
        throw EInOutError(error);
    return contents;
}

std::string currentFolder()
{
    std::string path(PATH_MAX, '\0');
    if (::getcwd(path.data(), path.size()) == nullptr)
        return "/";
    path.resize(path.find('\0'));
    return path;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

FileMask::FileMask(std::string_view mask)
{
    while (!mask.empty()) {
        const auto end = mask.find(';');
        const std::string_view pattern = mask.substr(0, end);
        if (pattern == "*" || pattern == "*.*")
            everything_ = true;
        else if (pattern.size() > 1 && pattern[0] == '*' && pattern.find_first_of("*?", 1) == std::string_view::npos)
            suffixes_.emplace_back(pattern.substr(1));
        else if (!pattern.empty())
            patterns_.emplace_back(pattern);
        mask = end == std::string_view::npos ? std::string_view() : mask.substr(end + 1);
    }
}

bool FileMask::matches(std::string_view name) const
{
    if (everything_)
        return true;
    // "*.mp3" and its like, the usual patterns, need only a look at the name's end.
    for (const auto& suffix : suffixes_) {
        if (name.size() >= suffix.size() &&
            std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char a, char b) { return foldCase(a) == foldCase(b); }))
            return true;
    }
    for (const auto& pattern : patterns_) {
        if (wildcardMatch(pattern, name))
            return true;
    }
    return false;
}

void sortNames(std::vector<std::string>& names)
{
    // Folding each name once into one buffer lets the comparisons run as plain memory compares.
    std::size_t total = 0;
    for (const auto& name : names)
        total += name.size();
    std::string folded;
    struct Key {
        std::size_t offset;
        std::size_t size;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(names.size());
    folded.resize(total);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        keys.push_back({offset, names[i].size(), i});
        std::transform(names[i].begin(), names[i].end(), folded.begin() + static_cast<std::ptrdiff_t>(offset), foldCase);
        offset += names[i].size();
    }
    const std::string_view all(folded);
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int order = all.substr(a.offset, a.size).compare(all.substr(b.offset, b.size));
        return order != 0 ? order < 0 : names[a.index] < names[b.index];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(names[key.index]));
    names = std::move(sorted);
}

}  // namespace vcl
