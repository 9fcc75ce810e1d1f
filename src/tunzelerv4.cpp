// Program entry: the application object, the windows in their order, then the message loop.
#include "platform/media/GstMediaDevice.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/OpenDialog.h"
#include "player/Unit1.h"

#include <QApplication>

#include <filesystem>

int main(int argc, char** argv)
{
    QApplication qtApplication(argc, argv);
    // The window only hides on close; the program ends through Quit.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    vcl::QtMessageDialogs dialogs;
    vcl::Application application(dialogs, vcl::applicationTitle(executable));

    vcl::QtOpenDialog openDialog;
    TForm1 form1({std::make_unique<media::GstMediaDevice>(), &openDialog, executable});
    form1.show();
    return application.run();
}
