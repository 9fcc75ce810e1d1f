#include "desktop/MediaKinds.h"

#include <algorithm>
#include <cctype>

namespace desktop {
namespace {

// The views don't own their text; the table fills them from string literals, which last as long as
// the program.
struct KindOfFile {
    FileKind kind;
    std::vector<std::string_view> extensions;  // lower case, with the dot
    std::vector<std::string_view> mimeTypes;   // as shared-mime-info names them for these extensions
};

// Each kind plays through a plug-in of GStreamer's usual sets (good, bad, ugly, libav).
const std::vector<KindOfFile>& kinds()
{
    static const std::vector<KindOfFile> table = {
        {FileKind::Media, {".mp3"}, {"audio/mpeg"}},
        {FileKind::Media, {".wav"}, {"audio/x-wav"}},
        {FileKind::Media, {".wma"}, {"audio/x-ms-wma"}},
        {FileKind::Media, {".asf"}, {"application/vnd.ms-asf"}},
        {FileKind::Media, {".mid", ".midi", ".kar"}, {"audio/midi"}},
        {FileKind::Media, {".flac"}, {"audio/flac"}},
        {FileKind::Media, {".ogg", ".oga"}, {"audio/ogg", "audio/x-vorbis+ogg"}},
        {FileKind::Media, {".opus"}, {"audio/x-opus+ogg"}},
        {FileKind::Media, {".m4a", ".aac"}, {"audio/mp4", "audio/aac"}},
        {FileKind::Media, {".wv"}, {"audio/x-wavpack"}},
        {FileKind::Media, {".aiff", ".aif", ".aifc"}, {"audio/x-aiff", "audio/x-aifc"}},
        {FileKind::M3u, {".m3u", ".m3u8"}, {"audio/x-mpegurl"}},
        {FileKind::Pls, {".pls"}, {"audio/x-scpls"}},
    };
    return table;
}

}  // namespace

FileKind kindOf(std::string_view name)
{
    // The extension as a path has it: from the last period of the last part, unless that part begins there.
    const std::string_view last = name.substr(name.rfind('/') + 1);
    const std::size_t period = last.rfind('.');
    if (period == std::string_view::npos || period == 0 || last == "..")
        return FileKind::Other;
    std::string extension(last.substr(period));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& kind : kinds())
        if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end())
            return kind.kind;
    return FileKind::Other;
}

std::vector<std::string> takenMimeTypes()
{
    std::vector<std::string> types;
    // Types come out in table order, and one named by several rows is listed once.
    for (const auto& kind : kinds())
        for (const auto type : kind.mimeTypes)
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.emplace_back(type);
    return types;
}

}  // namespace desktop
