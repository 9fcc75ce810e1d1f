// The drive selector, folder list, file list and filter, wired together as the chooser wires them.
#include "chooser/FolderTree.h"
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/FileControls.h"
#include "support/FuseMounts.h"
#include "support/Isolated.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

// Pairs of a visible name and its mask, all separated by bars; semicolons part the patterns within
// a mask.
constexpr const char* kFilter =
    "Digital Music (*.mp3, *.wav, *.wma, *.asf, *.mid, *.kar)|*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar|"
    "All files (*.*)|*.*";
// Must equal the first mask in kFilter byte for byte, since tests compare it with Mask(). The
// visible name lists the same endings in another order.
constexpr const char* kMusic = "*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar";

// Copies the rows as plain byte strings, so whole lists can be compared and printed.
std::vector<std::string> itemsOf(const vcl::TNameListBox& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Item(i));
    return items;
}

// Fixture with the real controls in a bare dialog, without the chooser itself. A choice of drive
// moves the folder list, which moves the file list; the filter sets the file list's mask. Failures
// to read come out as boxes recorded in dialogs.
class FileControls : public ::testing::Test {
protected:
    FileControls()
    {
        tree.folder("Music");
        tree.folder("Music/Rock");
        tree.folder("Music/.secret");
        tree.folder("Music/ambient");
        tree.folder("Music/Zydeco");
        // Chosen to tell the rules apart: A.WAV against a lower-case mask, a hidden file that
        // matches the mask, README without a dot for "*.*", and names whose order differs between
        // plain byte order and one that ignores case.
        for (const char* name : {"b.mp3", "A.WAV", "c.mid", "notes.txt", "cover.jpg", ".hidden.mp3", "a.kar",
                                 "README"})
            tree.file(std::string("Music/") + name);
        tree.file("Music/Rock/loud.wma");
        EXPECT_EQ(::chdir(tree.path("Music").c_str()), 0);

        // The selector gets a function, not a list, and each call returns a copy of driveList as
        // it is then, so a test can add a drive later. The window is the parent of all these
        // controls and deletes them.
        drives = new vcl::TDriveComboBox(&window, [this] { return driveList; });
        filter = new vcl::TFilterComboBox(&window);
        dirs = new vcl::TDirectoryListBox(&window);
        files = new vcl::TFileListBox(&window);
        done = new QPushButton(QStringLiteral("DONE"), &window);
        done->setDefault(true);
        QObject::connect(done, &QPushButton::clicked, [this] { ++doneClicks; });

        files->SetMask(kMusic);
        filter->SetFilter(kFilter);
        // These three calls make the chain described above. None of them reads a folder; that
        // waits for the first showing.
        filter->SetFileList(files);
        dirs->SetFileList(files);
        drives->SetDirList(dirs);
        dirs->setGeometry(0, 35, 240, 326);
        files->setGeometry(240, 35, 383, 327);
        window.resize(623, 405);
    }

    // Exposure is enough here, as mouse events are sent straight to the lists; rows need a shown
    // window to have a place to click.
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Aims at the middle of the row in viewport coordinates. The row must exist: the -1 that
    // rowOf() gives for an unlisted name has no rectangle, and the click would not land on the row
    // meant.
    void doubleClick(vcl::TNameListBox* list, int row)
    {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
    void click(vcl::TNameListBox* list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
    // First match from the top, or -1. In the folder list the lines of the path come before the
    // subfolders, so a path line wins over a subfolder of the same name.
    int rowOf(const vcl::TNameListBox* list, const std::string& name)
    {
        const auto items = itemsOf(*list);
        const auto found = std::find(items.begin(), items.end(), name);
        return found == items.end() ? -1 : static_cast<int>(found - items.begin());
    }
    // Acts as a user's choice: setCurrentIndex() alone does not emit activated(), and with the
    // signal raised by hand even choosing the index already shown counts as a choice.
    void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    // First among the members because driveList is initialised from its paths, and members are
    // built in the order they are declared.
    FolderTree tree;
    // The second drive lies inside the first, so a folder in the tree belongs to both and the
    // deeper one must win. The third names a folder that is never made.
    std::vector<vcl::MountedDrive> driveList{{"/", ""}, {tree.root(), "TREE"}, {tree.path("gone"), "GONE"}};
    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "Vivarido"};
    // Declared after driveList and application, so the window and its controls are destroyed while
    // both still exist.
    QDialog window;
    vcl::TDriveComboBox* drives;
    vcl::TFilterComboBox* filter;
    vcl::TDirectoryListBox* dirs;
    vcl::TFileListBox* files;
    QPushButton* done;
    int doneClicks = 0;
};

// The controls already know their folder and drive, taken from the current folder, but list
// nothing until shown.
TEST_F(FileControls, NothingIsReadBeforeTheFirstShowing)
{
    EXPECT_EQ(files->Count(), 0);
    EXPECT_EQ(dirs->Count(), 0);
    EXPECT_EQ(files->Directory(), tree.path("Music"));
    EXPECT_EQ(drives->Drive(), tree.root());
}

// The path's levels and then the given subfolders, as the folder list shows them.
std::vector<std::string> folderLines(const std::string& folder, std::vector<std::string> subfolders)
{
    std::vector<std::string> lines;
    // Iterating a path gives the root and then each name: "/tmp/x/Music" becomes "/", "tmp", "x"
    // and "Music", one line each.
    for (const auto& part : std::filesystem::path(folder))
        lines.push_back(part.native());
    lines.insert(lines.end(), subfolders.begin(), subfolders.end());
    return lines;
}

// Sorted without regard to case: plain byte order would put A.WAV before a.kar.
const std::vector<std::string> kMusicFiles{"a.kar", "A.WAV", "b.mp3", "c.mid"};

TEST_F(FileControls, FirstShowingListsTheStartFolderSortedWithoutHiddenNames)
{
    show();

    EXPECT_EQ(itemsOf(*files), kMusicFiles);
    EXPECT_EQ(itemsOf(*dirs), folderLines(tree.path("Music"), {"ambient", "Rock", "Zydeco"}));
    // The folder itself is the marked line, the last of the path and just above its subfolders.
    EXPECT_EQ(dirs->ItemIndex(), rowOf(dirs, "Music"));
    EXPECT_EQ(filter->currentText(), QStringLiteral("Digital Music (*.mp3, *.wav, *.wma, *.asf, *.mid, *.kar)"));
    EXPECT_EQ(files->ItemIndex(), -1);
    EXPECT_EQ(files->FileName(), "");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FileControls, ChoosingAFilterSetsTheFileListsMaskBothWays)
{
    show();

    choose(filter, 1);
    EXPECT_EQ(files->Mask(), "*.*");
    // "*.*" also takes README, which has no dot, while .hidden.mp3 stays out under this mask too.
    EXPECT_EQ(itemsOf(*files),
              (std::vector<std::string>{"a.kar", "A.WAV", "b.mp3", "c.mid", "cover.jpg", "notes.txt", "README"}));

    choose(filter, 0);
    EXPECT_EQ(files->Mask(), kMusic);
    EXPECT_EQ(itemsOf(*files), kMusicFiles);
}

TEST_F(FileControls, TheFileListIsNotReadAgainOnShowingOnlyWhenFolderOrMaskChanges)
{
    show();
    tree.file("Music/new.mp3");
    window.hide();
    show();
    EXPECT_EQ(itemsOf(*files), kMusicFiles);

    // There and back again: each change of mask reads the folder, and the second reading lists the
    // new file after the four known ones, at index 4.
    choose(filter, 1);
    choose(filter, 0);
    EXPECT_EQ(rowOf(files, "new.mp3"), 4);
}

// Each choice goes through the same signals as a real change, so the controls themselves must
// notice that nothing differs. A needless reading would show up twice, as an extra row and as a
// lost selection.
TEST_F(FileControls, ChoosingWhatIsShownAgainReadsNothingAndKeepsTheSelection)
{
    show();
    click(files, rowOf(files, "b.mp3"));
    tree.file("Music/new.mp3");  // any reading would list it

    const std::pair<const char*, std::function<void()>> choices[] = {
        {"the filter shown", [&] { choose(filter, filter->currentIndex()); }},
        {"the drive shown", [&] { choose(drives, drives->currentIndex()); }},
        {"the folder's own line", [&] { doubleClick(dirs, rowOf(dirs, "Music")); }},
    };
    for (const auto& [what, chooseIt] : choices) {
        // Names the choice in any failure below, since all three share the same checks.
        SCOPED_TRACE(what);
        chooseIt();
        EXPECT_EQ(dirs->Directory(), tree.path("Music"));
        EXPECT_EQ(itemsOf(*files), kMusicFiles);
        EXPECT_EQ(files->FileName(), tree.path("Music/b.mp3"));
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FileControls, EachReadingMakesTheFileListsFolderCurrentAgain)
{
    show();
    // Moves the whole process away behind the controls' back; the filter change that follows must
    // bring it back to the file list's folder.
    ASSERT_EQ(::chdir("/"), 0);
    choose(filter, 1);
    EXPECT_EQ(vcl::currentFolder(), tree.path("Music"));
}

TEST_F(FileControls, ASingleClickMarksAFolderAndADoubleClickEntersIt)
{
    show();
    click(dirs, rowOf(dirs, "Rock"));
    // A single click moves the mark but not the folder, so the mark and Directory() may differ.
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(dirs->ItemIndex(), rowOf(dirs, "Rock"));

    doubleClick(dirs, rowOf(dirs, "Rock"));
    EXPECT_EQ(dirs->Directory(), tree.path("Music/Rock"));
    // Rock has no subfolders, so only the lines of its path remain, Music among them, which is the
    // way back up used below.
    EXPECT_EQ(itemsOf(*dirs), folderLines(tree.path("Music/Rock"), {}));
    EXPECT_EQ(files->Directory(), tree.path("Music/Rock"));
    EXPECT_EQ(itemsOf(*files), (std::vector<std::string>{"loud.wma"}));
    EXPECT_EQ(vcl::currentFolder(), tree.path("Music/Rock"));

    // A line of the path goes back up.
    doubleClick(dirs, rowOf(dirs, "Music"));
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(itemsOf(*files), kMusicFiles);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FileControls, ALinkThatLoopsBackEntersTheFolderItNames)
{
    // The first link leads to Music itself. The second points at its own name and can never be
    // resolved, so it must not be listed as a folder.
    tree.link(".", "Music/again");
    tree.link("again-too", "Music/again-too");
    show();
    EXPECT_EQ(rowOf(dirs, "again-too"), -1);

    // Were the link's name appended instead of resolved, three rounds would give
    // Music/again/again/again. The row is looked up anew each time because entering a folder may
    // fill the list again.
    for (int i = 0; i < 3; ++i)
        doubleClick(dirs, rowOf(dirs, "again"));
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(itemsOf(*files), kMusicFiles);
}

TEST_F(FileControls, EnterInEitherListGoesToTheDefaultButtonAndActsOnNothing)
{
    int fileDoubleClicks = 0;
    files->OnDblClick = [&] { ++fileDoubleClicks; };
    show();
    // Gives Enter something it could wrongly act on: a marked folder to enter and a selected file
    // to raise OnDblClick for.
    click(dirs, rowOf(dirs, "Rock"));
    click(files, rowOf(files, "b.mp3"));

    for (vcl::TNameListBox* list : {static_cast<vcl::TNameListBox*>(dirs), static_cast<vcl::TNameListBox*>(files)}) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    }

    EXPECT_EQ(doneClicks, 2);
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(fileDoubleClicks, 0);
    EXPECT_EQ(files->FileName(), tree.path("Music/b.mp3"));
}

TEST_F(FileControls, ADoubleClickOnTheFileListRaisesOnDblClickWithTheFileSelected)
{
    std::vector<std::string> raised;
    // Reads FileName() inside the handler, which proves that the row is selected before the event
    // is raised, as a handler that adds the file needs.
    files->OnDblClick = [&] { raised.push_back(files->FileName()); };
    show();

    doubleClick(files, rowOf(files, "c.mid"));

    EXPECT_EQ(raised, (std::vector<std::string>{tree.path("Music/c.mid")}));
}

TEST_F(FileControls, FileNameKeepsTheExactBytesOfAnyName)
{
    // A byte that is not UTF-8, both kinds of line ending, characters special to URLs and
    // wildcards, and a valid UTF-8 name with an upper-case ending.
    const std::vector<std::string> names{"caf\xe9.mp3", "two\nlines.mp3", "cr\r.mp3", "a b#%?.mp3",
                                         "\xc3\xa9t\xc3\xa9.MP3"};
    tree.folder("odd");
    for (const auto& name : names)
        tree.file("odd/" + name);
    show();
    dirs->SetDirectory(tree.path("odd"));

    for (const auto& name : names) {
        files->SetItemIndex(rowOf(files, name));
        EXPECT_EQ(files->FileName(), tree.path("odd/" + name));
    }
}

// A subfolder of Music, the errno that entering it must give, and the text expected in the report.
struct BlockedFolder {
    const char* name;
    int error;
    const char* report;
};

class FolderThatCannotBeEntered : public FileControls, public ::testing::WithParamInterface<BlockedFolder> {};

TEST_P(FolderThatCannotBeEntered, IsReportedAndTheListsStayWhereTheyWere)
{
    // Permission bits do not stop root.
    if (GetParam().error == EACCES && isolated::rerunUnprivileged())
        return;
    show();
    const auto dirLines = itemsOf(*dirs);
    // Taken before the folder is changed, as the list must still show it when it is
    // double-clicked.
    const int row = rowOf(dirs, GetParam().name);
    const std::string folder = tree.path(std::string("Music/") + GetParam().name);
    // Locked, vanished, or turned into a file while the list showed it.
    if (GetParam().error == EACCES) {
        ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    } else {
        // rmdir() needs an empty folder, which ambient and Zydeco are; Rock holds a file and is
        // used only for the permission case.
        ASSERT_EQ(::rmdir(folder.c_str()), 0);
        if (GetParam().error == ENOTDIR)
            tree.file(std::string("Music/") + GetParam().name);
    }

    doubleClick(dirs, row);

    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{{ShownBox::ErrorReport, "Vivarido", GetParam().report}}));
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(itemsOf(*dirs), dirLines);
    EXPECT_EQ(itemsOf(*files), kMusicFiles);
    // The process's current folder must not have moved either, or relative paths would no longer
    // agree with the lists.
    EXPECT_EQ(vcl::currentFolder(), tree.path("Music"));
    ::chmod(folder.c_str(), 0755);
}

// The number in each report is the errno value on Linux: 13 for EACCES, 2 for ENOENT and 20 for
// ENOTDIR.
INSTANTIATE_TEST_SUITE_P(Cases, FolderThatCannotBeEntered,
                         ::testing::Values(BlockedFolder{"Rock", EACCES, "I/O error 13."},
                                           BlockedFolder{"ambient", ENOENT, "I/O error 2."},
                                           BlockedFolder{"Zydeco", ENOTDIR, "I/O error 20."}));

TEST_F(FileControls, AFilterChangeInAVanishedFolderIsReportedAndTheFileListStays)
{
    show();
    doubleClick(dirs, rowOf(dirs, "Rock"));
    // The file goes first because rmdir() refuses a folder that is not empty. The process's
    // current folder is then one that no longer exists.
    ASSERT_EQ(std::remove(tree.path("Music/Rock/loud.wma").c_str()), 0);
    ASSERT_EQ(::rmdir(tree.path("Music/Rock").c_str()), 0);

    choose(filter, 1);

    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"I/O error 2."}));
    EXPECT_EQ(itemsOf(*files), (std::vector<std::string>{"loud.wma"}));
    // The new mask is dropped together with the failed reading, so the mask still fits the rows on
    // show.
    EXPECT_EQ(files->Mask(), kMusic);
}

TEST_F(FileControls, ChoosingADriveMovesTheListsToItsMountPoint)
{
    show();
    ASSERT_EQ(drives->count(), 3);
    // Music lies under both "/" and the tree's root; the deeper mount point, at index 1, is the
    // one chosen.
    EXPECT_EQ(drives->currentIndex(), 1);
    EXPECT_EQ(drives->itemText(1), QString::fromStdString(tree.root()) + QStringLiteral("  [TREE]"));

    choose(drives, 0);
    EXPECT_EQ(dirs->Directory(), "/");
    EXPECT_EQ(files->Directory(), "/");
    EXPECT_EQ(vcl::currentFolder(), "/");

    choose(drives, 1);
    EXPECT_EQ(dirs->Directory(), tree.root());
    EXPECT_EQ(itemsOf(*dirs), folderLines(tree.root(), {"Music"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FileControls, ADriveThatCannotBeEnteredStaysChosenWhileTheListsStay)
{
    show();

    // The tree never makes this folder, so entering it fails with ENOENT.
    choose(drives, 2);

    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"I/O error 2."}));
    EXPECT_EQ(drives->currentIndex(), 2);
    // From here on the selector and the lists name different places: the choice is kept even
    // though it could not be followed.
    EXPECT_EQ(drives->Drive(), tree.path("gone"));
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(files->Directory(), tree.path("Music"));
    EXPECT_EQ(itemsOf(*files), kMusicFiles);
}

TEST_F(FileControls, ADriveWhoseServerHasGoneIsGivenUpInTimeWhileTheListsStay)
{
    // The mount needs a mount table of its own, and the bound turns a hang into a failure, which
    // is the very thing this test is about.
    if (isolated::rerunWithPrivateMounts(std::chrono::seconds(60)))
        return;
    tree.folder("nas");
    // A local, so it is unmounted at the end of the test body, before the fixture removes the tree
    // with the mount point in it.
    const DeadMount dead(tree.path("nas"));
    // Not being allowed to mount says nothing about the controls, so the test is skipped and not
    // failed.
    if (!dead.mounted())
        GTEST_SKIP() << "this machine lets no test mount a file system in user space: " << dead.failure();
    driveList.push_back({tree.path("nas"), "NAS"});
    show();
    QComboBox& combo = *drives;
    combo.showPopup();  // the drives are read again as the list opens
    combo.hidePopup();
    ASSERT_EQ(drives->count(), 4);

    choose(drives, 3);

    // 110 is ETIMEDOUT on Linux: the wait was given up, whereas the mount itself never answers
    // with an error.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"I/O error 110."}));
    EXPECT_EQ(drives->Drive(), tree.path("nas"));
    EXPECT_EQ(dirs->Directory(), tree.path("Music"));
    EXPECT_EQ(itemsOf(*files), kMusicFiles);
    EXPECT_EQ(vcl::currentFolder(), tree.path("Music"));
}

TEST_F(FileControls, TheDriveSelectorFollowsTheFolderList)
{
    show();
    // Row 0 is "/", the first line of any absolute path, and it lies on the first drive only.
    doubleClick(dirs, 0);
    EXPECT_EQ(drives->currentIndex(), 0);
    // Set from code and not by a click: the selector follows this too, back to the deeper of the
    // two drives that contain the folder.
    dirs->SetDirectory(tree.path("Music/Rock"));
    EXPECT_EQ(drives->currentIndex(), 1);
    EXPECT_EQ(drives->Drive(), tree.root());
}

}  // namespace
