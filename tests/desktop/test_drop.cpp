// Files and folders dropped on the main window, as a file manager drops them.
#include "desktop/DropTarget.h"
#include "desktop/PlaylistIntake.h"
#include "player/MainWindowFixture.h"
#include "support/FuseMounts.h"
#include "support/Isolated.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace {

// Sends drag and drop events straight to the main window and checks what joins the list, what is
// refused and what the user is told. A test makes its files, calls window() once, wraps addresses
// with uriList() and hands them to drop(), which lets go only if the drag was accepted. The files
// are read after the drop has been answered, so settleDrops() comes before any look at the
// finished list. The last two tests drop a folder with a mount in it that does not answer. The
// caller owns the data that uriList() returns.
QMimeData* uriList(const std::vector<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
    return data;
}

// The path must be absolute: a relative one gives an address such as file:x.mp3, which names no
// local file.
QUrl fileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

class DropTest : public MainWindowTest {
protected:
    TForm1& window(const std::vector<std::string>& entries = {})
    {
        TForm1& form = createWith(entries);
        // The window is the intake's parent and deletes it, so the pointer kept in the fixture is
        // good only while the window lives.
        intake = new desktop::PlaylistIntake(&form);
        intake->serve(form);
        new desktop::DropTarget(form, *intake);
        form.show();
        return form;
    }
    // Waits until what was dropped has been read and has joined the list.
    void settleDrops()
    {
        // A read that takes longer than ten seconds fails the test here, but the checks after it
        // still run.
        EXPECT_TRUE(testsupport::waitFor([&] { return !intake->busy(); }, 10000));
    }

    // Drags the data over the window's list; true when the window would take it.
    bool dragOver(TForm1& form, const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent enter(QPoint(100, 200), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        lastAction = enter.dropAction();
        return enter.isAccepted();
    }
    // Drags the data over the window and, where it would take it, lets go; true when it took the drop.
    bool drop(TForm1& form, const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        // A real drag cannot be dropped where it was refused. No drop event is sent then, and
        // lastAction keeps what the drag left in it.
        if (!dragOver(form, data, actions))
            return false;
        QDropEvent event(QPointF(100, 200), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &event);
        lastAction = event.dropAction();
        return event.isAccepted();
    }

    // The action the window chose for the last event sent. Copy and move are both offered unless a
    // test says otherwise, so a copy here is the window's own choice.
    Qt::DropAction lastAction = Qt::IgnoreAction;
    desktop::PlaylistIntake* intake = nullptr;
};

TEST_F(DropTest, TwoFilesAndAFolderJoinThePlaylistAsADDAddsThemWithoutPlaying)
{
    const std::string first = song("first.mp3");
    const std::string x = song("x.wav");
    std::filesystem::create_directory(path("album"));
    // Made in the wrong order and with a picture among them, so the list shows that the folder's
    // songs are sorted and that the picture is left out.
    for (const char* name : {"album/02 two.mp3", "album/01 one.mp3", "album/cover.jpg"})
        song(name);
    const std::string y = song("y.mid");
    TForm1& form = window({first});
    const std::unique_ptr<QMimeData> data(uriList({fileUrl(x), fileUrl(path("album")), fileUrl(y)}));

    EXPECT_TRUE(drop(form, *data));
    EXPECT_EQ(lastAction, Qt::CopyAction) << "taken as a copy, so the file manager keeps the files";
    settleDrops();

    // The folder opens out where it stood in the drop, between x and y. With the song already
    // there that makes 1 + 1 + 2 + 1 = 5 entries.
    const std::vector<std::string> expected = {first, x, path("album/01 one.mp3"), path("album/02 two.mp3"), y};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("5"));
    EXPECT_FALSE(ui(form).Panel1->isVisible());
    EXPECT_TRUE(ui(form).Mediaplayer1->Enabled());
    EXPECT_TRUE(device->log().empty()) << "nothing starts";
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DropTest, TodaysKindsAndAnotherPlayersPlaylistJoinThePlaylist)
{
    std::filesystem::create_directory(path("album"));
    for (const char* name : {"album/4.m4a", "album/2.ogg", "album/3.opus", "album/1.flac"})
        song(name);
    std::filesystem::create_directory(path("lists"));
    const std::string first = song("lists/first.wv");
    // Names in the playlist count from its own folder, lists: first.wv is lists/first.wv, and
    // ../album/3.opus is entered as album/3.opus with the dots resolved. The lines that start with
    // # give no entries.
    std::ofstream(path("lists/mix.m3u8")) << "#EXTM3U\n#EXTINF:1,First\nfirst.wv\n../album/3.opus\n";
    TForm1& form = window();
    const std::unique_ptr<QMimeData> data(uriList({fileUrl(path("album")), fileUrl(path("lists/mix.m3u8"))}));

    EXPECT_TRUE(drop(form, *data));
    settleDrops();

    // 3.opus stands here twice, once from the folder and once from the playlist, since duplicates
    // are kept: 4 + 2 = 6.
    const std::vector<std::string> expected = {path("album/1.flac"), path("album/2.ogg"), path("album/3.opus"),
                                               path("album/4.m4a"), first, path("album/3.opus")};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("6"));
    EXPECT_TRUE(device->log().empty()) << "nothing starts";
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DropTest, EveryPartOfTheWindowLeavesDropsToIt)
{
    // A drop goes to the innermost widget that takes drops under the pointer; none of the window's own do.
    TForm1& form = window();
    EXPECT_TRUE(form.acceptDrops());
    // The search goes through the whole tree below the window, so parts nested in other parts are
    // checked too.
    for (const QWidget* part : form.findChildren<QWidget*>())
        EXPECT_FALSE(part->acceptDrops()) << part->metaObject()->className();
}

TEST_F(DropTest, AnythingButLocalFilesIsRefused)
{
    const std::string x = song("x.mp3");
    TForm1& form = window();
    // One foreign address refuses the whole drag, even beside a local file, as the second case
    // shows. The third has the file scheme but names another host, so its path says nothing about
    // this machine.
    const std::vector<std::vector<QUrl>> refused = {
        {QUrl(QStringLiteral("http://example.org/song.mp3"))},
        {fileUrl(x), QUrl(QStringLiteral("https://example.org/other.mp3"))},
        {QUrl(QStringLiteral("file://otherhost/music/song.mp3"))},
    };
    for (const auto& urls : refused) {
        const std::unique_ptr<QMimeData> data(uriList(urls));
        EXPECT_FALSE(dragOver(form, *data)) << urls.front().toString().toStdString();
        EXPECT_FALSE(drop(form, *data)) << urls.front().toString().toStdString();
    }
    QMimeData text;
    // The text is the path of a file that exists, so it is refused for its kind and not for a
    // missing file.
    text.setText(QString::fromStdString(x));
    EXPECT_FALSE(dragOver(form, text)) << "plain text is not a file";

    const std::unique_ptr<QMimeData> onlyMove(uriList({fileUrl(x)}));
    EXPECT_FALSE(dragOver(form, *onlyMove, Qt::MoveAction)) << "a move would let the file manager delete the file";

    EXPECT_TRUE(entries().empty());
    // Panel1 is hidden once the list has entries, so seeing it confirms that nothing was added.
    EXPECT_TRUE(ui(form).Panel1->isVisible());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DropTest, AFileThatHasGoneMeanwhileIsReportedAndTheRestTaken)
{
    const std::string x = song("x.mp3");
    TForm1& form = window();
    // The missing file comes first: a reader that stopped at the first problem would leave the
    // list empty.
    const std::unique_ptr<QMimeData> data(uriList({fileUrl(path("gone.mp3")), fileUrl(x)}));

    EXPECT_TRUE(drop(form, *data));
    settleDrops();

    EXPECT_EQ(entries(), std::vector<std::string>{x});
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().kind, ShownBox::ErrorReport);
    EXPECT_EQ(dialogs.shown().front().text, path("gone.mp3") + ": No such file or directory.");
}

TEST_F(DropTest, ADroppedPlaylistGivesItsEntriesAndTheListIsKept)
{
    const std::string first = song("first.mp3");
    const std::string x = song("x.mp3");
    const std::string y = song("y.mp3");
    // The test makes no such songs: the entries of this kind of playlist are taken as written,
    // without a look at the disk. The carriage returns belong to the line ends and must not end up
    // in the names.
    std::ofstream(path("party.MSL"), std::ios::binary) << "/music/one.mp3\r\n/music/two.mp3\r\n";
    TForm1& form = window({first});
    const std::unique_ptr<QMimeData> data(uriList({fileUrl(x), fileUrl(path("party.MSL")), fileUrl(y)}));

    EXPECT_TRUE(drop(form, *data));
    settleDrops();

    // The playlist's entries take its place between x and y, and the song that was in the list
    // stays at the top.
    const std::vector<std::string> expected = {first, x, "/music/one.mp3", "/music/two.mp3", y};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("5"));
    EXPECT_TRUE(device->log().empty()) << "nothing starts";
    EXPECT_TRUE(dialogs.shown().empty());
}

// A dropped playlist that cannot be read, or holds none, is said in one line of its own, in the box and on
// standard error; the rest of the drop is taken.
TEST_F(DropTest, APlaylistThatCannotBeReadIsSaidInOneLineAndTheRestTaken)
{
    const std::string first = song("first.mp3");
    const std::string x = song("x.mp3");
    // This file opens without trouble, but reading it from the start fails with an input/output
    // error. Taking away the read permission would not do the same, since root can read such a
    // file. The name of the link, not of its target, decides which kind of playlist it is taken
    // for.
    std::filesystem::create_symlink("/proc/self/mem", path("memory.m3u"));
    std::filesystem::create_symlink("/proc/self/mem", path("memory.msl"));
    // 64 << 20 is 67108864 bytes in a single line without an end, so the reader has to give up
    // after its first megabyte and not take in the whole file.
    std::ofstream(path("huge.m3u"), std::ios::binary) << std::string(64 << 20, 'x');
    TForm1& form = window({first});
    const std::unique_ptr<QMimeData> data(
        uriList({fileUrl(path("memory.m3u")), fileUrl(path("huge.m3u")), fileUrl(x), fileUrl(path("memory.msl"))}));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(drop(form, *data));
    settleDrops();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(entries(), (std::vector<std::string>{first, x}));
    const std::string memory = path("memory.m3u") + ": Input/output error";
    const std::string huge = path("huge.m3u") + ": not a playlist: no entry in its first megabyte";
    // Standard error gets one line for each playlist, in the order of the drop.
    EXPECT_EQ(said, "vivarido: " + memory + "\nvivarido: " + huge + "\nvivarido: " + path("memory.msl") +
                        ": Input/output error\n");
    // Three problems make two boxes: one for memory.msl alone, and one that the two m3u files
    // share.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown().front().text, "Stream read error.") << "our own playlist, as the Open command reads it";
    // Each file has its own line in the shared box, and the full stop comes only after the last.
    EXPECT_EQ(dialogs.shown().back().text, memory + "\n" + huge + ".");
}

TEST_F(DropTest, AnAddressThatHidesALineBreakOrANulInItsNameIsRefusedInOneLine)
{
    const std::string x = song("x.mp3");
    const std::string good = song("good.mp3");
    // With %00 the system would read the name only up to the NUL and find x.mp3, which exists, so
    // the name itself has to be refused.
    const struct {
        const char* escape;
        const char* shown;
        const char* problem;
    } cases[] = {
        {"%00", "\\x00", "a file name with a NUL character cannot be added to the playlist"},
        {"%0A", "\\x0A", "a file name with a line break cannot be added to the playlist"},
        {"%0D", "\\x0D", "a file name with a line break cannot be added to the playlist"},
    };
    TForm1& form = window();
    for (const auto& c : cases) {
        // The boxes are counted afresh for each case, while the list is left to grow.
        dialogs.clear();
        // The escape is added to the finished address so that it is decoded as one character:
        // x.mp3%0A becomes x.mp3 and a line break. Added to the path before fileUrl(), its percent
        // sign would be encoded as %25 and the name would hold the three characters as they stand.
        const QUrl hiding(QString::fromStdString(fileUrl(x).toString(QUrl::FullyEncoded).toStdString() + c.escape));
        const std::unique_ptr<QMimeData> data(uriList({hiding, fileUrl(good)}));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(drop(form, *data));
        settleDrops();
        const std::string said = ::testing::internal::GetCapturedStderr();

        // The character is shown as an escape, x.mp3\x0A, which keeps the report on one line.
        const std::string problem = x + c.shown + ": " + c.problem;
        EXPECT_EQ(said, "vivarido: " + problem + "\n") << c.escape;
        ASSERT_EQ(dialogs.shown().size(), 1u) << c.escape;
        EXPECT_EQ(dialogs.shown().front().text, problem + ".");
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{good, good, good})) << "only the good file each time";
}

// A library of a few thousand songs: read off the window's thread and joined once, in order.
TEST_F(DropTest, ALibraryJoinsOnceReadInOneStepInOrder)
{
    std::vector<std::string> library;
    // 20 artists with 10 albums of 10 tracks are 2000 songs, 2001 with the first. The loops run in
    // number order, so the vector is already the expected order; sorted as plain text, Artist 10
    // would come before Artist 2.
    for (int artist = 1; artist <= 20; ++artist)
        for (int album = 1; album <= 10; ++album)
            for (int track = 1; track <= 10; ++track)
                library.push_back(song("Music/Artist " + std::to_string(artist) + "/Album " + std::to_string(album) +
                                       "/" + std::to_string(track) + " Song.mp3"));
    const std::string first = song("first.mp3");
    TForm1& form = window({first});
    int insertions = 0;
    // The model sends this signal once for each block of rows, however long the block, so a count
    // of 1 means that all the songs joined in one insertion. It is connected after the window was
    // made, so the first song is not counted.
    QObject::connect(ui(form).ListBox1->model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    const std::unique_ptr<QMimeData> data(uriList({fileUrl(path("Music"))}));

    EXPECT_TRUE(drop(form, *data));
    EXPECT_EQ(entries(), std::vector<std::string>{first}) << "the drop is answered before the library is read";
    settleDrops();

    std::vector<std::string> expected{first};
    expected.insert(expected.end(), library.begin(), library.end());
    EXPECT_EQ(entries(), expected) << "artists, albums and tracks as numbers: 2 before 10";
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("2001"));
    EXPECT_TRUE(device->log().empty()) << "nothing starts";
    EXPECT_TRUE(dialogs.shown().empty());
}

// A share whose server has stopped answering, met in the middle of a dropped folder: the walk waits for it,
// the window does not; a later drop waits behind the walk; when the share gives up, what could be read joins,
// then the later drop.
TEST_F(DropTest, AShareThatStopsAnsweringHoldsTheWalkNotTheWindow)
{
    // True in the process that started the test, once a child has run it with mounts of its own;
    // the rest of the body is for the child. The child has sixty seconds.
    if (isolated::rerunWithPrivateMounts(std::chrono::seconds(60)))
        return;
    const std::string playing = song("playing.mp3");
    const std::string one = song("Music/A/1.mp3");
    std::filesystem::create_directories(path("Music/B"));
    const std::string three = song("Music/C/3.mp3");
    const std::string later = song("later.mp3");
    // The mount lies between A and C, so the walk gets stuck with one song found and one still
    // ahead. It is held by a pointer so that the test can end it midway.
    auto dead = std::make_unique<DeadMount>(path("Music/B"));
    if (!dead->mounted())
        GTEST_SKIP() << "this machine lets no test mount a file system in user space: " << dead->failure();
    TForm1& form = window({playing});
    // A song is playing before the drop, so the test can see that playback and its controls are
    // not held up.
    ui(form).BitBtn1->click();
    ASSERT_EQ(device->mode(), media::Mode::Playing);
    const std::unique_ptr<QMimeData> music(uriList({fileUrl(path("Music"))}));
    const std::unique_ptr<QMimeData> second(uriList({fileUrl(later)}));
    ::testing::internal::CaptureStderr();

    EXPECT_TRUE(drop(form, *music));
    EXPECT_TRUE(drop(form, *second));

    // The loop runs: a timer fires, the icon's menu pauses and resumes, the song goes on.
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    EXPECT_TRUE(testsupport::waitFor([&] { return fired; }, 10000));
    // The same menu entry pauses and resumes, so it is triggered twice.
    QAction* pause = ui(form).PopupMenu1->actions()[1];
    // Triggered from a timer and not called directly, so that the click too needs a running loop.
    QTimer::singleShot(0, pause, &QAction::trigger);
    EXPECT_TRUE(testsupport::waitFor([&] { return device->mode() == media::Mode::Paused; }, 10000));
    QTimer::singleShot(0, pause, &QAction::trigger);
    EXPECT_TRUE(testsupport::waitFor([&] { return device->mode() == media::Mode::Playing; }, 10000));
    EXPECT_EQ(device->openName(), playing);
    EXPECT_EQ(entries(), std::vector<std::string>{playing}) << "neither drop has joined while the walk waits";
    EXPECT_TRUE(intake->busy());

    // Ending the mount makes the walk's pending read fail, and the walk goes on to C.
    dead.reset();
    settleDrops();
    const std::string said = ::testing::internal::GetCapturedStderr();

    // B gives only a report. The song behind it still joins, and the second drop comes after the
    // whole of the first.
    EXPECT_EQ(entries(), (std::vector<std::string>{playing, one, three, later}));
    // Only the start of the line is looked for, which leaves open the error that follows the
    // folder's name.
    EXPECT_NE(said.find("vivarido: " + path("Music/B") + ": "), std::string::npos) << said;
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("4"));
}

// Quit while a walk waits for a share that does not answer: the player quits as always, and nothing waits
// for the walk.
TEST_F(DropTest, QuitDuringAWalkThatWaitsEndsAsAlways)
{
    if (isolated::rerunWithPrivateMounts(std::chrono::seconds(60)))
        return;
    std::filesystem::create_directories(path("Music/B"));
    // Stays mounted until the end of the test, so nothing frees the walk before the window has
    // gone.
    const DeadMount dead(path("Music/B"));
    if (!dead.mounted())
        GTEST_SKIP() << "this machine lets no test mount a file system in user space: " << dead.failure();
    TForm1& form = window({song("a.mp3")});
    const std::unique_ptr<QMimeData> music(uriList({fileUrl(path("Music"))}));
    EXPECT_TRUE(drop(form, *music));
    bool fired = false;
    // The wait gives the walk time to reach the mount before Quit is chosen.
    QTimer::singleShot(50, [&] { fired = true; });
    EXPECT_TRUE(testsupport::waitFor([&] { return fired; }, 10000));
    // Set beforehand, because Quit1Click() asks its question and takes the answer before it
    // returns. False declines to save, so no file name is needed.
    dialogs.answer(false);

    form.Quit1Click();

    EXPECT_TRUE(application.terminated());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save the current Tunzellist?"});
    EXPECT_EQ(entries(), std::vector<std::string>{path("a.mp3")});
    // The window goes, and its intake with it, while the walk still waits: a wait for it would hold the
    // child past its bound, which fails the test.
    mainWindow.reset();
}

}  // namespace
