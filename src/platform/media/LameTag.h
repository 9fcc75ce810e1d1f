// The LAME tag in an MP3's first frame, which says how many silent samples the encoder put before and after
// the music (its delay and padding), so that a player can leave them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace media {

// How a tag that LAME wrote itself begins ("LAME3.100"). ffmpeg writes the same fields under the names of
// its own libraries ("Lavc60.3", "Lavf").
inline constexpr char kLameTagName[] = "LAME";
inline constexpr std::size_t kLameTagNameSize = sizeof kLameTagName - 1;

// Where in the file the LAME tag of its first frame begins, when the file is MPEG-1 Layer III (the sample
// rates of music: 32, 44.1 and 48 kHz) and ffmpeg wrote the tag: the four bytes there are "Lavc" or "Lavf".
// Nothing for any other file, a tag of LAME's own, or a file that cannot be read. Reads a few hundred bytes,
// past an ID3v2 tag at the start however large that is.
std::optional<std::uint64_t> ffmpegLameTagAt(const std::string& fileName);

}  // namespace media
