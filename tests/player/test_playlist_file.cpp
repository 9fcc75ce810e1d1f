// The playlist file format: line splitting, writing, and what failures leave behind.
#include "platform/vcl/Strings.h"
#include "player/FileBytes.h"
#include "player/PlaylistFile.h"
#include "support/Isolated.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// The lines a splitter hands on with the playlist's bound, those too long for an entry left out, as the
// playlist file keeps them.
struct Collected {
    // The two results are declared ahead of the splitter, whose callback fills them through the
    // captured `this`. A Collected therefore has to stay where it was built: the callback of a
    // copy would go on writing into the first object.
    Lines lines;
    std::size_t tooLong = 0;
    // The callback gets an empty optional in place of a line over the bound, so such a line is
    // counted but its text is not seen here. A line that fits arrives as a view and is copied into
    // a string of its own.
    vcl::LineSplitter splitter{player::kLongestEntry, [this](std::optional<std::string_view> line) {
                                   if (line)
                                       lines.emplace_back(*line);
                                   else
                                       ++tooLong;
                                   // The callback wants every line, so when `feed` answers false
                                   // below, the reason lies in the text itself, namely a NUL.
                                   return true;
                               }};
};

// Feeds the text in one piece. `finish` is needed for a last line without a line end: in "a\r\nb"
// nothing tells the splitter that "b" is complete until then.
Lines splitLines(std::string_view text)
{
    Collected collected;
    collected.splitter.feed(text);
    collected.splitter.finish();
    return collected.lines;
}

struct SplitCase {
    const char* name;
    // A std::string and not a C string, because some cases hold a NUL in the middle; their
    // literals carry the `s` suffix, without which the text would be cut there.
    std::string text;
    Lines lines;
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the parameter's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, FollowTheLineEndRules)
{
    EXPECT_EQ(splitLines(GetParam().text), GetParam().lines);
}

// A file is read in pieces: wherever a piece ends (between CR and LF, at a NUL), the lines are the same.
TEST_P(SplitLines, AreTheSameWhereverTheTextIsCut)
{
    const std::string& text = GetParam().text;
    // Both ends are included, so an empty first piece and an empty second piece are tried too.
    // With "a\r\nb\r\n" and cut 2, the CR ends one piece and the LF starts the next, and that pair
    // must still count as one line end.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        Collected cutOnce;
        // The second piece is fed only while the splitter asks for more. For "a\r\nb\0c\r\nd" cut
        // behind the NUL, feeding on would be reading past the end of the text. `finish` follows
        // in either case.
        if (cutOnce.splitter.feed(std::string_view(text).substr(0, cut)))
            cutOnce.splitter.feed(std::string_view(text).substr(cut));
        cutOnce.splitter.finish();
        EXPECT_EQ(cutOnce.lines, GetParam().lines) << "cut at " << cut;
    }
    // The hardest cutting: whatever the splitter must remember (a CR just seen, the length of a
    // line so far) has to survive from one call to the next at each byte.
    Collected byteByByte;
    for (const char c : text)
        if (!byteByByte.splitter.feed(std::string_view(&c, 1)))
            break;
    byteByByte.splitter.finish();
    EXPECT_EQ(byteByByte.lines, GetParam().lines) << "byte by byte";
}

using namespace std::string_literals;

// The less obvious rules: in "a\n\rb" the LF ends "a" and the CR ends a blank line, as only CR
// followed by LF is a pair. A NUL keeps the text before it on its line, but at the start of a line
// it adds no blank entry. A line of 4095 characters is kept and one of 4096 is dropped, also when
// a NUL or the end of the text closes it. A hex escape swallows every hex digit behind it, so the
// next character in these literals must not be one.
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
                      SplitCase{"BinaryJunk", "\x01\x02\x7f\r\x80\n", {"\x01\x02\x7f", "\x80"}},
                      SplitCase{"LongestEntryKept", "a\r\n" + std::string(4095, 'y') + "\r\n", {"a", std::string(4095, 'y')}},
                      SplitCase{"LongerLinesSkipped", std::string(4096, 'x') + "\r\nb\n" + std::string(5000, 'z'), {"b"}},
                      SplitCase{"LongLineEndedByANul", "a\n" + std::string(4096, 'x') + "\0b"s, {"a"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each test gets a fresh folder, which QTemporaryDir removes together with its contents when the
// fixture is destroyed.
class PlaylistFile : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(PlaylistFile, WritesEveryEntryWithCrLfAndReadsItBackExactly)
{
    // One entry for each thing that could be lost on the way: a blank line, bytes that are not
    // UTF-8, a line exactly at the length bound and a relative path.
    const Lines lines = {"/music/a.mp3", "", "/music/caf\xe9 \xff.wav", std::string(player::kLongestEntry, 'x'), "rel/b.mid"};
    vcl::writeLinesToFile(path("tunzel.msl"), lines);

    // The bytes are checked apart from the reading back, since a writer and a reader with the same
    // mistake would still agree with each other.
    EXPECT_EQ(readBytes(path("tunzel.msl")), "/music/a.mp3\r\n\r\n/music/caf\xe9 \xff.wav\r\n" +
                                                 std::string(player::kLongestEntry, 'x') + "\r\nrel/b.mid\r\n");
    EXPECT_EQ(player::readPlaylistFile(path("tunzel.msl")), lines);
}

TEST_F(PlaylistFile, AnEmptyListGivesAnEmptyFile)
{
    // Not even a single CR LF may be written for an empty list, as that would read back as one
    // blank entry.
    vcl::writeLinesToFile(path("empty.msl"), {});
    EXPECT_EQ(readBytes(path("empty.msl")), "");
}

TEST_F(PlaylistFile, SavingReplacesTheFileAndLeavesNothingBeside)
{
    writeBytes(path("tunzel.msl"), "old\r\nentries\r\nhere\r\n");
    vcl::writeLinesToFile(path("tunzel.msl"), {"new"});
    EXPECT_EQ(readBytes(path("tunzel.msl")), "new\r\n");
    // Hidden files are listed as well because a save's temporary has a name starting with a dot;
    // without that filter a leftover would go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tunzel.msl")});
}

TEST_F(PlaylistFile, AFailedWriteKeepsThePreviousFileWhole)
{
    writeBytes(path("tunzel.msl"), "kept\r\n");
    // A file-size limit makes the write fail part way, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the test
    // process. Only the soft limit is lowered further down, so that it can be raised again without
    // privileges.
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // Smaller than even the first line, which takes 22 bytes with its CR LF, while the whole list
    // takes 2200.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);

    std::string error;
    try {
        vcl::writeLinesToFile(path("tunzel.msl"), Lines(100, "/music/some song.mp3"));
    } catch (const vcl::EWriteError& e) {
        error = e.what();
    }
    // The limit holds for the entire process, so it is lifted before anything else is written, and
    // before the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(readBytes(path("tunzel.msl")), "kept\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tunzel.msl")});
}

TEST_F(PlaylistFile, AFolderThatCannotTakeTheFileIsACreateError)
{
    // The parent folder is not made, so neither the playlist nor a temporary beside it can be
    // created. The message must name the path the caller gave.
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
    // QFile::link takes the existing file first and the name of the link second.
    QFile::link(dir.filePath(QStringLiteral("real.msl")), dir.filePath(QStringLiteral("tunzel.msl")));
    vcl::writeLinesToFile(path("tunzel.msl"), {"new"});
    // Renaming a new file onto the link's own path would put a regular file in its place and leave
    // real.msl with the old entries; both checks together rule that out.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("tunzel.msl"))).isSymLink());
    EXPECT_EQ(readBytes(path("real.msl")), "new\r\n");
}

// Only a regular file is read; a FIFO in particular is refused at once instead of waited on.
TEST_F(PlaylistFile, OnlyRegularFilesAreReadAndTheListStaysOtherwise)
{
    QDir(dir.path()).mkdir(QStringLiteral("folder.msl"));
    ASSERT_EQ(::mkfifo(path("fifo.msl").c_str(), 0644), 0);
    // `assign` gets its argument from the reader, so an exception there leaves the one entry in
    // place. This is how a failed opening keeps the list.
    vcl::TStrings items;
    items.Add("entry");
    for (const char* name : {"missing.msl", "folder.msl", "fifo.msl"}) {
        const std::string target = path(name);
        // Opening a FIFO for reading normally blocks until someone opens it for writing. The
        // reading runs in a thread of its own so that such a wait shows up as a failure after ten
        // seconds and not as a hanging test.
        auto loading = std::async(std::launch::async, [&] {
            try {
                items.assign(player::readPlaylistFile(target));
                return std::string("opened");
            } catch (const vcl::EFOpenError& e) {
                return std::string(e.what());
            }
        });
        if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // The blocked thread has to be released, or `get` below would wait for ever. Opening
            // the writing end for a moment does that.
            ADD_FAILURE() << name << ": the reader waits for a writer";
            ::close(::open(target.c_str(), O_WRONLY | O_NONBLOCK));  // lets it go
        }
        // `get` also waits for the thread to be done with `items`, so it must come before the list
        // is looked at.
        EXPECT_EQ(loading.get(), "Cannot open file " + target);
        EXPECT_EQ(items.lines(), Lines{"entry"}) << name;
    }
}

// A file that opens but cannot be read (here the reader's own memory) is a read error with the system's reason.
TEST_F(PlaylistFile, AFailedReadIsAReadErrorWithTheSystemsReason)
{
    // The link leads to a file that counts as regular and opens, but reading it from offset 0
    // fails with EIO because nothing is mapped at that address.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), dir.filePath(QStringLiteral("memory.msl"))));
    try {
        player::readPlaylistFile(path("memory.msl"));
        FAIL() << "read";
    } catch (const vcl::EReadError& error) {
        EXPECT_STREQ(error.what(), "Stream read error");
        EXPECT_EQ(error.ErrorCode(), EIO);
    }
}

// Reading stops at the first NUL: a 2 GB file of nothing but NUL bytes after one line costs no memory.
TEST_F(PlaylistFile, ReadingStopsAtTheFirstNulWithoutHoldingTheRest)
{
    writeBytes(path("huge.msl"), "/m/a.mp3\r\n");
    // Extending a file with truncate leaves a hole that reads as NUL bytes and takes up no disk
    // space, so the 2 GB cost nothing to make.
    ASSERT_EQ(::truncate(path("huge.msl").c_str(), 2LL << 30), 0);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);

    EXPECT_EQ(player::readPlaylistFile(path("huge.msl")), Lines{"/m/a.mp3"});

    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // Linux gives ru_maxrss in kilobytes, so the bound is 64 MB. It is a peak that does not fall
    // again, which means a large buffer already freed by now would still count.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by " << after.ru_maxrss - before.ru_maxrss
                                                             << " KB";
}

// A line of a gigabyte without a line end (any big file given the playlist's name) is no entry: it is
// skipped, and reading it holds no more than an entry's length of it.
TEST_F(PlaylistFile, AGigabyteLineIsSkippedWithoutHoldingIt)
{
    const std::string piece(64 * 1024, 'x');
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);

    Collected collected;
    collected.splitter.feed("/m/a.mp3\r\n");
    // 16384 pieces of 64 KB make up the gigabyte. They go straight to the splitter, with no file
    // of that size needed.
    for (std::size_t read = 0; read < (std::size_t{1} << 30); read += piece.size())
        collected.splitter.feed(piece);
    // The CR LF closes the giant line, and the entry after it shows that the splitter is back to
    // keeping lines.
    collected.splitter.feed("\r\n/m/b.mp3");
    collected.splitter.finish();
    EXPECT_EQ(collected.lines, (Lines{"/m/a.mp3", "/m/b.mp3"}));
    // Counted once for the line, not once for each piece of it.
    EXPECT_EQ(collected.tooLong, 1u);

    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by " << after.ru_maxrss - before.ru_maxrss
                                                             << " KB";
}

TEST_F(PlaylistFile, LinesTooLongToBeEntriesAreSkippedWithOneLineOnStandardError)
{
    const std::string file = path("long.msl");
    // Two lines are over the bound: one far over it, and one of 4096 characters, a single
    // character too many, that is also without a line end.
    writeBytes(file, "/m/a.mp3\r\n" + std::string(100000, 'x') + "\r\n/m/b.mp3\r\n" + std::string(4096, 'y'));

    ::testing::internal::CaptureStderr();
    const Lines lines = player::readPlaylistFile(file);
    const std::string told = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(lines, (Lines{"/m/a.mp3", "/m/b.mp3"}));
    // One message gives the total, so a big file of another kind cannot flood standard error with
    // a line for each skipped one.
    EXPECT_EQ(told, "vivarido: " + file + ": 2 lines longer than 4095 characters skipped\n");
}

// --- Saving as an ordinary user: what the file being replaced allows --------------------------

struct SaveCase {
    const char* name;
    // Makes the folder and what lies at the file's place in it.
    std::function<void(const std::string& folder, const std::string& file)> setUp;
    bool saved;              // else "Cannot create file <path>" and the place is left as it was
    // Has no effect where `saved` is false: a refused save must leave the same file in any case.
    bool sameFile;           // written in place rather than replaced
    bool fileOfAnotherUser;  // needs root to set up
    mode_t mode;             // of the file afterwards
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SavingAsAUser : public ::testing::TestWithParam<SaveCase> {};

// Makes a folder named "program" inside the temporary one and returns its path. QTemporaryDir
// gives its folder to the owner alone, so it is opened to 0755 first; otherwise the unprivileged
// user could not reach anything inside.
std::string folderFor(const QTemporaryDir& dir)
{
    const std::string folder = dir.filePath(QStringLiteral("program")).toStdString();
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

// Writes the file as the test's user and then hands it over with the wanted mode. The assertion
// inside returns from this helper alone, and needs it to return void.
void ownFile(const std::string& file, mode_t mode)
{
    writeBytes(file, "old\r\n");
    ASSERT_TRUE(isolated::giveToUnprivileged(file, mode));
}

TEST_P(SavingAsAUser, ReplacesOnlyWhatTheUserMayWrite)
{
    const SaveCase& c = GetParam();
    if (c.fileOfAnotherUser && !isolated::canGiveFilesAway())
        GTEST_SKIP() << "only root can make a file of another user";
    QTemporaryDir dir;
    const std::string folder = folderFor(dir);
    const std::string file = folder + "/tunzel.msl";
    // The folder is handed over before the case is set up, because one case takes the folder's
    // write permission away, and doing it afterwards would give the 0755 back.
    ASSERT_TRUE(isolated::giveToUnprivileged(folder, 0755));
    c.setUp(folder, file);
    // Taken after the set-up and before the save; its owner and inode are what the result is
    // measured against. In the NewFile case there is nothing to stat, and those comparisons are
    // left out.
    struct stat before {};
    const bool existed = ::stat(file.c_str(), &before) == 0;

    // The save runs in a process of its own, so the outcome comes back as text and the umask set
    // there does not reach the test. With 022, a new file asked for as 0666 ends up as 0644.
    const std::string result = isolated::runUnprivileged([&] {
        ::umask(022);
        try {
            vcl::writeLinesToFile(file, {"new"});
            return std::string("saved");
        } catch (const vcl::Exception& e) {
            return std::string(e.what());
        }
    });

    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(result, c.saved ? "saved" : "Cannot create file " + file);
    // Folders and FIFOs have no contents to compare, and opening the FIFO here would wait for a
    // writer.
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(readBytes(file), c.saved ? "new\r\n" : "old\r\n");
    }
    if (existed) {
        EXPECT_EQ(after.st_uid, before.st_uid) << "owner";
        // The inode tells rewriting from replacing. A saved file that was replaced must have a new
        // number, and one written in place or refused must keep the old one.
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile || !c.saved) << "the same file";
    }
    // Compared for whatever lies at the place, so the folder and the FIFO must come through with
    // their modes unchanged too.
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    QDir listing(QString::fromStdString(folder));
    // QDir::System is what makes the FIFO show up in the listing, and QDir::Hidden would reveal a
    // forgotten temporary.
    EXPECT_EQ(listing.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("tunzel.msl")});
}

// The way of saving follows from the permissions. A file of the user's own in a writable folder is
// replaced, yet keeps its 0640. A folder with mode 0555 takes no new file even from its owner, so
// the list is written over the old one. Another user's file with mode 0666 is written in place as
// well, since a replacement would belong to whoever saves.
INSTANTIATE_TEST_SUITE_P(
    Places, SavingAsAUser,
    ::testing::Values(
        SaveCase{"OwnFileKeepsItsPermissions", [](auto&, auto& f) { ownFile(f, 0640); }, true, false, false, 0640},
        SaveCase{"NewFile", [](auto&, auto&) {}, true, false, false, 0644},
        SaveCase{"ReadOnlyFileIsLeftAlone", [](auto&, auto& f) { ownFile(f, 0444); }, false, true, false, 0444},
        SaveCase{"FolderInItsPlace", [](auto&, auto& f) { ::mkdir(f.c_str(), 0755); }, false, true, false, 0755},
        SaveCase{"FifoInItsPlace", [](auto&, auto& f) { ::mkfifo(f.c_str(), 0644); }, false, true, false, 0644},
        SaveCase{"FolderThatTakesNoNewFile",
                 [](auto& folder, auto& f) {
                     // The file has to exist before the folder loses its write permission, since
                     // an ordinary user could not create it afterwards.
                     ownFile(f, 0644);
                     ::chmod(folder.c_str(), 0555);
                 },
                 true, true, false, 0644},
        SaveCase{"AnotherUsersFileIsLeftAlone",
                 [](auto&, auto& f) {
                     // Not handed over, so it stays with the user who runs the test, and mode 0644
                     // lets others read it but not write it.
                     writeBytes(f, "old\r\n");
                     ::chmod(f.c_str(), 0644);
                 },
                 false, true, true, 0644},
        SaveCase{"AnotherUsersWritableFileKeepsItsOwner",
                 [](auto&, auto& f) {
                     writeBytes(f, "old\r\n");
                     ::chmod(f.c_str(), 0666);
                 },
                 true, true, true, 0666}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A save killed while it writes leaves its temporary; the next save clears it away, but nothing else.
TEST(InterruptedSave, LeavesATemporaryThatTheNextSaveRemoves)
{
    QTemporaryDir dir;
    const std::string folder = folderFor(dir);
    ASSERT_TRUE(isolated::giveToUnprivileged(folder, 0755));
    const std::string file = folder + "/tunzel.msl";
    ownFile(file, 0644);
    // A user's own copies, whatever their names, and a temporary that a save under way holds, are not the
    // leftovers of a killed save.
    const QStringList kept = {QStringLiteral("tunzel.msl.backup"), QStringLiteral("tunzel.msl.201405"),
                              QStringLiteral("tunzel.msl.bak"),    QStringLiteral("tunzel.msl.Backup"),
                              QStringLiteral("tunzel.msl.OLD123"), QStringLiteral("tunzel.msl.v2copy"),
                              QStringLiteral("tunzel.msl.Ab12Cd"), QStringLiteral(".tunzel.msl.swp"),
                              QStringLiteral(".tunzel.msl.vivarido-save-Ab3dE5")};
    std::map<QString, std::string> contents;
    for (const QString& name : kept) {
        // Each file gets a text of its own, so that a file overwritten by another or swapped with
        // it is noticed, not just a missing one.
        contents[name] = "the user's " + name.toStdString() + "\r\n";
        writeBytes(folder + "/" + name.toStdString(), contents[name]);
        ASSERT_TRUE(isolated::giveToUnprivileged(folder + "/" + name.toStdString(), 0644));
    }
    // This name has the form of a save's temporary, so the lock is the only thing that marks it as
    // in use. A flock lasts as long as its descriptor stays open, hence the close after the second
    // save. Opening for reading is enough to take it.
    const int held = ::open((folder + "/.tunzel.msl.vivarido-save-Ab3dE5").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const std::string killed = isolated::runUnprivileged([&] {
        // Past this size the kernel signals the writer; it then dies at once, as by kill -9.
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // SIGKILL cannot be caught, so no clean-up code of the writer gets to run and the
        // temporary stays behind. The list takes 78000 bytes, well past the limit of 4096.
        std::signal(SIGXFSZ, [](int) { ::raise(SIGKILL); });
        vcl::writeLinesToFile(file, Lines(2000, "/music/a song that is long enough.mp3"));
        return std::string("finished");
    });
    ASSERT_EQ(killed, "ended by signal 9");
    QDir listing(QString::fromStdString(folder));
    const QStringList leftAfterKill = listing.entryList(QDir::Files | QDir::Hidden);
    // Nine kept files, the playlist and the temporary of the killed save make eleven.
    ASSERT_EQ(leftAfterKill.size(), kept.size() + 2) << leftAfterKill.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readBytes(file), "old\r\n");

    // Without the size limit, which ended with the killed process. This save has to tell the one
    // leftover from the nine files that must stay.
    EXPECT_EQ(isolated::runUnprivileged([&] {
                  vcl::writeLinesToFile(file, {"new"});
                  return std::string("saved");
              }),
              "saved");
    ::close(held);

    QStringList expected = kept;
    expected << QStringLiteral("tunzel.msl");
    expected.sort();
    EXPECT_EQ(listing.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(readBytes(file), "new\r\n");
    for (const QString& name : kept)
        EXPECT_EQ(readBytes(folder + "/" + name.toStdString()), contents[name]) << name.toStdString();
}

// --- Rewriting in place, where the folder takes no new file -------------------------------------

std::string textOf(const Lines& lines)
{
    // Builds the expected bytes independently of the writer under test: each entry, the last one
    // included, ends in CR LF.
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// The list of the report: 100 lines, 3,400 bytes.
Lines hundredSongs()
{
    Lines lines;
    // The number is padded to three digits so that all lines have the same length: 32 characters
    // and CR LF make 34 bytes, and 100 of them the 3400 that the disk test relies on.
    for (int i = 0; i < 100; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "/music/the song numbered %03d.mp3", i);
        lines.emplace_back(line);
    }
    return lines;
}

struct FullDiskCase {
    const char* name;
    Lines newList;
    bool saved;  // else "Stream write error" and the old file byte for byte
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class RewriteOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// A small file system of its own, filled up, in a folder that takes no new file: the list is written over
// itself, and a longer one finds no room.
TEST_P(RewriteOnAFullDisk, LeavesTheOldFileByteForByteOrWritesTheNewWhole)
{
    // Once the test has been rerun, this run has nothing left to do; the rest mounts a file system
    // and belongs in the rerun.
    if (isolated::rerunWithPrivateMounts())
        return;
    QTemporaryDir dir;
    const std::string folder = folderFor(dir);
    if (::mount("vivarido-full", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "this machine lets no test mount a file system: " << std::strerror(errno);
    const std::string file = folder + "/tunzel.msl";
    const std::string old = textOf(hundredSongs());
    ASSERT_EQ(old.size(), 3400u);
    writeBytes(file, old);
    // File first, folder last: the filler below still has to be created in the folder, which is
    // closed to new files only when the disk is full.
    ASSERT_TRUE(isolated::giveToUnprivileged(file, 0644));
    {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Flushing after each block makes a full disk show at once as a failed stream, which ends
        // the loop. Without it the stream could hold back data and notice later.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    ASSERT_TRUE(isolated::giveToUnprivileged(folder, 0555));

    const std::string result = isolated::runUnprivileged([&] {
        try {
            vcl::writeLinesToFile(file, GetParam().newList);
            return std::string("saved");
        } catch (const vcl::Exception& e) {
            return std::string(e.what());
        }
    });
    // Read while the file system is still mounted. The skip comes after the unmounting, so that
    // the mount is undone on that path too.
    const std::string after = readBytes(file);
    ::chmod(folder.c_str(), 0755);
    ::umount2(folder.c_str(), MNT_DETACH);
    if (result == "ended with status 125")
        GTEST_SKIP() << "no other user to save as in this user namespace";

    EXPECT_EQ(result, GetParam().saved ? "saved" : "Stream write error");
    EXPECT_EQ(after, GetParam().saved ? textOf(GetParam().newList) : old);
}

// tmpfs hands out whole pages. With pages of 4096 bytes the old list of 3400 fits in one; 200
// lines of 34 bytes make 6800 and need a second, which the filled disk cannot give. The short list
// takes 32 bytes and fits in the page already there.
INSTANTIATE_TEST_SUITE_P(Lists, RewriteOnAFullDisk,
                         ::testing::Values(FullDiskCase{"LongerListFindsNoRoom", Lines(200, hundredSongs()[7]), false},
                                           FullDiskCase{"ShorterListFits", {"/music/one.mp3", "/music/two.mp3"}, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Saves the list in a child that is traced at each system call it enters: `atCall` is told the call's number
// among them and the call itself, and the child is killed where it answers true. True when the save finished.
bool tracedSave(const std::string& file, const Lines& lines, const std::function<bool(int, long)>& atCall)
{
    // Empties the stdio buffers first, so the child does not start with a copy of output still
    // waiting to be written.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child asks to be traced and then stops itself, which gives the parent time to set
        // its options before the save makes its first call. It leaves through _exit so that none
        // of the test program's exit handlers run twice; status 3 means no tracing, 1 a failed
        // save.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        try {
            vcl::writeLinesToFile(file, lines);
        } catch (const std::exception&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSTOPPED(status))
        throw std::runtime_error("the save could not be traced");
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    // Each round lets the child run to its next stop. A system call stops it twice, on entry and
    // on return, and `entered` counts the entries alone, starting from 1.
    for (int entered = 0;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            if (WEXITSTATUS(status) != 0)
                throw std::runtime_error("the save failed");
            return true;
        }
        // PTRACE_O_TRACESYSGOOD sets bit 0x80 in stops caused by system calls, which sets them
        // apart from stops for ordinary signals. The latter are passed over, and the signal is
        // dropped when the child is resumed.
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        __ptrace_syscall_info call{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call);
        // The order of the conditions matters: `atCall` is asked only on entry. A child killed
        // there has not carried out the call, so "killed at call n" means that the n - 1 calls
        // before it took effect. The waitpid that follows reaps it before the caller looks at the
        // file.
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && atCall(++entered, static_cast<long>(call.entry.nr))) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
    }
}

// If n is beyond the last call the save makes, nothing is killed and the answer is true;
// RewriteKilled uses this to know when it has tried every step.
bool saveKilledAtCall(int n, const std::string& file, const Lines& lines)
{
    return tracedSave(file, lines, [n](int entered, long) { return entered == n; });
}

// The file-creation mask is the whole process's: a save that set it to 0 to read it, even for a moment,
// would hand that 0 to a file another thread creates meanwhile. A new file still gets what the mask allows.
TEST(SavingAPlaylist, NeverChangesTheFileCreationMask)
{
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        QTemporaryDir dir;
        const std::string fresh = dir.filePath(QStringLiteral("fresh.msl")).toStdString();
        const std::string replaced = dir.filePath(QStringLiteral("replaced.msl")).toStdString();
        writeBytes(replaced, "old\r\n");
        ::chmod(replaced.c_str(), 0640);
        // Set in the test process and inherited through fork, before tracing starts, so this call
        // is not among those recorded for the save.
        const mode_t before = ::umask(mask);
        for (const std::string& file : {fresh, replaced}) {
            std::vector<long> calls;
            // Runs in the parent, so the vector fills up here and not in the child. Answering
            // false each time lets the save run to its end.
            EXPECT_TRUE(tracedSave(file, {"new"}, [&](int, long nr) {
                calls.push_back(nr);
                return false;
            }));
            // The calls themselves are counted because a mask changed and put back at once would
            // leave no trace in the result.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), long{SYS_umask}), 0) << file << ", mask " << mask;
        }
        ::umask(before);
        struct stat made {};
        ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
        // A new file gets 0644, 0640 and 0600 under the three masks. The replaced one must stay at
        // 0640 under each of them, even under 077, which would cut a plainly created file down to
        // 0600.
        EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask) << "mask " << mask;
        ASSERT_EQ(::stat(replaced.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, mode_t{0640}) << "mask " << mask;
        EXPECT_EQ(readBytes(fresh), "new\r\n");
    }
}

struct KillCase {
    const char* name;
    Lines oldList;
    Lines newList;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class RewriteKilled : public ::testing::TestWithParam<KillCase> {};

// Killed at whatever step, a save leaves a file that reads as the old list or as the new one, never a mix.
TEST_P(RewriteKilled, AtAnyStepLeavesTheOldListOrTheNew)
{
    // Permission bits must stop the save, so that the folder takes no new file.
    if (isolated::rerunUnprivileged())
        return;
    QTemporaryDir dir;
    const std::string folder = dir.filePath(QStringLiteral("program")).toStdString();
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string file = folder + "/tunzel.msl";
    const KillCase& c = GetParam();

    int calls = 1;
    // Round n kills the save at its n-th call, until a round gets through unharmed. The upper
    // bound keeps the loop from running on without end.
    for (bool finished = false; !finished && calls < 10000; ++calls) {
        ::chmod(folder.c_str(), 0755);
        // Each round starts from the old list again, as the kill before may have left the file in
        // another state. The folder is opened for this and closed again, so that the save has to
        // write in place.
        writeBytes(file, textOf(c.oldList));
        ::chmod(folder.c_str(), 0555);
        finished = saveKilledAtCall(calls, file, c.newList);
        // Judged by what the reader makes of the file, not by its bytes; those have to match
        // exactly only once a save has finished.
        const Lines read = player::readPlaylistFile(file);
        EXPECT_TRUE(read == c.oldList || read == c.newList)
            << "killed at system call " << calls << ": " << read.size() << " lines, the first " << read.front();
        if (finished) {
            EXPECT_EQ(readBytes(file), textOf(c.newList));
        }
    }
    ::chmod(folder.c_str(), 0755);
    // The counter is raised once more after the finishing round, so more than 3 means that round
    // was at least the third and that two or more kills came before it.
    EXPECT_GT(calls, 3) << "the save was killed at each of its steps";
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/program")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("tunzel.msl")});
}

// Shrinking goes from 24000 bytes to 28 and growing from 28 to 23000, so leftovers of the old list
// and half-written new ones would both show. With two lists of 28 bytes the length gives nothing
// away, and a mix shows only in the names.
INSTANTIATE_TEST_SUITE_P(
    Lists, RewriteKilled,
    ::testing::Values(KillCase{"TwoOverAThousand", Lines(1000, "/music/an old song.mp3"), {"/m/new 1.mp3", "/m/new 2.mp3"}},
                      KillCase{"AThousandOverTwo", {"/m/old 1.mp3", "/m/old 2.mp3"}, Lines(1000, "/music/a new song.mp3")},
                      KillCase{"SameLength", {"/m/old 1.mp3", "/m/old 2.mp3"}, {"/m/new 1.mp3", "/m/new 2.mp3"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PlaylistItems, IndexOutsideTheListFailsButDeleteIgnoresIt)
{
    vcl::TStrings items;
    items.Add("a");
    items.Add("b");
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
    for (int index : {-1, 2, 7}) {
        try {
            (void)items[index];
            ADD_FAILURE() << index;
        } catch (const vcl::EStringListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
        items.Delete(index);
    }
    // Leaves exactly "b" only if none of the three deletes above removed anything.
    items.Delete(0);
    EXPECT_EQ(items.lines(), Lines{"b"});
}

TEST(FileExists, FoldersDoNotCount)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("song.mp3")).toStdString();
    writeBytes(file, "x");
    EXPECT_TRUE(vcl::fileExists(file));
    // The folder does exist, so a check for mere existence of the path would answer true here.
    EXPECT_FALSE(vcl::fileExists(dir.path().toStdString()));
    EXPECT_FALSE(vcl::fileExists(file + ".missing"));
}

}  // namespace
