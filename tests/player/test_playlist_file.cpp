// The playlist file format: line splitting, writing, and what failures leave behind.
#include "platform/vcl/Strings.h"
#include "player/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    Lines lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, FollowTheLineEndRules)
{
    EXPECT_EQ(vcl::splitLines(GetParam().text), GetParam().lines);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitLines,
    ::testing::Values(SplitCase{"CrLf", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
                      SplitCase{"LoneLf", "a\nb\nc\n", {"a", "b", "c"}},
                      SplitCase{"LoneCr", "a\rb\rc\r", {"a", "b", "c"}},
                      SplitCase{"LfCrEndsTwoLines", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"BlankLineInTheMiddle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                      SplitCase{"BlankLineAtTheEnd", "a\r\n\r\n", {"a", ""}},
                      SplitCase{"NoFinalLineEnd", "a\r\nb", {"a", "b"}},
                      SplitCase{"OnlyOneLineEnd", "\r\n", {""}},
                      SplitCase{"EmptyText", "", {}},
                      SplitCase{"NulEndsTheTextKeepingItsLine", "a\r\nb\0c\r\nd"s, {"a", "b"}},
                      SplitCase{"NulAtALineStart", "a\r\n\0b"s, {"a"}},
                      SplitCase{"NulFirst", "\0a"s, {}},
                      SplitCase{"BlanksKept", "  a b  \r\n#x\r\n", {"  a b  ", "#x"}},
                      SplitCase{"NotUtf8Bytes", "/m/caf\xe9.mp3\r\n/m/\xff\xfe.wav\r\n", {"/m/caf\xe9.mp3", "/m/\xff\xfe.wav"}},
                      SplitCase{"BinaryJunk", "\x01\x02\x7f\r\x80\n", {"\x01\x02\x7f", "\x80"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class PlaylistFile : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(PlaylistFile, WritesEveryEntryWithCrLfAndReadsItBackExactly)
{
    const Lines lines = {"/music/a.mp3", "", "/music/caf\xe9 \xff.wav", std::string(5000, 'x'), "rel/b.mid"};
    vcl::writeLinesToFile(path("tunzel.msl"), lines);

    EXPECT_EQ(readBytes(path("tunzel.msl")),
              "/music/a.mp3\r\n\r\n/music/caf\xe9 \xff.wav\r\n" + std::string(5000, 'x') + "\r\nrel/b.mid\r\n");
    EXPECT_EQ(vcl::readLinesFromFile(path("tunzel.msl")), lines);
}

TEST_F(PlaylistFile, AnEmptyListGivesAnEmptyFile)
{
    vcl::writeLinesToFile(path("empty.msl"), {});
    EXPECT_EQ(readBytes(path("empty.msl")), "");
}

TEST_F(PlaylistFile, SavingReplacesTheFileAndLeavesNothingBeside)
{
    writeBytes(path("tunzel.msl"), "old\r\nentries\r\nhere\r\n");
    vcl::writeLinesToFile(path("tunzel.msl"), {"new"});
    EXPECT_EQ(readBytes(path("tunzel.msl")), "new\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tunzel.msl")});
}

TEST_F(PlaylistFile, AFailedWriteKeepsThePreviousFileWhole)
{
    writeBytes(path("tunzel.msl"), "kept\r\n");
    // A file-size limit makes the write fail part way, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);

    std::string error;
    try {
        vcl::writeLinesToFile(path("tunzel.msl"), Lines(100, "/music/some song.mp3"));
    } catch (const vcl::EWriteError& e) {
        error = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(readBytes(path("tunzel.msl")), "kept\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tunzel.msl")});
}

TEST_F(PlaylistFile, AFolderThatCannotTakeTheFileIsACreateError)
{
    const std::string target = path("missing-folder/tunzel.msl");
    try {
        vcl::writeLinesToFile(target, {"a"});
        FAIL() << "expected a create error";
    } catch (const vcl::EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target);
    }
}

TEST_F(PlaylistFile, SavingThroughALinkReplacesTheLinkedFile)
{
    writeBytes(path("real.msl"), "old\r\n");
    QFile::link(dir.filePath(QStringLiteral("real.msl")), dir.filePath(QStringLiteral("tunzel.msl")));
    vcl::writeLinesToFile(path("tunzel.msl"), {"new"});
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("tunzel.msl"))).isSymLink());
    EXPECT_EQ(readBytes(path("real.msl")), "new\r\n");
}

TEST_F(PlaylistFile, MissingFilesAndFoldersCannotBeOpenedAndTheListStays)
{
    QDir(dir.path()).mkdir(QStringLiteral("folder.msl"));
    vcl::TStrings items;
    items.Add("entry");
    for (const char* name : {"missing.msl", "folder.msl"}) {
        const std::string target = path(name);
        try {
            items.LoadFromFile(target);
            ADD_FAILURE() << name << " opened";
        } catch (const vcl::EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + target);
        }
        EXPECT_EQ(items.lines(), Lines{"entry"}) << name;
    }
}

TEST(PlaylistItems, IndexOutsideTheListFailsButDeleteIgnoresIt)
{
    vcl::TStrings items;
    items.Add("a");
    items.Add("b");
    for (int index : {-1, 2, 7}) {
        try {
            (void)items[index];
            ADD_FAILURE() << index;
        } catch (const vcl::EStringListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
        items.Delete(index);
    }
    items.Delete(0);
    EXPECT_EQ(items.lines(), Lines{"b"});
}

TEST(FileExists, FoldersDoNotCount)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("song.mp3")).toStdString();
    writeBytes(file, "x");
    EXPECT_TRUE(vcl::fileExists(file));
    EXPECT_FALSE(vcl::fileExists(dir.path().toStdString()));
    EXPECT_FALSE(vcl::fileExists(file + ".missing"));
}

}  // namespace
