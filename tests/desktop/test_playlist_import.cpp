// Other players' playlists (M3U, M3U8, PLS): their entries read, and their files taken through the doors'
// one list of names, with what is left out reported on standard error.
#include "desktop/FileList.h"
#include "desktop/PlaylistImport.h"
#include "support/FuseMounts.h"
#include "support/Isolated.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using Names = std::vector<std::string>;
using namespace std::string_literals;

class Import : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    void write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
        std::ofstream(at(name), std::ios::binary) << text;
    }
    // Reads the playlist, and what it wrote on standard error meanwhile.
    std::pair<desktop::ImportedEntries, std::string> import(const std::string& name) const
    {
        ::testing::internal::CaptureStderr();
        desktop::ImportedEntries entries = desktop::importPlaylist(at(name));
        return {entries, ::testing::internal::GetCapturedStderr()};
    }

    QTemporaryDir dir;
};

std::string utf16(std::u16string_view text, bool littleEndian, bool marked = true)
{
    std::string bytes = !marked ? "" : littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

TEST_F(Import, M3uNamesFilesRelativeToThePlaylistByThePlaylistsLineRules)
{
    const struct {
        const char* name;
        std::string text;
        Names names;
        Names problems;
    } cases[] = {
        {"plain", "a.mp3\nsub/b.flac\n/abs/c.ogg\n", {"/m/a.mp3", "/m/sub/b.flac", "/abs/c.ogg"}, {}},
        {"extended with CR LF", "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.mp3\r\n\r\n#EXTINF:-1,x\r\n../up.opus\r\n",
         {"/m/a.mp3", "/m/../up.opus"}, {}},
        {"lone CRs end lines too", "#EXTM3U\ra.mp3\rb.mp3", {"/m/a.mp3", "/m/b.mp3"}, {}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF#EXTM3U\nsong.m4a", {"/m/song.m4a"}, {}},
        {"UTF-16, little end first", utf16(u"#EXTM3U\r\ncaf\u00E9.mp3\r\n/abs/\U0001F3B5.ogg\r\n", true),
         {"/m/caf\xC3\xA9.mp3", "/abs/\xF0\x9F\x8E\xB5.ogg"}, {}},
        {"UTF-16, big end first", utf16(u"#EXTM3U\ncaf\u00E9.mp3\n", false), {"/m/caf\xC3\xA9.mp3"}, {}},
        {"UTF-16 without a mark, little end first", utf16(u"#EXTM3U\r\ncaf\u00E9.mp3\r\n", true, false),
         {"/m/caf\xC3\xA9.mp3"}, {}},
        {"UTF-16 without a mark, big end first", utf16(u"a.mp3\n", false, false), {"/m/a.mp3"}, {}},
        {"a byte beside NULs is no UTF-16", "\xE9\0a\0.mp3"s, {"/m/\xE9"}, {}},
        {"file addresses", "file:///music/a%20b.flac\nfile://localhost/music/caf%E9.ogg\n",
         {"/music/a b.flac", "/music/caf\xE9.ogg"}, {}},
        {"names kept as bytes", "caf\xE9 #1.mp3\n", {"/m/caf\xE9 #1.mp3"}, {}},
        {"web addresses left out",
         "http://radio.example.org/stream\nhttps://example.org/a.mp3\nfile://otherhost/x.mp3\nkeep.wav\n",
         {"/m/keep.wav"},
         {"http://radio.example.org/stream: only local files can be added to the playlist",
          "https://example.org/a.mp3: only local files can be added to the playlist",
          "file://otherhost/x.mp3: only local files can be added to the playlist"}},
        {"an address is shown printable", "http://x/\x1B]0;owned\x07\n", {},
         {"http://x/\\x1B]0;owned\\x07: only local files can be added to the playlist"}},
        {"a drive letter is no address", "C:\\Music\\a.mp3\n", {"/m/C:\\Music\\a.mp3"}, {}},
        {"a NUL ends the text", "a.mp3\nb.mp3\0c.mp3\nd.mp3\n"s, {"/m/a.mp3", "/m/b.mp3"}, {}},
        {"lines too long to be a name skipped", "a.mp3\n" + std::string(5000, 'x') + "\n#" + std::string(4095, 'y') + "z\nb.mp3",
         {"/m/a.mp3", "/m/b.mp3"}, {"2 lines longer than 4095 characters skipped"}},
        {"nothing", "#EXTM3U\n\n", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("list.m3u", c.text);
        const auto [entries, errors] = import("list.m3u");
        // The folder is the playlist's own; here it is shown as "/m".
        Names names;
        for (std::string name : entries.names) {
            if (name.starts_with(dir.path().toStdString()))
                name = "/m" + name.substr(dir.path().size());
            names.push_back(name);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(entries.problems, c.problems);
        EXPECT_EQ(entries.unread, std::nullopt);
        EXPECT_EQ(errors, "") << "the reader itself tells nothing";
    }
}

TEST_F(Import, PlsNamesTheFilesInTheOrderOfTheirNumbers)
{
    write("lists/radio.pls",
          "[playlist]\r\nNumberOfEntries=4\r\nFile2=second.ogg\r\nTitle2=Second\r\nfile1=/abs/first.flac\r\n"
          "Length1=100\r\nFILE10=file:///x/tenth%21.mp3\r\nFile3=http://radio.example.org/\r\nVersion=2\r\n"
          "Files=not an entry\r\nFile4=" + std::string(4096, 'x') + "\r\n");
    const auto [entries, errors] = import("lists/radio.pls");
    EXPECT_EQ(entries.names, (Names{"/abs/first.flac", at("lists/second.ogg"), "/x/tenth!.mp3"}));
    EXPECT_EQ(entries.problems, (Names{"1 line longer than 4095 characters skipped",
                                       "http://radio.example.org/: only local files can be added to the playlist"}));
}

// A playlist the system cannot read is one reason; one that holds no playlist is given up after its first
// megabyte, however big it is, and a file with nothing but NULs ends at the first.
TEST_F(Import, AFileThatCannotBeReadOrHoldsNoPlaylistIsOneReason)
{
    std::filesystem::create_symlink("/proc/self/mem", at("memory.m3u"));
    std::filesystem::create_symlink("/proc/self/pagemap", at("pages.pls"));
    std::filesystem::create_directory(at("folder.m3u"));
    write("one line.m3u", std::string(64 << 20, 'x'));
    write("binary.m3u", "\x01\x02\x03\x04");
    write("sparse.m3u", "a.mp3\n");
    ASSERT_EQ(::truncate(at("sparse.m3u").c_str(), 64LL << 30), 0);
    write("sparse utf16.m3u", utf16(u"a.mp3\n", true, false));
    ASSERT_EQ(::truncate(at("sparse utf16.m3u").c_str(), 64LL << 30), 0);
    const struct {
        const char* name;
        std::optional<std::string> unread;
        Names names;
    } cases[] = {
        {"memory.m3u", "Input/output error", {}},
        {"pages.pls", std::nullopt, {}},
        {"folder.m3u", "not a regular file", {}},
        {"missing.m3u", "No such file or directory", {}},
        {"one line.m3u", "not a playlist: no entry in its first megabyte", {}},
        {"binary.m3u", std::nullopt, {at("\x01\x02\x03\x04")}},
        {"sparse.m3u", std::nullopt, {at("a.mp3")}},
        {"sparse utf16.m3u", std::nullopt, {at("a.mp3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto [entries, errors] = import(c.name);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);

        EXPECT_EQ(entries.unread, c.unread);
        EXPECT_EQ(entries.names, c.names);
        EXPECT_TRUE(entries.problems.empty()) << entries.problems.front();
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "peak grew by " << after.ru_maxrss - before.ru_maxrss
                                                                << " KB";
    }
}

// The first megabyte is read, and no more, of a file that names no entry in it.
TEST_F(Import, AFileWithoutAnEntryIsGivenUpAfterItsFirstMegabyte)
{
    write("comments.m3u", "#EXTM3U\n" + std::string(8 << 20, '#'));
    const auto readSoFar = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return -1LL;
    };
    const long long before = readSoFar();
    const auto [entries, errors] = import("comments.m3u");
    const long long read = readSoFar() - before;

    EXPECT_EQ(entries.unread, "not a playlist: no entry in its first megabyte");
    EXPECT_GE(read, 1 << 20);
    EXPECT_LT(read, 2 << 20);
}

class ImportedPlaylist : public Import {
protected:
    ImportedPlaylist()
    {
        for (const char* name : {"album/01 one.flac", "album/02 two.ogg", "album/03 three.opus", "album/04 four.m4a",
                                 "album/notes.txt", "elsewhere/x.wav", "elsewhere/own.msl"})
            write(name, "x");
        std::filesystem::create_directories(at("album/sub"));
    }
    // listFiles, and what it wrote on standard error.
    std::pair<desktop::FileList, std::string> list(const std::vector<std::string>& names) const
    {
        ::testing::internal::CaptureStderr();
        desktop::FileList files = desktop::listFiles(names, dir.path().toStdString());
        return {files, ::testing::internal::GetCapturedStderr()};
    }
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

// A playlist that gives nothing, or cannot be read, is one problem of its own, which the doors report (and a drop
// shows); only the entries left out of one that was read are told on standard error on the way.
TEST_F(ImportedPlaylist, OneThatGivesNoFileOrCannotBeReadIsAProblemOfItsOwn)
{
    write("gone.m3u8", "#EXTM3U\nmissing.flac\n");
    write("empty.pls", "[playlist]\nNumberOfEntries=0\n");
    write("long.m3u", "album/01 one.flac\n" + std::string(8 << 20, 'x'));
    write("huge line.m3u", std::string(64 << 20, 'x'));
    std::filesystem::create_symlink("/proc/self/mem", at("memory.m3u"));
    const auto [files, errors] = list({"gone.m3u8", "empty.pls", "long.m3u", "huge line.m3u", "memory.m3u"});

    EXPECT_EQ(files.files, Names{at("album/01 one.flac")});
    EXPECT_EQ(files.problems, (Names{"gone.m3u8: the playlist names no file that can be added",
                                     "empty.pls: the playlist names no file that can be added",
                                     "huge line.m3u: not a playlist: no entry in its first megabyte",
                                     "memory.m3u: Input/output error"}));
    EXPECT_EQ(errors, "vivarido: gone.m3u8: " + at("missing.flac") + ": No such file or directory\n"
                      "vivarido: long.m3u: 1 line longer than 4095 characters skipped\n");
}

// A playlist on a disk that fails, or a share that goes away, part way through: the entries read before the
// failure are kept, the line it broke off in is not, and the failure is the playlist's one problem.
TEST_F(ImportedPlaylist, OneThatFailsPartWayKeepsWhatWasReadBefore)
{
    if (isolated::rerunWithPrivateMounts(std::chrono::seconds(60)))
        return;
    const std::string song = at("album/01 one.flac");
    std::string text = "#EXTM3U\n";
    while (text.size() < (1 << 20))
        text += song + "\n";
    // Past a whole piece of reading, in the middle of a line.
    const std::size_t readable = 100'000;
    ASSERT_NE((readable - 8) % (song.size() + 1), 0u);
    std::filesystem::create_directory(at("share"));
    const FailingMount share(at("share"), "part.m3u", text, readable);
    if (!share.mounted())
        GTEST_SKIP() << "this machine lets no test mount a file system in user space: " << share.failure();

    const auto [files, errors] = list({"share/part.m3u", "album/02 two.ogg"});

    EXPECT_EQ(files.files.size(), (readable - 8) / (song.size() + 1) + 1);
    EXPECT_EQ(std::count(files.files.begin(), files.files.end(), song), files.files.size() - 1);
    EXPECT_EQ(files.files.back(), at("album/02 two.ogg"));
    EXPECT_EQ(files.problems, Names{"share/part.m3u: Input/output error"});
    EXPECT_EQ(errors, "");
}

// Names and lines reach the terminal as plain characters: an entry that would set the terminal's title or
// clear it, and a file of random bytes, give short printable lines.
TEST_F(ImportedPlaylist, NamesFromAPlaylistReachTheTerminalAsPlainCharacters)
{
    write("escapes.m3u", "\x1B]0;owned\x07.mp3\n\x1B[2J\x9B\xC2\x9B.mp3\n" + std::string(3000, 'a') + "\n");
    std::mt19937 random(20240601);
    std::string junk(1 << 20, '\0');
    for (char& c : junk)
        c = static_cast<char>(random() % 255 + 1);  // no NUL, which would end the text at once
    write("random.m3u", junk);
    const auto [files, errors] = list({"escapes.m3u", "random.m3u"});

    const std::string escapes = at("\\x1B]0;owned\\x07.mp3") + ": No such file or directory\n";
    EXPECT_NE(errors.find("vivarido: escapes.m3u: " + escapes), std::string::npos) << errors.substr(0, 500);
    EXPECT_NE(errors.find("vivarido: escapes.m3u: " + at("\\x1B[2J\\x9B\\xC2\\x9B.mp3")), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = errors.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        const std::string_view line = std::string_view(errors).substr(start, end - start);
        EXPECT_LE(line.size(), 1000u * 4) << line.substr(0, 100);
        for (const char c : line)
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == '\x7F') << "a control character in " << line;
        // Valid UTF-8 with no C1 control character: a terminal can only print it.
        ASSERT_TRUE(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toUtf8() ==
                    QByteArray(line.data(), static_cast<qsizetype>(line.size())));
        ASSERT_EQ(line.find("\xC2\x9B"), std::string_view::npos);
    }
    EXPECT_GT(lines, 100u) << "each junk line said in a line of its own";
    // A long name keeps its start and its end.
    const std::size_t cut = errors.find("vivarido: escapes.m3u: " + at("aaa"));
    ASSERT_NE(cut, std::string::npos);
    const std::string line = errors.substr(cut, errors.find('\n', cut) - cut);
    EXPECT_NE(line.find(dir.path().toStdString()), std::string::npos) << line;
    EXPECT_NE(line.find("a\u2026a"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(std::string(100, 'a') + ": File name too long")) << line;
    EXPECT_LT(line.size(), 300u) << line;
}

}  // namespace
