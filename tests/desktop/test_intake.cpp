// Files from outside taken into the playlist: appended as ADD appends, playlist files loaded as the
// Open command loads them, the first appended played as PLAY plays.
#include "desktop/PlaylistIntake.h"
#include "player/MainWindowFixture.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

using Log = std::vector<std::string>;

TEST_F(MainWindowTest, TakenFilesAreAppendedCountedAndUncoverTheList)
{
    TForm1& form = create();
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");

    EXPECT_EQ(desktop::takeIntoPlaylist(form, {a, b}), 0);

    EXPECT_EQ(entries(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("2"));
    EXPECT_FALSE(ui(form).Panel1->isVisible());
    EXPECT_TRUE(ui(form).Mediaplayer1->Enabled());
    EXPECT_EQ(desktop::takeIntoPlaylist(form, {}), -1);
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("2"));
}

TEST_F(MainWindowTest, APlaylistFileReplacesTheListAsTheOpenCommandDoes)
{
    const std::string a = song("a.mp3");
    const std::string c = song("c.mp3");
    std::ofstream(path("party.msl"), std::ios::binary) << "/music/one.mp3\r\n/music/two.mp3\r\n";
    TForm1& form = createWith({a});

    EXPECT_EQ(desktop::takeIntoPlaylist(form, {c, path("party.msl")}), -1) << "nothing appended after the load";
    EXPECT_EQ(entries(), (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3"}));

    EXPECT_EQ(desktop::takeIntoPlaylist(form, {path("party.msl"), c}), 2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3", c}));
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("3"));

    // One that cannot be read is reported, and the list is left as it was.
    EXPECT_EQ(desktop::takeIntoPlaylist(form, {path("missing.msl")}), -1);
    EXPECT_EQ(entries().size(), 3u);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Cannot open file " + path("missing.msl") + "."});
    EXPECT_TRUE(device->log().empty()) << "loading plays nothing";
}

TEST_F(MainWindowTest, APlaylistFileTakenForItsEntriesAppendsThemAndKeepsTheList)
{
    const std::string a = song("a.mp3");
    const std::string c = song("c.mp3");
    std::ofstream(path("party.msl"), std::ios::binary) << "/music/one.mp3\r\n\r\n/music/two.mp3";
    TForm1& form = createWith({a});
    constexpr auto append = desktop::PlaylistFiles::AppendTheirEntries;

    EXPECT_EQ(desktop::takeIntoPlaylist(form, {path("party.msl"), c}, append), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{a, "/music/one.mp3", "", "/music/two.mp3", c}))
        << "read as the Open command reads it, blank line included";
    EXPECT_EQ(ui(form).Label3->text(), QStringLiteral("5"));

    // One that cannot be read is reported and adds nothing; the rest is still taken.
    EXPECT_EQ(desktop::takeIntoPlaylist(form, {path("missing.msl"), a}, append), 5);
    EXPECT_EQ(entries().size(), 6u);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Cannot open file " + path("missing.msl") + "."});
    EXPECT_TRUE(device->log().empty()) << "taking plays nothing";
}

TEST_F(MainWindowTest, TakeAndPlayPlaysTheFirstAppendedAndTheListGoesOnFromIt)
{
    const std::string a = song("a.mp3");
    const std::string b = song("b.mp3");
    const std::string c = song("c.mp3");
    TForm1& form = createWith({a});
    ui(form).BitBtn1->click();
    device->clearLog();

    desktop::takeAndPlay(form, {b, c});

    EXPECT_EQ(device->log(), (Log{"stop", "close", "openFile " + b, "play"}));
    EXPECT_EQ(CurrentSong, 1);
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(timerOn());
    ui(form).BitBtn3->click();
    EXPECT_EQ(device->openName(), c);
}

TEST_F(MainWindowTest, ATakenSongThatCannotPlaySaysSoAndTheNextIsTried)
{
    const std::string broken = brokenSong("broken.mp3");
    const std::string good = song("good.mp3");
    TForm1& form = create();

    desktop::takeAndPlay(form, {broken, good});
    settle();

    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Having trouble playing song."});
    EXPECT_EQ(device->openName(), good);
}

}  // namespace
