// Folder reading, masks, name order and the drive list, below the widgets.
#include "chooser/FolderTree.h"
#include "platform/vcl/Drives.h"
#include "platform/vcl/Folders.h"
#include "support/FuseMounts.h"
#include "support/Isolated.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>

namespace vcl {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MountedDrive. A failed comparison of drive lists then shows each entry as {"/media/usb", "X"}
// instead of raw bytes.
void PrintTo(const MountedDrive& drive, std::ostream* out)
{
    *out << "{\"" << drive.mountPoint << "\", \"" << drive.label << "\"}";
}
}  // namespace vcl

namespace {

using ::testing::UnorderedElementsAre;

// One row of the mask table: a list of patterns parted by semicolons, a file name, and whether any
// of the patterns should cover that name.
struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
};

class Mask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Mask, MatchesAnyOfItsPatternsWithoutRegardToAsciiCase)
{
    EXPECT_EQ(vcl::FileMask(GetParam().mask).matches(GetParam().name), GetParam().matches);
}

// One matching pattern out of the six is enough, so "a.wma" passes on the fourth.
constexpr const char* kMusic = "*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar";

// A pattern has to cover the whole name: "song.mp3.txt" fails on its tail and "mp3" on the missing
// dot. "*.*" is the exception, as it also takes "README", which has no dot. Bytes that are not
// valid UTF-8 still match a star. Only ASCII letters fold, so the two-byte capital in the last
// mask does not match its small form.
INSTANTIATE_TEST_SUITE_P(Cases, Mask,
                         ::testing::Values(MaskCase{kMusic, "song.mp3", true}, MaskCase{kMusic, "SONG.MP3", true},
                                           MaskCase{kMusic, "karaoke.Kar", true}, MaskCase{kMusic, "a.wma", true},
                                           MaskCase{kMusic, "song.mp3.txt", false}, MaskCase{kMusic, "mp3", false},
                                           MaskCase{kMusic, ".mp3x", false}, MaskCase{kMusic, "cover.jpg", false},
                                           MaskCase{kMusic, "caf\xe9.mp3", true},
                                           MaskCase{kMusic, "caf\xc3\xa9.MID", true},
                                           MaskCase{"*.*", "README", true}, MaskCase{"*.*", "a.b", true},
                                           MaskCase{"*", "x", true}, MaskCase{"a?c", "abc", true},
                                           MaskCase{"a?c", "ac", false}, MaskCase{"*a*b", "xaxxb", true},
                                           MaskCase{"*a*b", "xaxxbc", false}, MaskCase{"*.mp3;;*.wav", "x.wav", true},
                                           MaskCase{"", "x.mp3", false}, MaskCase{"*.\xc3\x89", "a.\xc3\xa9", false}));

TEST(NameOrder, FoldsAsciiCaseAndBreaksTiesByBytes)
{
    // Names compare as text, not as numbers, so "10" precedes "9". The underscore (0x5F) comes
    // before "ab" only if letters fold to lower case (a is 0x61); folded to upper case (A is 0x41)
    // it would follow them. "Alpha" and "alpha" fold to the same text, and the byte 0x41 against
    // 0x61 settles their order. Bytes above 0x7F count as unsigned and so sort last.
    std::vector<std::string> names{"beta", "Gamma", "alpha", "Alpha", "9", "10", "ab", "abc", "\xc3\xa9t\xc3\xa9", "_x"};
    vcl::sortNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"10", "9", "_x", "ab", "abc", "Alpha", "alpha", "beta", "Gamma",
                                               "\xc3\xa9t\xc3\xa9"}));
}

struct JoinCase {
    const char* folder;
    const char* name;
    const char* path;
};

class Join : public ::testing::TestWithParam<JoinCase> {};

// A folder that already ends in a slash, the root included, gets no second one. Blanks and line
// breaks in either part go through unchanged.
TEST_P(Join, PutsOneSeparatorBetweenFolderAndName)
{
    EXPECT_EQ(vcl::joinPath(GetParam().folder, GetParam().name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, Join,
                         ::testing::Values(JoinCase{"/", "song.mp3", "/song.mp3"},
                                           JoinCase{"/music", "song.mp3", "/music/song.mp3"},
                                           JoinCase{"/music/", "song.mp3", "/music/song.mp3"},
                                           JoinCase{"/a b", "c\nd.mp3", "/a b/c\nd.mp3"}));

TEST(EnterAndRead, ListsFilesAndFoldersInOnePassLeavingOutHiddenNamesAndLinksThatLeadNowhere)
{
    FolderTree tree;
    tree.file("song.mp3");
    tree.file(".hidden.mp3");
    tree.file("two\nlines.mp3");
    tree.file("caf\xe9.mp3");
    tree.folder("Albums");
    tree.folder(".cache");
    // The target comes first and the name of the link second. An entry is sorted by what its link
    // leads to, so this one counts as a file and "albums-link" as a folder.
    tree.link("song.mp3", "linked.mp3");
    tree.link("Albums", "albums-link");
    tree.link(".", "here");
    // A link to itself and the pair after it never resolve, just as "dangling" has no target. They
    // have to be left out quietly, without failing the whole reading.
    tree.link("self", "self");
    tree.link("ping", "pong");
    tree.link("pong", "ping");
    tree.link("/nowhere/at/all", "dangling");

    const auto contents = vcl::enterAndRead(tree.root());

    EXPECT_EQ(contents.path, tree.root());
    // Compared without order, because a directory yields its entries in no fixed sequence;
    // ordering names is the separate work of sortNames.
    EXPECT_THAT(contents.files, UnorderedElementsAre("song.mp3", "two\nlines.mp3", "caf\xe9.mp3", "linked.mp3"));
    EXPECT_THAT(contents.folders, UnorderedElementsAre("Albums", "albums-link", "here"));
    // Reading a folder also makes it the current folder of the whole process, which later relative
    // paths depend on.
    EXPECT_EQ(vcl::currentFolder(), tree.root());
}

TEST(EnterAndRead, NamesTheFolderAsTheSystemDoesWhenEnteredThroughALink)
{
    FolderTree tree;
    tree.folder("real");
    tree.link("real", "alias");

    EXPECT_EQ(vcl::enterAndRead(tree.path("alias")).path, tree.path("real"));
    // This relies on the line before having moved the process into "real": from there ".." is the
    // root of the tree. Swapping the two lines would change the result.
    EXPECT_EQ(vcl::enterAndRead("..").path, tree.root());
}

// A path below the test tree and the errno value that entering it should raise.
struct FailureCase {
    const char* relative;
    int error;
};

class EnterFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EnterFailure, RaisesTheSystemsErrorNumberAndStaysInTheFolderItWasIn)
{
    FolderTree tree;
    tree.file("song.mp3");
    tree.folder("gone");
    // Made and then removed, so that the path is well formed but nothing is there, which gives
    // ENOENT.
    ASSERT_EQ(::rmdir(tree.path("gone").c_str()), 0);
    // Sets a known starting folder, against which the last line checks that the failed attempt did
    // not move the process.
    vcl::enterAndRead(tree.root());

    try {
        vcl::enterAndRead(tree.path(GetParam().relative));
        FAIL() << "no error";
    } catch (const vcl::EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().error);
        // The text carries just the number, without the system's description of it.
        EXPECT_EQ(std::string(error.what()), "I/O error " + std::to_string(GetParam().error));
        EXPECT_EQ(error.className(), "EInOutError");
    }
    EXPECT_EQ(vcl::currentFolder(), tree.root());
}

// The last row has a plain file in the middle of the path; the system answers ENOTDIR there, as it
// does when the file is the last part.
INSTANTIATE_TEST_SUITE_P(Cases, EnterFailure,
                         ::testing::Values(FailureCase{"gone", ENOENT}, FailureCase{"song.mp3", ENOTDIR},
                                           FailureCase{"song.mp3/deeper", ENOTDIR}));

TEST(EnterAndRead, AFolderThatCannotBeReadRaisesErrorThirteenAndGoesBack)
{
    // Permission bits do not stop root.
    if (isolated::rerunUnprivileged())
        return;
    FolderTree tree;
    tree.folder("locked");
    tree.folder("passable");
    // Without any permission bits the change of folder itself is refused, so this case fails one
    // step earlier than "passable".
    ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
    // Enterable but not readable: the chdir succeeds and the reading fails.
    ASSERT_EQ(::chmod(tree.path("passable").c_str(), 0111), 0);
    vcl::enterAndRead(tree.root());

    // Both cases must look alike from outside: error 13 (EACCES) and an unchanged current folder.
    // For "passable" the process has already moved when the reading fails, so it has to be taken
    // back.
    for (const char* name : {"locked", "passable"}) {
        try {
            vcl::enterAndRead(tree.path(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const vcl::EInOutError& error) {
            EXPECT_STREQ(error.what(), "I/O error 13") << name;
        }
        EXPECT_EQ(vcl::currentFolder(), tree.root()) << name;
    }
    ::chmod(tree.path("locked").c_str(), 0755);
    ::chmod(tree.path("passable").c_str(), 0755);
}

TEST(Drives, ComeFromStorageMountsInTheMountTableAloneWithTheRootFirst)
{
    const std::string r = "/nonexistent/vivarido";
    // Lines follow the kernel's mountinfo layout: the third field is the device number, the fifth
    // the mount point, and file system type and source follow a lone dash. The number of fields
    // before the dash varies (none, "shared:9", or two on the usb line), so it has to be searched
    // for. "\\040" is an octal escape for a blank.
    const std::string text =
        "21 27 0:20 / /proc rw - proc proc rw\n"
        "22 27 0:21 / /sys rw - sysfs sysfs rw\n"
        "31 22 0:28 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
        "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
        "27 1 254:0 / / rw,relatime - overlay overlay rw\n"
        "40 27 0:40 / /run/user/1000 rw shared:9 - tmpfs tmpfs rw\n"
        "41 27 8:17 / " + r + "/usb rw shared:10 master:2 - vfat /dev/vivarido-test-sdb1 rw\n"
        "42 27 8:18 / " + r + "/my\\040disk rw - ext4 /dev/mapper/vivarido-test rw\n"
        "44 27 0:50 / " + r + "/nas rw - nfs4 server:/music rw\n"
        "45 27 0:51 / " + r + "/nas rw - cifs //server/music rw\n"
        "46 23 0:24 / /dev/pts rw - devpts devpts rw\n"
        "47 27 0:52 / " + r + "/sshfs rw - fuse.sshfs me@host:/ rw\n"
        "48 27 0:53 / relative rw - ext4 /dev/vivarido-test-sdd1 rw\n"
        "malformed line\n";

    // None of these mount points exists: the list comes from the text alone, labels by source or device number.
    const auto drives =
        vcl::drivesFromMountInfo(text, {{"/dev/vivarido-test-sdb1", "MUSIC STICK"}, {"8:18", "MY DISK"}});

    // The overlay stays because it is the root, while tmpfs and the kernel's own file systems drop
    // out. Two mounts on "/nas" give one entry, and the relative mount point and the malformed
    // line are skipped. "MY DISK" is found by its number 8:18, since its source is not among the
    // label keys. The rest follow the root in order of mount point.
    EXPECT_EQ(drives, (std::vector<vcl::MountedDrive>{{"/", ""},
                                                      {r + "/my disk", "MY DISK"},
                                                      {r + "/nas", ""},
                                                      {r + "/sshfs", ""},
                                                      {r + "/usb", "MUSIC STICK"}}));
    EXPECT_EQ(vcl::drivesFromMountInfo("").size(), 0u);
}

// A mount whose server has gone holds every touch of it: listing the drives must not touch it, and entering
// it must give up in time, leaving the current folder where it was.
TEST(Drives, ADeadMountIsListedWithoutATouchAndEnteringItIsGivenUp)
{
    if (isolated::rerunWithPrivateMounts(std::chrono::seconds(30)))
        return;
    FolderTree tree;
    tree.folder("dead");
    // Declared after tree and therefore destroyed before it, so the mount object goes before the
    // tree holding its folder.
    const DeadMount dead(tree.path("dead"));
    if (!dead.mounted())
        GTEST_SKIP() << "this machine lets no test mount a file system in user space: " << dead.failure();

    const auto drives = vcl::mountedDrives();
    // Searches for the one entry, as the machine's other mounts are listed beside it.
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(),
                            [&](const vcl::MountedDrive& drive) { return drive.mountPoint == tree.path("dead"); }));

    vcl::enterAndRead(tree.root());
    // The second path lies below the mount point, so merely resolving it has to pass through the
    // dead file system.
    for (const char* relative : {"dead", "dead/deeper"}) {
        try {
            vcl::enterAndRead(tree.path(relative), std::chrono::milliseconds(300));
            ADD_FAILURE() << relative << ": entered";
        } catch (const vcl::EInOutError& error) {
            // Running out of time arrives as the same exception type as a system error, with
            // ETIMEDOUT as its number.
            EXPECT_EQ(error.ErrorCode(), ETIMEDOUT) << relative;
        }
        EXPECT_EQ(vcl::currentFolder(), tree.root()) << relative;
    }
}

TEST(Drives, TheMachinesOwnListStartsAtTheRoot)
{
    // This reads the real mount table, so it checks only what should hold whatever the machine has
    // mounted.
    const auto drives = vcl::mountedDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().mountPoint, "/");
    for (const auto& drive : drives) {
        // rfind with position 0 returns 0 exactly when the text starts with the prefix, so this
        // rules out mount points beginning with "/proc".
        EXPECT_NE(drive.mountPoint.rfind("/proc", 0), 0u) << drive.mountPoint;
        EXPECT_NE(drive.mountPoint.rfind("/sys", 0), 0u) << drive.mountPoint;
    }
}

// driveOf answers with an index into the list, not with a drive. Prefixes count by whole path
// parts: "/mediax" shares letters with "/media" but belongs to the root (0), and "/media/usb2"
// belongs to "/media" (1), not to "/media/usb" (2).
TEST(Drives, AFolderBelongsToTheLongestMountPointHoldingIt)
{
    const std::vector<vcl::MountedDrive> drives{{"/", ""}, {"/media", ""}, {"/media/usb", "X"}};
    const std::vector<std::pair<const char*, int>> cases{
        {"/", 0}, {"/home/me", 0}, {"/mediax", 0}, {"/media", 1}, {"/media/usb2", 1}, {"/media/usb", 2},
        {"/media/usb/Albums", 2}};
    for (const auto& [path, drive] : cases)
        EXPECT_EQ(vcl::driveOf(drives, path), drive) << path;
    // Without a root entry a folder may lie under no drive at all, which is answered with -1.
    EXPECT_EQ(vcl::driveOf({{"/media", ""}}, "/home"), -1);
}

}  // namespace
