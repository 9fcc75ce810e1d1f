// Other players' playlists, which come from anywhere: any file read as an M3U and as a PLS gives absolute
// names and printable problems, never an exception, and no more names than it has lines. What the problems
// are made printable by is fuzzed on its own as well.
//
// An input that starts with 0xF5 (no text's first byte) stands for a big file: the two bytes after it times
// 16 copies of the rest (up to a little over a megabyte), so that small inputs reach long lines and files
// without an entry in their first megabyte.
#include "Scratch.h"
#include "desktop/PlaylistImport.h"
#include "platform/vcl/StandardError.h"
#include "player/PlaylistFile.h"


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "import rule broken: %s: %s\n", what, vcl::printable(detail, 200).c_str());
    std::abort();
}

std::string fileText(std::string_view data)
{
    if (data.size() < 3 || static_cast<unsigned char>(data[0]) != 0xF5)
        return std::string(data);
    const std::size_t copies = (static_cast<unsigned char>(data[1]) << 8 | static_cast<unsigned char>(data[2])) * 16;
    const std::string_view rest = data.substr(3);
    std::string text;
    // Just past the first megabyte, where a file without an entry is given up.
    constexpr std::size_t kMost = player::kMostBytesBeforeAnEntry + (128 << 10);
    for (std::size_t i = 0; i < copies && text.size() + rest.size() <= kMost; ++i)
        text.append(rest);
    return text;
}

// Made printable, a text holds no control character and only valid UTF-8: making it so again changes nothing.
bool isPrintable(std::string_view text)
{
    return vcl::printable(text, text.size() + 1) == text;
}

void checkPrintable(std::string_view data)
{
    const std::size_t longest = data.empty() ? 0 : static_cast<unsigned char>(data[0]) % 64;
    const std::string shown = vcl::printable(data, longest);
    if (!isPrintable(shown))
        fail("printable text is not printable", shown);
    if (vcl::printable(shown, longest) != shown)
        fail("printable twice differs", shown);
    std::size_t characters = 0;
    for (const char c : shown)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > longest)
        fail("printable text is too long", shown);
}

std::size_t lineEndsIn(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at + 1))
        ++count;
    return count;
}

void checkImport(const std::string& text, std::size_t lineEnds, const char* kind)
{
    const std::string path = fuzzing::scratchFolder() + "/list" + kind;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const desktop::ImportedEntries entries = desktop::importPlaylist(path);

    if (entries.names.size() > lineEnds + 1)
        fail("more names than lines");
    for (const auto& name : entries.names) {
        if (!name.starts_with('/'))
            fail("a name is not absolute", name);
        if (name.size() > fuzzing::scratchFolder().size() + 1 + player::kLongestEntry)
            fail("a name is longer than an entry's line", name);
    }
    for (const auto& problem : entries.problems)
        if (!isPrintable(problem) || problem.size() > 4 * vcl::kLongestErrorLine)
            fail("a problem is not a short printable line", problem);
    if (entries.unread && !isPrintable(*entries.unread))
        fail("the reason is not printable", *entries.unread);
    if (entries.unread && !entries.names.empty() && *entries.unread == "not a playlist: no entry in its first megabyte")
        fail("given up with entries found");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkPrintable(input);
    const std::string text = fileText(input);
    const std::size_t lineEnds = lineEndsIn(text);
    checkImport(text, lineEnds, ".m3u");
    checkImport(text, lineEnds, ".pls");
    return 0;
}
