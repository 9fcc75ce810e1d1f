// Folder access on POSIX calls: one readdir pass, a stat only where the entry's type needs it.
#include "platform/vcl/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <memory>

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

// The current folder kept open by a descriptor, so a failed step can go back to it.
class FolderReturn {
public:
    FolderReturn() : fd_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderReturn()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderReturn(const FolderReturn&) = delete;
    FolderReturn& operator=(const FolderReturn&) = delete;

    [[noreturn]] void failWith(int errorCode)
    {
        if (fd_ >= 0 && ::fchdir(fd_) != 0) {
            // The folder we came from is gone as well; the error that stopped us is still the one to report.
        }
        throw EInOutError(errorCode);
    }

private:
    int fd_;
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

// Reads an open folder's entries into `contents`; the system's error number on failure, else 0.
int readEntries(DIR* dir, FolderContents& contents)
{
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            return errno;
        // Hidden names, "." and ".." all begin with a period.
        if (entry->d_name[0] == '.')
            continue;
        switch (kindOf(dir, *entry)) {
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
}

}  // namespace

EInOutError::EInOutError(int errorCode)
    : Exception("I/O error " + std::to_string(errorCode)), errorCode_(errorCode)
{
}

FolderContents enterAndRead(const std::string& path)
{
    FolderReturn back;
    if (::chdir(path.c_str()) != 0)
        throw EInOutError(errno);

    FolderContents contents;
    contents.path.resize(PATH_MAX);
    if (::getcwd(contents.path.data(), contents.path.size()) == nullptr)
        back.failWith(errno);
    contents.path.resize(contents.path.find('\0'));

    const std::unique_ptr<DIR, DirCloser> dir(::opendir("."));
    if (!dir)
        back.failWith(errno);
    if (const int error = readEntries(dir.get(), contents); error != 0)
        back.failWith(error);
    return contents;
}

FolderContents readFolder(const std::string& path)
{
    FolderContents contents;
    contents.path = path;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir)
        throw EInOutError(errno);
    if (const int error = readEntries(dir.get(), contents); error != 0)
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
