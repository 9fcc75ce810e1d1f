// The byte-string list and the playlist text format.
#include "platform/vcl/Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace vcl {
namespace {

// Closes a descriptor on every path out.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes each line and a CR LF through a buffer of modest size, not the whole text at once.
bool writeLines(int fd, const std::vector<std::string>& lines)
{
    constexpr std::size_t kChunk = 256 * 1024;
    std::string buffer;
    buffer.reserve(kChunk);
    for (const auto& line : lines) {
        if (buffer.size() + line.size() + 2 > kChunk && !buffer.empty()) {
            if (!writeAll(fd, buffer))
                return false;
            buffer.clear();
        }
        buffer += line;
        buffer += "\r\n";
    }
    return writeAll(fd, buffer);
}

// The file that a save replaces: the target of a symbolic link rather than the link itself.
std::string resolvedTarget(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < text.size() && text[p] != '\0') {
        const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), p);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        lines.emplace_back(text.substr(p, stop - p));
        p = stop;
        if (p < text.size() && text[p] == '\r')
            ++p;
        if (p < text.size() && text[p] == '\n')
            ++p;
    }
    return lines;
}

std::vector<std::string> readLinesFromFile(const std::string& path)
{
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode))
        throw EFOpenError("Cannot open file " + path);
    std::string text;
    if (S_ISREG(info.st_mode))
        text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError("Stream read error");
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return splitLines(text);
}

void writeLinesToFile(const std::string& path, const std::vector<std::string>& lines)
{
    const std::string target = resolvedTarget(path);
    std::string temporary = target + ".XXXXXX";
    Descriptor file{::mkstemp(temporary.data())};
    if (file.fd < 0)
        throw EFCreateError("Cannot create file " + path);
    // Keep the permissions of the file being replaced; a new one gets the usual ones.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        ::fchmod(file.fd, info.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(file.fd, 0666 & ~mask);
    }
    const bool written = writeLines(file.fd, lines) && ::fdatasync(file.fd) == 0;
    const bool closed = ::close(file.fd) == 0;
    file.fd = -1;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw EWriteError("Stream write error");
    }
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

const std::string& TStrings::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<std::size_t>(index)];
}

void TStrings::Add(std::string line)
{
    beginInsertRows(QModelIndex(), Count(), Count());
    lines_.push_back(std::move(line));
    endInsertRows();
}

void TStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    lines_.erase(lines_.begin() + index);
    endRemoveRows();
}

void TStrings::Clear()
{
    assign({});
}

void TStrings::assign(std::vector<std::string> lines)
{
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

void TStrings::LoadFromFile(const std::string& path)
{
    assign(readLinesFromFile(path));
}

void TStrings::SaveToFile(const std::string& path) const
{
    writeLinesToFile(path, lines_);
}

int TStrings::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TStrings::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= Count())
        return {};
    const std::string& line = lines_[static_cast<std::size_t>(index.row())];
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace vcl
