// Program entry: the application object, the windows in their order, then the message loop.
#include "desktop/CommandLine.h"
#include "desktop/DesktopSession.h"
#include "desktop/FileList.h"
#include "desktop/PlaylistIntake.h"
#include "platform/media/DeferredMediaDevice.h"
#include "platform/media/GstMediaModule.h"
#include "platform/mixer/AlsaMixer.h"
#include "platform/shell/QtNotifyIconShell.h"
#include "platform/shell/WebOpener.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Folders.h"
#include "platform/vcl/Fonts.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/Pictures.h"
#include "platform/vcl/StandardError.h"
#include "platform/vcl/StartupFailure.h"
#include "platform/vcl/WindowSystem.h"
#include "player/PlayerRun.h"
#include "player/Unit1.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    // Help, the version and a command line that is not understood are answered before anything else: no
    // display, window or playlist is needed for them.
    const desktop::CommandLine commandLine =
        desktop::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto exitCode = desktop::answerWithoutPlayer(commandLine, stdout, stderr))
        return *exitCode;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    // The names to open are the system's bytes, relative ones from here: the chooser moves the current folder.
    const std::string workingFolder = vcl::currentFolder();
    // A song named to play at once is opened while the window is made, so that it sounds as soon as it can.
    const std::string firstSong = desktop::songNamedFirst(commandLine.names, workingFolder);
    media::GstWarmUp mediaWarmUp(executable, firstSong);

    // Two slow readings that need no window run on worker threads while this one connects to the display and
    // gets ready: the font configuration, which the first text measured needs, and the default mixer, which the
    // main window opens. On a machine with two cores this brings the window up sooner.
    std::jthread fontConfiguration(vcl::loadFontConfiguration);
    vcl::tellQtMessagesOnStandardError();
    std::optional<vcl::DisplayRequired> displayRequired(std::in_place);
    // Qt is given none of the command line's arguments: every one of them is the player's, so Qt's own options
    // cannot take a name. It is given only the platform the player asks for, where it asks for one.
    std::string platform = vcl::preferredPlatform(&std::getenv);
    char platformOption[] = "-platform";
    std::vector<char*> qtArguments{argv[0]};
    if (!platform.empty())
        qtArguments.insert(qtArguments.end(), {platformOption, platform.data()});
    int qtArgc = static_cast<int>(qtArguments.size());
    qtArguments.push_back(nullptr);
    QApplication qtApplication(qtArgc, qtArguments.data());
    displayRequired.reset();
    // Before anything can ask a question that nobody would see.
    if (!vcl::hasDisplay()) {
        vcl::reportStartupFailure(vcl::EDisplayError());
        return 1;
    }
    // Whether another player already runs is learnt while the program gets ready to make its window; with a
    // song to open ahead it is asked at once, since only the start that plays the song opens it.
    desktop::DesktopSession desktopSession([] { return QDBusConnection::sessionBus(); });
    if (!firstSong.empty())
        mediaWarmUp.letOpen(!desktopSession.anotherPlayerRuns());
    mixer::AlsaMixer mixer;  // after the application object: its devices listen through the event loop
    mixer.openDefaultAhead();

    // The window only hides on close; the program ends through Quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Window lists and notification areas draw it at 64 pixels or less.
    QApplication::setWindowIcon(QIcon(vcl::loadPicture(QStringLiteral(":/icons/vivarido-64.png"))));

    vcl::QtMessageDialogs dialogs;
    vcl::Application application(dialogs, vcl::applicationTitle(executable));

    vcl::QtOpenDialog openDialog;
    shell::QtNotifyIconShell trayShell;
    shell::QtWebOpener webOpener;

    // Laying out the window measures text, and Qt would then load the font configuration itself: two threads
    // loading it at once each build one, and the copy that loses is not wholly freed.
    fontConfiguration.join();
    // A second start hands its files to the running player and ends before it makes a window or shows an icon.
    // It reads its names itself, so that what gives nothing is said here, in the user's terminal.
    if (desktopSession.anotherPlayerRuns()) {
        const desktop::FileList opened = desktop::listFiles(commandLine.names, workingFolder);
        desktop::reportProblems(opened.problems);
        return desktopSession.handOver(opened) ? 0 : 1;
    }
    // Files from outside are read off the window's thread, and join its list once it is there. This start's
    // names are read while the window is made, so that a few files are in its list as it appears.
    desktop::PlaylistIntake intake;
    if (!commandLine.names.empty())
        intake.take(commandLine.names, workingFolder, {.playFirst = true});
    std::unique_ptr<TForm1> form1;
    try {
        auto mediaDevice = std::make_unique<media::DeferredMediaDevice>(
            media::GstModuleLoader(executable, {.synth = &mixer.softwareSynth()},
                                   [](const std::string& line) { vcl::tellStandardError(line); }));
        form1 = std::make_unique<TForm1>(
            MainWindowServices{std::move(mediaDevice), &openDialog, &trayShell, &mixer, executable});
    } catch (const std::exception& error) {
        vcl::reportStartupFailure(error);
        return 1;
    }
    openDialog.setOwner(form1.get());
    return runPlayer(*form1, webOpener, [&] { desktopSession.attach(*form1, intake); });
}
