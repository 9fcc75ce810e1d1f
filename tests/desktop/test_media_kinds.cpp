// What the doors take as a song or as another player's playlist, and the types the desktop is told of.
#include "desktop/MediaKinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

using desktop::FileKind;

namespace {

// Checks two tables that have to agree with what the player opens. kindOf() sorts names into
// media, M3U, PLS and anything else, by their extension alone and without regard to case.
// takenMimeTypes() is held against the MimeType line of the installed desktop entry's source, so
// adding a type on one side only makes the test fail.
TEST(MediaKinds, AreKnownByTheExtensionInAnyCase)
{
    const struct {
        const char* name;
        // Other covers names with no extension to go by: "mp3" has no dot, and ".mp3" is all name.
        // A dot in a folder's name does not count either, and "a.mp3.part" is judged by its last
        // part.
        FileKind kind;
    } cases[] = {
        // the described kinds
        {"/m/a.mp3", FileKind::Media}, {"a.WAV", FileKind::Media}, {"a.wma", FileKind::Media},
        {"a.Asf", FileKind::Media}, {"a.mid", FileKind::Media}, {"a.midi", FileKind::Media}, {"a.KAR", FileKind::Media},
        // today's library
        {"a.flac", FileKind::Media}, {"a.ogg", FileKind::Media}, {"a.oga", FileKind::Media}, {"a.opus", FileKind::Media},
        {"a.m4a", FileKind::Media}, {"a.aac", FileKind::Media}, {"a.wv", FileKind::Media}, {"a.aiff", FileKind::Media},
        {"a.aif", FileKind::Media}, {"a.AIFC", FileKind::Media},
        // other players' playlists
        {"/m/list.m3u", FileKind::M3u}, {"list.M3U8", FileKind::M3u}, {"radio.pls", FileKind::Pls},
        // anything else, our own playlist file among them (it has its own rule)
        {"list.msl", FileKind::Other}, {"cover.jpg", FileKind::Other}, {"mp3", FileKind::Other},
        {".mp3", FileKind::Other}, {"/m/album.flac/notes", FileKind::Other}, {"a.mp3.part", FileKind::Other},
        {"a.mp", FileKind::Other}, {"", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::kindOf(c.name), c.kind) << c.name;
}

TEST(MediaKinds, TheDesktopEntryOffersThePlayerForExactlyTheseTypes)
{
    // If the file cannot be opened, the loop reads nothing and the comparison with the taken types
    // fails, so a wrong path does not pass unnoticed.
    std::ifstream entry(VIVARIDO_DESKTOP_ENTRY);
    std::set<std::string> offered;
    for (std::string line; std::getline(entry, line);) {
        if (!line.starts_with("MimeType="))
            continue;
        // "MimeType=" is 9 characters long; the types begin after it.
        std::istringstream types(line.substr(9));
        // A semicolon at the end adds no empty type, since getline() then finds nothing more to
        // read: "audio/mpeg;audio/midi;" gives two.
        for (std::string type; std::getline(types, type, ';');)
            offered.insert(type);
    }
    const auto taken = desktop::takenMimeTypes();
    // Compared as sets, so the order is free, but a type too many or too few on either side fails.
    EXPECT_EQ(offered, std::set<std::string>(taken.begin(), taken.end()));
    // A set drops duplicates, so a smaller size would show a type listed twice.
    EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), taken.size()) << "each type once";
    for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/x-ms-wma", "application/vnd.ms-asf", "audio/midi",
                             "audio/flac", "audio/ogg", "audio/x-opus+ogg", "audio/mp4", "audio/x-wavpack",
                             "audio/x-aiff", "audio/x-mpegurl", "audio/x-scpls"})
        EXPECT_TRUE(offered.count(type)) << type;
}

}  // namespace
