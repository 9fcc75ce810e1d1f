// Files from outside taken into the playlist: read off the window's thread, then appended at once as ADD
// appends, playlist files loaded as the Open command loads them, the first appended played as PLAY plays,
// one request after another.
#include "desktop/PlaylistIntake.h"
#include "player/MainWindowFixture.h"
#include "support/Isolated.h"
#include "support/Wait.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

namespace {

using Log = std::vector<std::string>;
using desktop::PlaylistFiles;
using desktop::Taken;

// Gives each test an intake bound to its window, and a way to hand it names and wait for the
// outcome. The intake answers through a callback, so a test that looks at the list straight after
// a request sees it as it was before.
class IntakeTest : public MainWindowTest {
protected:
    // The form is passed as the parent and nothing here deletes the intake. This has to come
    // before take(), which uses the pointer set here.
    desktop::PlaylistIntake& intakeOf(TForm1& form)
    {
        intake = new desktop::PlaylistIntake(&form);
        intake->serve(form);
        return *intake;
    }
    // Takes the names and waits until they have been carried out; what came of it.
    Taken take(std::vector<std::string> names, desktop::Taking taking = {})
    {
        // The optional tells "not answered yet" from an answer that took nothing. The callback
        // writes to this local by reference, so the function has to wait before it returns.
        std::optional<Taken> taken;
        intake->take(std::move(names), dir.path().toStdString(), taking, [&](const Taken& t) { taken = t; });
        EXPECT_TRUE(testsupport::waitFor([&] { return taken.has_value(); }, 10000));
        // After a timeout an empty Taken is returned, so the calling test goes on to its own
        // checks instead of reading an optional without a value.
        return taken.value_or(Taken{});
    }

    // Null until intakeOf() has been called.
    desktop::PlaylistIntake* intake = nullptr;
};

TEST_F(IntakeTest, AFolderOfSongsJoinsInOneStepOnceReadAndUncoversTheList)
{
    TForm1& form = create();
    intakeOf(form);
    std::vector<std::string> album;
    // Twelve tracks, so that the numbers reach two digits: by bytes alone "10 Track.mp3" would
    // come before "2 Track.mp3".
    for (int track = 1; track <= 12; ++track)
        album.push_back(song("Artist/Album/" + std::to_string(track) + " Track.mp3"));
    const std::string a = song("a.mp3");
    // Counts both ways a model can announce new songs, because which one is used depends on
    // whether the list was empty. Adding thirteen songs one by one would raise it to 13.
    int insertions = 0;
    // Into an empty list the songs come as a new list, into one that holds some as rows inserted: one step.
    QObject::connect(ui(form).ListBox1->model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    QObject::connect(ui(form).ListBox1->model(), &QAbstractItemModel::modelReset, [&] { ++insertions; });

    std::optional<Taken> taken;
    // The names are relative and are looked up in the folder given second. This calls the intake
    // directly instead of take(), since the list has to be seen before the wait begins.
    intake->take({"a.mp3", "Artist"}, dir.path().toStdString(), {}, [&](const Taken& t) { taken = t; });
    EXPECT_TRUE(entries().empty()) << "read off the window's thread, not while the request is made";
    ASSERT_TRUE(testsupport::waitFor([&] { return taken.has_value(); }, 10000));

    std::vector<std::string> expected{a};
    expected.insert(expected.end(), album.begin(), album.end());
    EXPECT_EQ(entries(), expected) << "the album in track order, 10 after 9";
    EXPECT_EQ(insertions, 1) << "one step, not one for each song";
    // The song named by itself and the twelve found in the folder.
    EXPECT_EQ(taken->files, 13u);
    EXPECT_TRUE(taken->problems.empty());
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("13"));
    EXPECT_FALSE(ui(form).Panel1->isVisible());
    EXPECT_TRUE(ui(form).Mediaplayer1->Enabled());
    EXPECT_TRUE(device->log().empty()) << "taking plays nothing";
    EXPECT_FALSE(intake->busy());
}

TEST_F(IntakeTest, NamesThatGiveNothingAreToldAndWrittenToStandardErrorOnce)
{
    TForm1& form = create();
    intakeOf(form);
    // A folder that holds another empty folder, so the walk has to go down before it can say that
    // there are no media files.
    std::filesystem::create_directories(path("empty/inner"));

    ::testing::internal::CaptureStderr();
    const Taken taken = take({"missing.mp3", "empty"});
    const std::string said = ::testing::internal::GetCapturedStderr();

    const std::vector<std::string> problems = {"missing.mp3: No such file or directory",
                                               "empty: the folder holds no media files"};
    // Each line names the file as it was asked for, not the full path it was looked up under.
    EXPECT_EQ(taken.problems, problems);
    EXPECT_EQ(taken.files, 0u);
    // The same lines, each with the program's name in front and in the order of the names;
    // comparing the whole text also proves that none is written twice.
    EXPECT_EQ(said, "vivarido: " + problems[0] + "\nvivarido: " + problems[1] + "\n");
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(ui(form).Label3->text().isEmpty()) << "nothing changed, nothing refreshed";
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(IntakeTest, APlaylistFileReplacesTheListAsTheOpenCommandDoes)
{
    const std::string a = song("a.mp3");
    const std::string c = song("c.mp3");
    // Written in binary mode with a carriage return and a line feed, neither of which may end up
    // in an entry. The test does not create the files named, and the entries are expected in the
    // list all the same.
    std::ofstream(path("party.msl"), std::ios::binary) << "/music/one.mp3\r\n/music/two.mp3\r\n";
    TForm1& form = createWith({a});
    intakeOf(form);

    // The names are carried out in order: c is taken first and then goes, together with a, when
    // the playlist file replaces the list.
    take({c, path("party.msl")});
    EXPECT_EQ(entries(), (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3"})) << "what came before goes";

    // The other way round, c is appended to the list just loaded, which makes three entries.
    take({path("party.msl"), c});
    EXPECT_EQ(entries(), (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3", c}));
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("3"));

    EXPECT_TRUE(device->log().empty()) << "loading plays nothing";
}

TEST_F(IntakeTest, APlaylistFileThatCannotBeReadGoesToTheErrorReportAndChangesNothing)
{
    // The file's mode keeps out an ordinary user but not root.
    if (isolated::rerunUnprivileged())
        return;
    const std::string a = song("a.mp3");
    const std::string c = song("c.mp3");
    std::ofstream(path("locked.msl"), std::ios::binary) << "/music/one.mp3\r\n";
    ASSERT_EQ(::chmod(path("locked.msl").c_str(), 0), 0);
    createWith({a});
    intakeOf(*mainWindow);

    // Both ways of taking a playlist file must fail alike. The dialogs are cleared in each round
    // so that the single message expected belongs to that round.
    for (const auto playlists : {PlaylistFiles::ReplaceTheList, PlaylistFiles::AppendTheirEntries}) {
        dialogs.clear();
        const Taken taken = take({path("locked.msl"), c}, {.playlists = playlists});
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Cannot open file " + path("locked.msl") + "."});
        // The failure is told in a message box, so it must not be reported a second time among the
        // problems.
        EXPECT_TRUE(taken.problems.empty());
    }
    // One c for each of the two rounds. In the first round a stays too, although a playlist file
    // that could be read would have replaced the list.
    EXPECT_EQ(entries(), (std::vector<std::string>{a, c, c})) << "the list kept, the song after it taken each time";
}

TEST_F(IntakeTest, APlaylistFileTakenForItsEntriesAppendsThemAndKeepsTheList)
{
    const std::string a = song("a.mp3");
    const std::string c = song("c.mp3");
    // Holds a blank line in the middle and no line end after the last name. The first gives an
    // empty entry, and the second must not cost the last song.
    std::ofstream(path("party.msl"), std::ios::binary) << "/music/one.mp3\r\n\r\n/music/two.mp3";
    TForm1& form = createWith({a});
    intakeOf(form);
    constexpr desktop::Taking append{.playlists = PlaylistFiles::AppendTheirEntries};

    take({path("party.msl"), c}, append);
    // One entry kept, three from the playlist file, the empty one among them, and the song named
    // after it: the 5 that the label shows.
    EXPECT_EQ(entries(), (std::vector<std::string>{a, "/music/one.mp3", "", "/music/two.mp3", c}))
        << "read as the Open command reads it, blank line included";
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("5"));
    EXPECT_TRUE(device->log().empty()) << "taking plays nothing";
}

TEST_F(IntakeTest, TakeAndPlayPlaysTheFirstAppendedAndTheListGoesOnFromIt)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    const std::string c = song("c.mp3");
    TForm1& form = createWith({a});
    intakeOf(form);
    // Starts a.mp3, so that taking and playing has a running song to stop and close first.
    // Clearing the log leaves only the commands that the request causes.
    ui(form).BitBtn1->click();
    device->clearLog();

    take({b, c}, {.playFirst = true});

    EXPECT_EQ(device->log(), (Log{"stop", "close", "openFile " + b, "play"}));
    // The list held one entry at index 0, so the first one appended stands at index 1. The current
    // song and the selection must both move there, or NEXT would go on from the wrong place.
    EXPECT_EQ(CurrentSong, 1);
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(timerOn());
    // NEXT goes from index 1 to index 2, the second song of the same request.
    ui(form).BitBtn3->click();
    EXPECT_EQ(device->openName(), c);
}

TEST_F(IntakeTest, ATakenSongThatCannotPlaySaysSoAndTheNextIsTried)
{
    const std::string broken = brokenSong("broken.mp3");
    const std::string good = song("good.mp3");
    TForm1& form = create();
    intakeOf(form);

    take({broken, good}, {.playFirst = true});
    // The answer says that the names have joined; what follows from the song that failed gets its
    // time here.
    settle();

    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Having trouble playing song."});
    EXPECT_EQ(device->openName(), good);
}

TEST_F(IntakeTest, RequestsJoinInTheOrderTheyCame)
{
    TForm1& form = create();
    intakeOf(form);
    std::vector<std::string> big;
    // Forty folders of five tracks, 200 songs, built in number order, which is also the order the
    // walk gives: folder 10 after folder 9.
    for (int folder = 0; folder < 40; ++folder)
        for (int track = 1; track <= 5; ++track)
            big.push_back(song("big/" + std::to_string(folder) + "/" + std::to_string(track) + ".mp3"));
    const std::string one = song("one.mp3");
    const std::string two = song("small/two.mp3");
    std::vector<int> done;

    // The slowest request goes first. If requests were read side by side and joined as they
    // finished, the single file of the second one could overtake the 200 songs of the first. The
    // names are absolute, so the folder for relative names is left empty.
    intake->take({path("big")}, {}, {}, [&](const Taken&) { done.push_back(1); });
    intake->take({one}, {}, {}, [&](const Taken&) { done.push_back(2); });
    intake->take({path("small")}, {}, {}, [&](const Taken&) { done.push_back(3); });
    ASSERT_TRUE(testsupport::waitFor([&] { return done.size() == 3; }, 10000));

    std::vector<std::string> expected = big;
    expected.push_back(one);
    expected.push_back(two);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
}

TEST_F(IntakeTest, RequestsTakenBeforeAWindowIsServedJoinItOnceServedInOrder)
{
    // As the program starts: its names are read while the window is being made.
    desktop::PlaylistIntake early;
    const std::string one = song("one.mp3");
    const std::string two = song("Album/2.mp3");
    std::vector<std::string> told;
    // The first request asks for playing and the second does not, so the song open at the end must
    // still be the first one.
    early.take({"one.mp3"}, dir.path().toStdString(), {.playFirst = true}, [&](const Taken&) { told.push_back("one"); });
    early.take({path("Album")}, {}, {}, [&](const Taken&) { told.push_back("album"); });
    // Gives the reading time to finish, so the empty answer list shows that the requests wait for
    // a window and not merely for the disk.
    settle();
    EXPECT_TRUE(told.empty()) << "nothing to join yet";

    TForm1& form = create();
    early.serve(form);
    ASSERT_TRUE(testsupport::waitFor([&] { return told.size() == 2; }, 10000));

    EXPECT_EQ(entries(), (std::vector<std::string>{one, two}));
    EXPECT_EQ(told, (std::vector<std::string>{"one", "album"}));
    EXPECT_EQ(device->openName(), one);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("2"));
}

// Other programs may ask faster than folders are read: only a few of their requests wait; the user's own
// (a drop) always does.
TEST_F(IntakeTest, AnotherProgramsRequestFindingTooManyWaitingIsRefusedAtOnce)
{
    desktop::PlaylistIntake early;  // not serving yet, so that what it takes waits
    std::vector<std::string> names;
    std::vector<std::string> told;
    const desktop::Taking remote{.fromAnotherProgram = true};
    // Runs one time more than the number allowed to wait. The answers below show that number to be
    // 4: requests 0 to 3 wait and request 4 is refused. The index is captured by value because the
    // callbacks of the waiting ones run long after the loop.
    for (std::size_t i = 0; i <= desktop::kMostWaitingFromOthers; ++i) {
        names.push_back(song("remote " + std::to_string(i) + ".mp3"));
        early.take({names.back()}, {}, remote, [&told, i](const Taken& t) {
            told.push_back(std::to_string(i) + (t.refused ? " refused" : " taken"));
        });
    }
    const std::string own = song("dropped.mp3");
    ::testing::internal::CaptureStderr();
    // The list of waiting requests is still full, so this one is refused too. The capture began
    // after the loop and therefore holds the line of this refusal alone.
    early.take({names.back()}, {}, remote, [&](const Taken& t) { told.push_back(t.refused ? "again refused" : "?"); });
    // Comes without the mark of another program, so the full waiting list does not turn it away.
    early.take({own}, {}, {}, [&](const Taken&) { told.push_back("dropped taken"); });
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(told, (std::vector<std::string>{"4 refused", "again refused"})) << "refused at once, before any joins";
    EXPECT_EQ(said, "vivarido: too many files from other programs are waiting to be read; these are refused\n");

    TForm1& form = create();
    early.serve(form);
    // Five requests from the loop, the one tried again and the dropped one: each is answered
    // exactly once, refused or taken.
    ASSERT_TRUE(testsupport::waitFor([&] { return told.size() == 7; }, 10000));
    EXPECT_EQ(told, (std::vector<std::string>{"4 refused", "again refused", "0 taken", "1 taken", "2 taken", "3 taken",
                                              "dropped taken"}));
    EXPECT_EQ(entries(), (std::vector<std::string>{names[0], names[1], names[2], names[3], own}));
}

TEST_F(IntakeTest, NothingJoinsOnceTheWindowQuits)
{
    TForm1& form = createWith({song("a.mp3")});
    intakeOf(form);
    song("b.mp3");
    // Answers the question that quitting asks.
    dialogs.answer(false);
    std::optional<Taken> taken;

    // Quitting follows in the same handler-free stretch, before the event loop turns again, so the
    // request is still under way when the window begins to quit.
    intake->take({path("b.mp3")}, {}, {}, [&](const Taken& t) { taken = t; });
    form.Quit1Click();
    // The callback is called even though nothing joins; a caller waiting for its answer is not
    // left hanging.
    ASSERT_TRUE(testsupport::waitFor([&] { return taken.has_value(); }, 10000));

    EXPECT_EQ(entries(), std::vector<std::string>{path("a.mp3")});
    EXPECT_EQ(taken->files, 0u);
}

}  // namespace
