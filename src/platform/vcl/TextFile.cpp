// Reading and writing the playlist's text files.
#include "platform/vcl/TextFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>

#include <cstdlib>
#include <memory>

namespace vcl {
namespace {

// Files are read in pieces of this size.
constexpr std::size_t kPiece = 64 * 1024;

// Where the next CR, LF or NUL is; one pass, where find_first_of looks each byte up in the set.
std::size_t lineEndIn(std::string_view text, std::size_t from)
{
    for (std::size_t at = from; at < text.size(); ++at)
        if (const char c = text[at]; c == '\r' || c == '\n' || c == '\0')
            return at;
    return std::string_view::npos;
}

// Closes a descriptor on every path out.
struct Descriptor {
    int fd = -1;
    Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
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

std::string folderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// A save's temporary: hidden, with the file's name, a mark that no user puts in a name of their own, and the
// six letters or digits that mkstemp chooses. Only such files are ever taken for leftovers of a save.
constexpr std::string_view kTemporaryMark = ".vivarido-save-";

std::string temporaryPattern(const std::string& target)
{
    const auto slash = target.rfind('/');
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + std::string(kTemporaryMark) + "XXXXXX";
}

bool isTemporaryOf(std::string_view candidate, std::string_view name)
{
    const std::size_t prefix = 1 + name.size() + kTemporaryMark.size();
    if (candidate.size() != prefix + 6 || candidate.front() != '.' || candidate.substr(1, name.size()) != name ||
        candidate.substr(1 + name.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    for (const char c : candidate.substr(prefix))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A new file beside the target, open and locked for this save, made with `mode` less the process's
// file-creation mask (or the folder's default ACL), as the system applies it; -1 when the folder takes none.
// The name's six letters and digits are drawn as mkstemp draws them; mkstemp itself only makes 0600 files,
// and learning the mask to widen one afterwards would mean changing it under the other threads' feet.
int makeTemporary(const std::string& target, mode_t mode, std::string& temporary)
{
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string pattern = temporaryPattern(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getentropy(random, sizeof random) != 0)
            return -1;
        temporary = pattern;
        for (std::size_t i = 0; i < sizeof random; ++i)
            temporary[temporary.size() - sizeof random + i] = kLetters[random[i] % kLetters.size()];
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporaries that saves which were killed part way left beside the file. A save under way
// holds a lock on its temporary, so it is never taken from under it.
void removeStaleTemporaries(const std::string& target)
{
    const auto close = [](DIR* open) { ::closedir(open); };
    const std::unique_ptr<DIR, decltype(close)> folder(::opendir(folderOf(target).c_str()), close);
    if (!folder)
        return;
    const std::string name = target.substr(target.rfind('/') + 1);
    while (const dirent* entry = ::readdir(folder.get())) {
        if (!isTemporaryOf(entry->d_name, name))
            continue;
        const Descriptor file{::openat(::dirfd(folder.get()), entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
        struct stat info {};
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
    }
}

bool writeAllAt(int fd, std::string_view data, off_t at)
{
    while (!data.empty()) {
        const ssize_t written = ::pwrite(fd, data.data(), data.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
    return true;
}

// Room for the file to grow from `from` to `to` without a byte of it changing: blocks set aside beyond its
// end, or, where the file system cannot, NULs after the old text, which the reading never passes.
bool reserve(int fd, off_t from, off_t to)
{
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    constexpr off_t piece = static_cast<off_t>(kPiece);
    const std::string zeros(static_cast<std::size_t>(std::min(to - from, piece)), '\0');
    for (off_t at = from; at < to;) {
        const off_t length = std::min(to - at, piece);
        if (!writeAllAt(fd, std::string_view(zeros.data(), static_cast<std::size_t>(length)), at))
            return false;
        at += length;
    }
    return true;
}

// Rewrites the file over itself, so that whatever happens it holds the old list or the new one whole. The
// room the new text needs is reserved before the old text is touched: a full disk fails there, and the old
// file is cut back to its own length. The new text then goes over the old in one write; when it is the
// shorter, a NUL follows it, which ends the reading, so a save killed before the old text's rest is cut
// off still reads as the new list. A write that fails even so puts the old text back.
void rewriteInPlace(const std::string& target, const std::string& path, const std::vector<std::string>& lines)
{
    // Read too where that is allowed, to put the old text back after a failed write.
    Descriptor file{::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    const bool readable = file.fd >= 0;
    if (!readable)
        file.fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw EFCreateError("Cannot create file " + path);
    const off_t oldSize = info.st_size;

    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    const auto newSize = static_cast<off_t>(text.size());
    if (newSize < oldSize)
        text += '\0';
    const auto span = static_cast<off_t>(text.size());

    std::string previous(static_cast<std::size_t>(std::min(span, oldSize)), '\0');
    if (readable && ::pread(file.fd, previous.data(), previous.size(), 0) != static_cast<ssize_t>(previous.size()))
        previous.clear();
    const auto giveBack = [&] {
        if (readable && !previous.empty())
            writeAllAt(file.fd, previous, 0);
        ::ftruncate(file.fd, oldSize);
    };
    if (span > oldSize && !reserve(file.fd, oldSize, span)) {
        ::ftruncate(file.fd, oldSize);
        throw EWriteError("Stream write error");
    }
    if (!writeAllAt(file.fd, text, 0)) {
        giveBack();
        throw EWriteError("Stream write error");
    }
    if ((newSize < oldSize && ::ftruncate(file.fd, newSize) != 0) || ::fdatasync(file.fd) != 0)
        throw EWriteError("Stream write error");
}

void syncFolder(const std::string& target)
{
    const Descriptor folder{::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0)
        ::fsync(folder.fd);
}

// UTF-16 written without a byte-order mark, as some programs write it: its first two characters plain ASCII,
// each beside a zero byte. No text of bytes starts so, since a NUL ends a text.
std::optional<QStringConverter::Encoding> utf16WithoutMark(std::string_view bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const auto ascii = [&](std::size_t i) { return bytes[i] > 0 && bytes[i] < 0x7F; };
    if (ascii(0) && bytes[1] == 0 && ascii(2) && bytes[3] == 0)
        return QStringConverter::Utf16LE;
    if (bytes[0] == 0 && ascii(1) && bytes[2] == 0 && ascii(3))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

}  // namespace

LineSplitter::LineSplitter(std::size_t longest, Take take) : longest_(longest), take_(std::move(take)) {}

void LineSplitter::append(std::string_view part)
{
    if (tooLong_)
        return;
    if (line_.size() + part.size() > longest_) {
        tooLong_ = true;
        line_.clear();
        line_.shrink_to_fit();
        return;
    }
    line_.append(part);
}

bool LineSplitter::endLine()
{
    const bool more = tooLong_ ? take_(std::nullopt) : take_(std::string_view(line_));
    line_.clear();
    tooLong_ = false;
    if (!more)
        ended_ = true;
    return more;
}

bool LineSplitter::feed(std::string_view piece)
{
    if (ended_)
        return false;
    std::size_t p = 0;
    if (afterCr_ && !piece.empty()) {
        afterCr_ = false;
        if (piece.front() == '\n')
            p = 1;
    }
    while (p < piece.size()) {
        const std::size_t stop = lineEndIn(piece, p);
        if (stop == std::string_view::npos) {
            append(piece.substr(p));
            return true;
        }
        append(piece.substr(p, stop - p));
        if (piece[stop] == '\0') {
            // A NUL at a line's start ends the text; within a line it ends that line first.
            if (!line_.empty() || tooLong_)
                endLine();
            ended_ = true;
            return false;
        }
        if (!endLine())
            return false;
        p = stop + 1;
        if (piece[stop] == '\r') {
            if (p == piece.size())
                afterCr_ = true;
            else if (piece[p] == '\n')
                ++p;
        }
    }
    return true;
}

void LineSplitter::finish()
{
    if (!ended_ && (!line_.empty() || tooLong_))
        endLine();
    ended_ = true;
}

struct TextFileReader::Decoder {
    QStringDecoder utf16;
};

TextFileReader::TextFileReader(const std::string& path, TextEncoding encoding) : encoding_(encoding)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int openError = errno;
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = fd_ < 0 ? openError : 0;
        if (fd_ >= 0)
            ::close(fd_);
        throw EFOpenError("Cannot open file " + path, error);
    }
    buffer_.resize(kPiece);
}

TextFileReader::~TextFileReader()
{
    ::close(fd_);
}

std::string_view TextFileReader::read()
{
    // The first piece holds the byte-order mark whole, or two UTF-16 characters, unless the file is shorter.
    std::size_t got = 0;
    const std::size_t wanted = bytesRead_ == 0 && encoding_ == TextEncoding::ByByteOrderMark ? 4 : 1;
    while (!ended_ && got < wanted) {
        const ssize_t piece = ::read(fd_, buffer_.data() + got, buffer_.size() - got);
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece < 0)
            throw EReadError("Stream read error", errno);
        if (piece == 0)
            ended_ = true;
        got += static_cast<std::size_t>(piece);
    }
    const bool first = bytesRead_ == 0;
    bytesRead_ += got;
    std::string_view bytes(buffer_.data(), got);
    if (encoding_ == TextEncoding::Bytes)
        return bytes;
    if (first) {
        constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF", kLittleEndianMark = "\xFF\xFE", kBigEndianMark = "\xFE\xFF";
        if (bytes.starts_with(kUtf8Mark)) {
            bytes.remove_prefix(kUtf8Mark.size());
        } else if (bytes.starts_with(kLittleEndianMark) || bytes.starts_with(kBigEndianMark)) {
            const bool little = bytes.starts_with(kLittleEndianMark);
            decoder_ = std::make_unique<Decoder>(
                Decoder{QStringDecoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE)});
            bytes.remove_prefix(2);
        } else if (const auto order = utf16WithoutMark(bytes)) {
            decoder_ = std::make_unique<Decoder>(Decoder{QStringDecoder(*order)});
        }
    }
    if (!decoder_)
        return bytes;
    const QString characters = decoder_->utf16.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray utf8 = characters.toUtf8();
    text_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // An empty piece is the end: one that decodes to nothing yet (half a character) is not.
    if (text_.empty() && !ended_)
        return read();
    return text_;
}

void writeLinesToFile(const std::string& path, const std::vector<std::string>& lines)
{
    const std::string target = resolvedTarget(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        throw EFCreateError("Cannot create file " + path);
    if (!replacing && errno != ENOENT)
        throw EFCreateError("Cannot create file " + path);

    removeStaleTemporaries(target);
    // A new file gets the permissions any new file of this user gets; one that replaces a file is made
    // private until it takes the old one's permissions.
    std::string temporary;
    Descriptor file{makeTemporary(target, replacing ? 0600 : 0666, temporary)};
    if (file.fd < 0) {
        // Where the folder takes no new file but the file itself may be written, it is written in place.
        if (replacing && (errno == EACCES || errno == EPERM))
            return rewriteInPlace(target, path, lines);
        throw EFCreateError("Cannot create file " + path);
    }
    if (replacing) {
        // The new file takes the old one's owner and permissions; where this user cannot give a file away,
        // only a rewrite in place keeps its owner.
        struct stat made {};
        if (::fstat(file.fd, &made) != 0 ||
            ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(file.fd, old.st_uid, old.st_gid) != 0)) {
            ::unlink(temporary.c_str());
            return rewriteInPlace(target, path, lines);
        }
        ::fchmod(file.fd, old.st_mode & 07777);
    }

    const bool written = writeLines(file.fd, lines) && ::fdatasync(file.fd) == 0;
    const bool closed = ::close(file.fd) == 0;
    file.fd = -1;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw EWriteError("Stream write error");
    }
    syncFolder(target);
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace vcl
