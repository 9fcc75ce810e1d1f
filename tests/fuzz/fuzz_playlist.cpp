// The playlist file's reading: any bytes split into lines by the format's rules, the same lines whatever
// pieces the text arrives in, and every list written and read back exactly.
#include "Scratch.h"
#include "platform/vcl/TextFile.h"
#include "player/PlaylistFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "playlist rule broken: %s\n", what);
    std::abort();
}

const std::string& scratchFile()
{
    static const std::string file = fuzzing::scratchFolder() + "/tunzel.msl";
    return file;
}

// The lines the playlist keeps of the text, fed in pieces of the given lengths (all of it at once for none).
std::vector<std::string> linesOf(std::string_view text, const std::uint8_t* lengths = nullptr)
{
    std::vector<std::string> lines;
    vcl::LineSplitter splitter(player::kLongestEntry, [&](std::optional<std::string_view> line) {
        if (line)
            lines.emplace_back(*line);
        return true;
    });
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = lengths ? 1 + lengths[at] % 7 : text.size();
        if (!splitter.feed(text.substr(at, length)))
            break;
        at += length;
    }
    splitter.finish();
    return lines;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = linesOf(text);

    std::size_t inText = 0;
    for (const auto& line : lines) {
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            fail("a line holds a line end or a NUL");
        if (line.size() > player::kLongestEntry)
            fail("a line is longer than an entry can be");
        inText += line.size();
    }
    if (inText > size)
        fail("the lines hold more than the text");
    if (text.find('\0') == std::string_view::npos && lines.size() > size)
        fail("more lines than bytes");

    // The same lines in pieces cut where the text itself says.
    if (linesOf(text, data) != lines)
        fail("pieces give other lines");

    // Written, the list is its lines each with CR LF, and reads back the same.
    const std::string& file = scratchFile();
    vcl::writeLinesToFile(file, lines);
    std::string expected;
    for (const auto& line : lines)
        expected += line + "\r\n";
    if (bytesOf(file) != expected)
        fail("the written text is not the lines with CR LF");
    if (player::readPlaylistFile(file) != lines)
        fail("the list does not read back");
    return 0;
}
