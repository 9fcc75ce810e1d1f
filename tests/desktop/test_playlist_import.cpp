// Other players' playlists (M3U, M3U8, PLS): their entries read, and their files taken through the doors'
// one list of names, with what is left out reported on standard error.
#include "desktop/FileList.h"
#include "desktop/PlaylistImport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Names = std::vector<std::string>;

// Checks playlist import at two levels. The first two tests hand playlist text and a folder to the
// parsers and compare the names and problems returned, so no file has to exist. The fixture tests
// write real files to a temporary folder and run listFiles over them, comparing the files taken,
// the problems returned and the text on standard error. Entries left out of a playlist go to
// standard error, while a playlist that yields no file becomes a returned problem.
TEST(M3uEntries, NameFilesRelativeToThePlaylistAndDecodeFileAddresses)
{
    // Names are expected exactly as joined to /m: "../up.opus" stays "/m/../up.opus", unresolved.
    // They are bytes, not text, so %E9 must become the single byte E9 even though that is not
    // valid UTF-8. A # starts a comment only at the head of a line, which is why "#1" survives
    // inside a name.
    const struct {
        const char* name;
        const char* text;
        Names names;
        Names problems;
    } cases[] = {
        {"plain", "a.mp3\nsub/b.flac\n/abs/c.ogg\n", {"/m/a.mp3", "/m/sub/b.flac", "/abs/c.ogg"}, {}},
        {"extended with CR LF", "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.mp3\r\n\r\n#EXTINF:-1,x\r\n../up.opus\r\n",
         {"/m/a.mp3", "/m/../up.opus"}, {}},
        {"byte order mark", "\xEF\xBB\xBF#EXTM3U\nsong.m4a", {"/m/song.m4a"}, {}},
        {"file addresses", "file:///music/a%20b.flac\nfile://localhost/music/caf%E9.ogg\n",
         {"/music/a b.flac", "/music/caf\xE9.ogg"}, {}},
        {"names kept as bytes", "caf\xE9 #1.mp3\n", {"/m/caf\xE9 #1.mp3"}, {}},
        {"web addresses left out",
         "http://radio.example.org/stream\nhttps://example.org/a.mp3\nfile://otherhost/x.mp3\nkeep.wav\n",
         {"/m/keep.wav"},
         {"http://radio.example.org/stream: only local files can be added to the playlist",
          "https://example.org/a.mp3: only local files can be added to the playlist",
          "file://otherhost/x.mp3: only local files can be added to the playlist"}},
        {"a drive letter is no address", "C:\\Music\\a.mp3\n", {"/m/C:\\Music\\a.mp3"}, {}},
        {"nothing", "#EXTM3U\n\n", {}, {}},
    };
    for (const auto& c : cases) {
        const desktop::ImportedEntries entries = desktop::m3uEntries(c.text, "/m");
        EXPECT_EQ(entries.names, c.names) << c.name;
        EXPECT_EQ(entries.problems, c.problems) << c.name;
    }
}

TEST(PlsEntries, NameTheFilesInTheOrderOfTheirNumbers)
{
    // The keys are out of order and in mixed case on purpose. Sorting by number gives 1, 2, 3, 10,
    // where sorting as text would put 10 before 2. Entry 3 is a web address and moves to the
    // problems, and "Files" carries no number, so it is no entry.
    const std::string text =
        "[playlist]\r\nNumberOfEntries=4\r\nFile2=second.ogg\r\nTitle2=Second\r\nfile1=/abs/first.flac\r\n"
        "Length1=100\r\nFILE10=file:///x/tenth%21.mp3\r\nFile3=http://radio.example.org/\r\nVersion=2\r\n"
        "Files=not an entry\r\n";
    const desktop::ImportedEntries entries = desktop::plsEntries(text, "/m/lists");
    EXPECT_EQ(entries.names, (Names{"/abs/first.flac", "/m/lists/second.ogg", "/x/tenth!.mp3"}));
    EXPECT_EQ(entries.problems, Names{"http://radio.example.org/: only local files can be added to the playlist"});
}

class ImportedPlaylist : public ::testing::Test {
protected:
    // One byte of content is enough, since these tests expect files to be taken without being
    // valid audio. The members are built before this body runs, so the temporary folder already
    // exists here.
    ImportedPlaylist()
    {
        for (const char* name : {"album/01 one.flac", "album/02 two.ogg", "album/03 three.opus", "album/04 four.m4a",
                                 "album/notes.txt", "elsewhere/x.wav", "elsewhere/own.msl"})
            write(name, "x");
        std::filesystem::create_directories(at("album/sub"));
    }
    // Plain joining, with no clean-up of "..", so expected messages can spell a path just as the
    // playlist led to it.
    std::string at(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    void write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test lists it. Binary mode keeps line ends as given.
        std::ofstream(at(name), std::ios::binary) << text;
    }
    // listFiles, and what it wrote on standard error.
    std::pair<desktop::FileList, std::string> list(const std::vector<std::string>& names) const
    {
        ::testing::internal::CaptureStderr();
        // Must run between the start and the end of the capture, or its messages would be missed.
        // Relative names are resolved against the temporary folder.
        desktop::FileList files = desktop::listFiles(names, dir.path().toStdString());
        return {files, ::testing::internal::GetCapturedStderr()};
    }

    QTemporaryDir dir;
};

TEST_F(ImportedPlaylist, ItsFilesAreTakenAndWhatIsLeftOutIsReported)
{
    // Entries are relative to album, the playlist's own folder, not to the folder given to
    // listFiles. The list also names itself, which would never end if nested playlists were
    // followed.
    write("album/list.m3u", "#EXTM3U\n#EXTINF:1,One\n01 one.flac\n../elsewhere/x.wav\nmissing.mp3\n"
                            "http://example.org/a.mp3\nsub\n../elsewhere/own.msl\nlist.m3u\nnotes.txt\n04 four.m4a\n");
    const auto [files, errors] = list({"album/list.m3u"});

    // Entries are files named on their own: any kind, in the list's order, the same file as often as named.
    EXPECT_EQ(files.files, (Names{at("album/01 one.flac"), at("elsewhere/x.wav"), at("album/notes.txt"),
                                  at("album/04 four.m4a")}));
    EXPECT_TRUE(files.problems.empty());
    // The web address comes first although missing.mp3 stands before it in the list: refusals from
    // reading the entries precede those from looking at the files. Refused paths keep their "..",
    // while the accepted x.wav is expected without it.
    const std::string expected = "vivarido: album/list.m3u: http://example.org/a.mp3: only local files can be added "
                                 "to the playlist\n"
                                 "vivarido: album/list.m3u: " + at("album/missing.mp3") + ": No such file or directory\n"
                                 "vivarido: album/list.m3u: " + at("album/sub") + ": a folder within a playlist is "
                                 "not followed\n"
                                 "vivarido: album/list.m3u: " + at("album/../elsewhere/own.msl") + ": a playlist "
                                 "within a playlist is not followed\n"
                                 "vivarido: album/list.m3u: " + at("album/list.m3u") + ": a playlist within a "
                                 "playlist is not followed\n";
    EXPECT_EQ(errors, expected);
}

TEST_F(ImportedPlaylist, APlsAndAFolderBesideOtherNamesKeepTheirPlaces)
{
    // The upper-case extension must still be recognised as a playlist.
    write("radio.PLS", "[playlist]\nFile1=album/02 two.ogg\nFile2=album/03 three.opus\n");
    const auto [files, errors] = list({"elsewhere/x.wav", "radio.PLS", "album"});

    // A folder gives its songs of every kind in name order, neither its other files nor its playlist.
    write("album/list.m3u", "01 one.flac\n");
    // Listed again now that the folder holds a playlist; following it would add "01 one.flac" a
    // second time.
    const auto [again, unused] = list({"elsewhere/x.wav", "radio.PLS", "album"});
    // Songs 02 and 03 appear twice, once from the playlist and once from the folder, as duplicates
    // are not merged.
    const Names expected = {at("elsewhere/x.wav"), at("album/02 two.ogg"), at("album/03 three.opus"),
                            at("album/01 one.flac"), at("album/02 two.ogg"), at("album/03 three.opus"),
                            at("album/04 four.m4a")};
    EXPECT_EQ(files.files, expected);
    EXPECT_EQ(again.files, expected);
    EXPECT_EQ(errors, "");
}

TEST_F(ImportedPlaylist, OneThatGivesNoFileIsAProblemOfItsOwn)
{
    write("gone.m3u8", "#EXTM3U\nmissing.flac\n");
    write("empty.pls", "[playlist]\nNumberOfEntries=0\n");
    const auto [files, errors] = list({"gone.m3u8", "empty.pls"});

    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(files.problems, (Names{"gone.m3u8: the playlist names no file that can be added",
                                     "empty.pls: the playlist names no file that can be added"}));
    // Only the missing entry is written here; the two problems above are returned, not printed.
    EXPECT_EQ(errors, "vivarido: gone.m3u8: " + at("missing.flac") + ": No such file or directory\n");
}

}  // namespace
