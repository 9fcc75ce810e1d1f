// Program entry: the application object, the windows in their order, then the message loop.
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageDialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApplication(argc, argv);
    vcl::QtMessageDialogs dialogs;
    vcl::Application application(dialogs,
                                 vcl::applicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    return application.run();
}
