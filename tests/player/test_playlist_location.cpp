// Where the remembered playlist is kept: beside the program, or, where the program's folder cannot hold
// it, in the user's data folder; one already beside the program always wins.
#include "player/PlaylistLocation.h"
#include "player/FileBytes.h"
#include "player/MainWindowFixture.h"
#include "support/Isolated.h"

#include <QFile>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Sets an environment variable for the length of a test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class PlaylistLocation : public MainWindowTest {
protected:
    // The user's own folders, apart from the program's.
    std::string user(const std::string& name) const { return userDir.path().toStdString() + "/" + name; }
    std::string dataFile() const { return user("data/vivarido/tunzel.msl"); }
    void makeProgramFolderReadOnly() const { ::chmod(dir.path().toLocal8Bit().constData(), 0555); }
    ~PlaylistLocation() override { ::chmod(dir.path().toLocal8Bit().constData(), 0755); }

    // Quits the window with Yes to the question, which saves the list.
    void quitSaving()
    {
        dialogs.answer(true);
        vcl::guarded([this] { mainWindow->Quit1Click(); });
    }

    QTemporaryDir userDir;
};

TEST_F(PlaylistLocation, AWritableProgramFolderKeepsThePlaylistBesideTheProgram)
{
    const ScopedEnvironment data("XDG_DATA_HOME", user("data"));
    createWith({"/music/a.mp3"});
    quitSaving();

    EXPECT_EQ(readBytes(playlistPath()), "/music/a.mp3\r\n");
    EXPECT_FALSE(std::filesystem::exists(user("data")));
    EXPECT_EQ(player::rememberedPlaylistPath(path("")), playlistPath());
}

TEST_F(PlaylistLocation, AReadOnlyProgramFolderKeepsThePlaylistInTheUsersDataFolder)
{
    if (isolated::rerunUnprivileged())
        return;
    const ScopedEnvironment data("XDG_DATA_HOME", user("data"));
    makeProgramFolderReadOnly();
    createWith({"/music/a.mp3", "/music/b.mp3"});
    quitSaving();

    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save the current Tunzellist?"}) << "the save worked";
    EXPECT_EQ(readBytes(dataFile()), "/music/a.mp3\r\n/music/b.mp3\r\n");
    struct stat folder {};
    ASSERT_EQ(::stat(user("data/vivarido").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "made private to the user";
    EXPECT_FALSE(std::filesystem::exists(playlistPath()));

    // The next start finds it there and offers it.
    mainWindow.reset();
    ownedDevice = std::make_unique<ScriptedMediaDevice>();
    device = ownedDevice.get();
    dialogs.answer(true);
    create();
    EXPECT_EQ(entries(), (std::vector<std::string>{"/music/a.mp3", "/music/b.mp3"}));
    EXPECT_EQ(dialogs.texts().back(), "Vivarido has located your last playlist. Load this playlist?");
}

TEST_F(PlaylistLocation, TheDataFolderIsTheHomesWhenNoValidOneIsSet)
{
    if (isolated::rerunUnprivileged())
        return;
    const ScopedEnvironment home("HOME", user("home"));
    makeProgramFolderReadOnly();
    for (const char* dataHome : {"", "relative/data"}) {
        const ScopedEnvironment data("XDG_DATA_HOME", dataHome);
        EXPECT_EQ(player::rememberedPlaylistPath(path("")), user("home/.local/share/vivarido/tunzel.msl")) << dataHome;
    }
}

TEST_F(PlaylistLocation, APlaylistBesideTheProgramWinsEvenInAReadOnlyFolder)
{
    if (isolated::rerunUnprivileged())
        return;
    const ScopedEnvironment data("XDG_DATA_HOME", user("data"));
    std::filesystem::create_directories(user("data/vivarido"));
    std::ofstream(dataFile(), std::ios::binary) << "/music/elsewhere.mp3\r\n";
    writePlaylist("/music/beside.mp3\r\n");
    makeProgramFolderReadOnly();

    dialogs.answer(true);
    createWith({});
    EXPECT_EQ(entries(), std::vector<std::string>{"/music/beside.mp3"});

    // Saving goes there too: the folder takes no new file, but the file itself may be written, so it is.
    ui(*mainWindow).ListBox1->Items().Add("/music/added.mp3");
    quitSaving();
    EXPECT_TRUE(mainWindow->quitting());
    EXPECT_EQ(readBytes(playlistPath()), "/music/beside.mp3\r\n/music/added.mp3\r\n");
    EXPECT_EQ(readBytes(dataFile()), "/music/elsewhere.mp3\r\n");
}

TEST_F(PlaylistLocation, AnInstalledCopyKeepsThePlaylistInTheUsersDataFolderWhoeverRunsIt)
{
    // A copy under /opt, where a package or an install puts one; only root may make it.
    QTemporaryDir opt(QStringLiteral("/opt/vivarido-test-XXXXXX"));
    if (!opt.isValid())
        GTEST_SKIP() << "only root can make a folder under /opt";
    ::chmod(opt.path().toLocal8Bit().constData(), 0755);
    const std::string bin = opt.path().toStdString() + "/bin/";
    std::filesystem::create_directory(bin);
    // A list that root's run of an older copy left there.
    std::ofstream(bin + "tunzel.msl", std::ios::binary) << "/music/roots.mp3\r\n";
    const ScopedEnvironment data("XDG_DATA_HOME", user("data"));
    program = bin + "vivarido";

    createWith({});
    EXPECT_TRUE(dialogs.texts().empty()) << "nothing beside the program is offered";
    EXPECT_TRUE(entries().empty());
    ui(*mainWindow).ListBox1->Items().Add("/music/a.mp3");
    quitSaving();

    EXPECT_EQ(readBytes(dataFile()), "/music/a.mp3\r\n");
    EXPECT_EQ(readBytes(bin + "tunzel.msl"), "/music/roots.mp3\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bin), std::filesystem::directory_iterator()), 1)
        << "nothing written beside the program";
    // Another user of the machine is not offered root's list either.
    EXPECT_EQ(isolated::runUnprivileged([&] { return player::rememberedPlaylistPath(bin); }), dataFile());
}

TEST_F(PlaylistLocation, InstalledFoldersAreThoseUnderUsrOrOptAndThePrefixsOwn)
{
    // The test's folder stands for a user's home; links in it lead to installed places and back.
    const std::string home = user("");
    std::filesystem::create_directories(home + "prefix/bin");
    std::filesystem::create_directories(home + "apps");
    std::filesystem::create_directory_symlink("/usr", home + "usr-link");
    std::filesystem::create_directory_symlink(home + "prefix/bin", home + "bin-link");
    const std::string prefixBin = home + "prefix/bin";
    const struct {
        std::string folder;
        bool installed;
    } cases[] = {
        {"/usr/bin/", true},
        {"/usr/local/bin/", true},
        {"/usr/games/", true},
        {"/opt/vivarido/bin/", true},
        {"/opt/", true},
        {home + "prefix/bin/", true},  // wherever the build's prefix is
        {home + "bin-link/", true},
        {home + "usr-link/bin/", true},
        {home + "prefix/", false},
        {home + "prefix/bin/tools/", false},
        {home + "apps/", false},
        {"/usrx/bin/", false},
        {"/optical/", false},
        {"/usr/../srv/music/", false},
        {"/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(player::isInstalledFolder(c.folder, prefixBin), c.installed) << c.folder;
}

}  // namespace
