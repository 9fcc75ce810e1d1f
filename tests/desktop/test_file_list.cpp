// Names from outside made into playlist entries: files, folders, missing names, addresses.
#include "desktop/FileList.h"
#include "player/PlaylistFile.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// Fills a temporary folder with songs, other files, subfolders and a link, and hands names to
// listFiles() with that folder as the working folder. What comes back is split into files, ready
// to be entries, and problems, one line for each name left out, and the tests compare both in
// order. gtest makes a new fixture for each test, so a test may add or remove files freely. The
// last two tests need no files: they check which names are playlist files and which addresses give
// a local name.
class FileListTest : public ::testing::Test {
protected:
    FileListTest()
    {
        // The mixed case, the hidden song, the text and picture files and the deeper folder each
        // test a rule of choosing; "empty" holds a file, but no media file.
        for (const char* name : {"b.mp3", "A.WAV", "c.kar", "notes.txt", ".hidden.mp3", "list.MSL",
                                 "music/Zed.mp3", "music/alpha.Mid", "music/cover.jpg", "music/inner/deep.mp3",
                                 "empty/readme.txt"})
            touch(name);
        std::filesystem::create_symlink(root() + "/music", root() + "/link");
    }
    std::string root() const { return dir.path().toStdString(); }
    std::string at(const std::string& name) const { return root() + "/" + name; }
    void touch(const std::string& name) const
    {
        // Makes the folders above the file first, since an ofstream cannot create them.
        std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
        std::ofstream(at(name)) << "x";
    }

    QTemporaryDir dir;
};

TEST_F(FileListTest, FilesAndFoldersBecomeAbsoluteNamesInOrder)
{
    const desktop::FileList list = desktop::listFiles({"b.mp3", at("music"), "./music/../notes.txt", "list.MSL"}, root());

    const std::vector<std::string> expected = {
        at("b.mp3"),
        at("music/alpha.Mid"),  // a folder's songs in a file manager's order, then its subfolders'
        at("music/Zed.mp3"),
        at("music/inner/deep.mp3"),
        at("notes.txt"),        // a file named on its own is taken whatever its kind
        at("list.MSL"),
    };
    EXPECT_EQ(list.files, expected);
    EXPECT_TRUE(list.problems.empty());
}

TEST_F(FileListTest, DotDotAfterALinkKeepsTheNameThatReachesTheFile)
{
    // "link/.." is the folder holding the link's target, not this folder: the name is kept as given.
    std::filesystem::create_directories(at("elsewhere/target"));
    touch("elsewhere/song.mp3");
    // The constructor has already made a link of this name, and create_symlink() fails on an
    // existing one.
    std::filesystem::remove(at("link"));
    std::filesystem::create_symlink(at("elsewhere/target"), at("link"));

    // The system reads "link/.." as elsewhere, where song.mp3 lies. Folded as text, the name would
    // become song.mp3 in this folder, which does not exist. A single "." changes nothing and is
    // dropped.
    const desktop::FileList list = desktop::listFiles({"link/../song.mp3", "music/./Zed.mp3"}, root());

    EXPECT_EQ(list.files, (std::vector<std::string>{at("link/../song.mp3"), at("music/Zed.mp3")}));
}

TEST_F(FileListTest, NamesThatGiveNothingAreReportedAndLeftOut)
{
    ASSERT_EQ(::mkfifo(at("pipe.mp3").c_str(), 0600), 0);
    touch("line\nbreak.mp3");
    const desktop::FileList list =
        desktop::listFiles({"missing.mp3", "pipe.mp3", "empty", "line\nbreak.mp3", "", "c.kar"}, root());

    EXPECT_EQ(list.files, std::vector<std::string>{at("c.kar")});
    const std::vector<std::string> expected = {
        "missing.mp3: No such file or directory",
        "pipe.mp3: not a file or a folder",
        "empty: the folder holds no media files",
        "line\\x0Abreak.mp3: a file name with a line break cannot be added to the playlist",
        ": No such file or directory",
    };
    EXPECT_EQ(list.problems, expected);
}

TEST_F(FileListTest, NamesThatCannotBeEntriesAreRefusedBeforeTheSystemSeesThemInOneLineEach)
{
    // A NUL ends the name the system reads, so each of these would reach an existing file (or folder).
    touch("line\rbreak.mp3");
    touch("with\nbreak/inner.mp3");
    touch("odd/one\ntwo.mp3");
    touch("odd/fine.mp3");
    const std::string nul = ": a file name with a NUL character cannot be added to the playlist";
    const std::string lineBreak = ": a file name with a line break cannot be added to the playlist";
    const struct {
        std::string name;
        std::string problem;
        std::vector<std::string> files;
    } cases[] = {
        {std::string("b.mp3\0.txt", 10), "b.mp3\\x00.txt" + nul, {}},
        {std::string("music\0", 6), "music\\x00" + nul, {}},
        {"line\rbreak.mp3", "line\\x0Dbreak.mp3" + lineBreak, {}},
        {"with\nbreak", "with\\x0Abreak" + lineBreak, {}},
        {"odd", at("odd/one\\x0Atwo.mp3") + lineBreak, {at("odd/fine.mp3")}},
    };
    for (const auto& c : cases) {
        const desktop::FileList list = desktop::listFiles({c.name}, root());
        EXPECT_EQ(list.problems, std::vector<std::string>{c.problem});
        EXPECT_EQ(list.files, c.files) << c.problem;
    }
    EXPECT_EQ(player::entryProblem("/music/a b.mp3"), std::nullopt);
}

TEST_F(FileListTest, WithoutAWorkingFolderOnlyAbsoluteNamesAreTaken)
{
    // With no working folder, b.mp3 is refused although it exists in the test's folder. The empty
    // name is also told as not absolute here, while with a working folder it is told as missing.
    const desktop::FileList list = desktop::listFiles({"b.mp3", at("c.kar"), "", "../b.mp3"}, {});

    EXPECT_EQ(list.files, std::vector<std::string>{at("c.kar")});
    const std::vector<std::string> expected = {"b.mp3: not an absolute file name", ": not an absolute file name",
                                               "../b.mp3: not an absolute file name"};
    EXPECT_EQ(list.problems, expected);
}

// The song opened ahead must be the one the intake plays first, or nothing: a wrong guess costs a start
// GStreamer it did not need.
TEST(FileNames, TheSongNamedFirstIsTheFirstNameAfterTheLastPlaylistOfOursWhenItIsASong)
{
    const struct {
        std::vector<std::string> names;
        std::string folder;
        std::string song;
    } cases[] = {
        {{"a.mp3", "b.flac"}, "/music", "/music/a.mp3"},
        {{"/abs/A.OGG"}, "/music", "/abs/A.OGG"},
        {{"list.msl", "a.mp3"}, "/music", "/music/a.mp3"},
        {{"a.mp3", "list.MSL", "sub/b.wma", "c.mp3"}, "/music", "/music/sub/b.wma"},
        // The list ends with a playlist of ours: it replaces the list and nothing plays.
        {{"a.mp3", "list.msl"}, "/music", ""},
        {{}, "/music", ""},
        // What plays first is known only once these are read.
        {{"folder", "a.mp3"}, "/music", ""},
        {{"other.m3u", "a.mp3"}, "/music", ""},
        {{"notes.txt", "a.mp3"}, "/music", ""},
        // A relative name from a process whose folder is not known.
        {{"a.mp3"}, "", ""},
        {{"/abs/a.mp3"}, "", "/abs/a.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::songNamedFirst(c.names, c.folder), c.song) << ::testing::PrintToString(c.names);
}

TEST(FileNames, PlaylistFilesAreKnownByTheirExtensionInAnyCase)
{
    for (const char* name : {"/a/list.msl", "/a/LIST.MSL", "x.Msl"})
        EXPECT_TRUE(player::isPlaylistFile(name)) << name;
    // The extension must end the file name itself: one in the middle, a name without a dot and one
    // on a folder do not count.
    for (const char* name : {"/a/list.msl.mp3", "/a/msl", "/a.msl/song.mp3"})
        EXPECT_FALSE(player::isPlaylistFile(name)) << name;
}

TEST(FileNames, OnlyLocalFileAddressesGiveFileNamesWithTheirBytes)
{
    const struct {
        const char* address;
        std::optional<std::string> file;
    } cases[] = {
        {"file:///music/a%20b.mp3", "/music/a b.mp3"},
        {"file://localhost/music/x.mp3", "/music/x.mp3"},
        {"file:///music/caf%E9.wav", "/music/caf\xE9.wav"},  // not UTF-8: the bytes as they are
        {"file:///music/%23%3F%25.wav", "/music/#?%.wav"},
        {"file:///music/tone.mp3%00", std::string("/music/tone.mp3\0", 16)},  // for the entry check to refuse
        {"file://otherhost/music/x.mp3", std::nullopt},
        {"http://example.org/x.mp3", std::nullopt},
        {"x.mp3", std::nullopt},
        {"file:x.mp3", std::nullopt},  // no folder, and so no file: not one of this process's folder
        {"file:", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::localFileOf(QUrl(QString::fromLatin1(c.address))), c.file) << c.address;
}

TEST(FileNames, AnEntrysAddressGivesTheEntryBackWhateverItsBytes)
{
    const struct {
        std::string entry;
        const char* address;
    } cases[] = {
        {"/music/a b.mp3", "file:///music/a%20b.mp3"},
        {"/music/caf\xE9.wav", "file:///music/caf%E9.wav"},  // not UTF-8
        {"/music/caf\xC3\xA9.wav", "file:///music/caf%C3%A9.wav"},
        {"/music/#?%[];&+.wav", "file:///music/%23%3F%25%5B%5D%3B%26%2B.wav"},
        {"/music/~a_b-c.mp3", "file:///music/~a_b-c.mp3"},
    };
    for (const auto& c : cases) {
        const QString address = desktop::playlistEntryUrl(c.entry);
        EXPECT_EQ(address.toStdString(), c.address);
        EXPECT_EQ(desktop::localFileOf(QUrl(address, QUrl::StrictMode)), c.entry) << c.address;
    }
}

}  // namespace
