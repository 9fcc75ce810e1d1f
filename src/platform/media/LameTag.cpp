#include "platform/media/LameTag.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace media {
namespace {

constexpr std::size_t kId3HeaderSize = 10;
// What is read of the first frame: its header, the largest side information, the Xing header with all its
// fields, and as much of a LAME tag as a reader needs to take it for one.
constexpr std::size_t kXingFieldsSize = 4 + 4 + 4 + 4 + 100 + 4;
constexpr std::size_t kLameTagMinSize = 36;
constexpr std::size_t kFrameStartSize = 4 + 32 + kXingFieldsSize + kLameTagMinSize;

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Reads up to `size` bytes at `offset`; how many it read.
    std::size_t read(std::uint64_t offset, unsigned char* into, std::size_t size) const
    {
        std::size_t done = 0;
        while (fd_ >= 0 && done < size) {
            const ssize_t n = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    int fd_;
};

// The size of the ID3v2 tag that the file starts with, header and footer included; 0 for none.
std::uint64_t id3v2Size(const unsigned char* header, std::size_t size)
{
    if (size < kId3HeaderSize || std::memcmp(header, "ID3", 3) != 0)
        return 0;
    std::uint64_t body = 0;
    for (std::size_t i = 6; i < kId3HeaderSize; ++i) {
        if (header[i] & 0x80)
            return 0;  // not a size of seven bits a byte: no tag
        body = body << 7 | header[i];
    }
    const bool footer = header[5] & 0x10;
    return kId3HeaderSize + body + (footer ? kId3HeaderSize : 0);
}

// The length of the MPEG-1 Layer III frame whose header this is, 0 for none (or one of free bit rate).
std::size_t mpeg1Layer3FrameLength(const unsigned char* header)
{
    // The frame sync, then MPEG-1 (3) and Layer III (1).
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0 || ((header[1] >> 3) & 3) != 3 || ((header[1] >> 1) & 3) != 1)
        return 0;
    constexpr std::array<int, 16> kKbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    constexpr std::array<int, 4> kFrequencies{44100, 48000, 32000, 0};
    const int kbps = kKbps[header[2] >> 4];
    const int frequency = kFrequencies[(header[2] >> 2) & 3];
    if (kbps == 0 || frequency == 0)
        return 0;
    const int padding = (header[2] >> 1) & 1;
    return static_cast<std::size_t>(144 * kbps * 1000 / frequency + padding);
}

}  // namespace

std::optional<std::uint64_t> ffmpegLameTagAt(const std::string& fileName)
{
    const ReadOnlyFile file(fileName);
    std::array<unsigned char, kFrameStartSize> bytes{};
    const std::uint64_t start = id3v2Size(bytes.data(), file.read(0, bytes.data(), kId3HeaderSize));
    const std::size_t read = file.read(start, bytes.data(), bytes.size());
    if (read < 4)
        return std::nullopt;
    const std::size_t frameLength = std::min(mpeg1Layer3FrameLength(bytes.data()), read);
    if (frameLength == 0)
        return std::nullopt;
    // The Xing header follows the side information, whose size the channels give.
    const bool mono = (bytes[3] >> 6) == 3;
    std::size_t at = 4 + (mono ? 17 : 32);
    if (at + 8 > frameLength ||
        (std::memcmp(&bytes[at], "Xing", 4) != 0 && std::memcmp(&bytes[at], "Info", 4) != 0))
        return std::nullopt;
    const unsigned flags = bytes[at + 7];
    at += 8;
    for (const auto& [flag, size] : {std::pair{1u, 4}, {2u, 4}, {4u, 100}, {8u, 4}})
        if (flags & flag)
            at += size;
    if (at + kLameTagMinSize > frameLength)
        return std::nullopt;
    if (std::memcmp(&bytes[at], "Lavc", 4) != 0 && std::memcmp(&bytes[at], "Lavf", 4) != 0)
        return std::nullopt;
    return start + at;
}

}  // namespace media
