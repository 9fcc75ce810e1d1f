// The program's run after the main window's creation.
#include "player/PlayerRun.h"

#include "about/About.h"
#include "chooser/Unit2.h"
#include "platform/vcl/Application.h"
#include "player/Unit1.h"

#include <memory>

int runPlayer(TForm1& form1, shell::WebOpener& webOpener, const std::function<void()>& serveDesktop)
{
    if (form1.Quitting())
        return 0;
    new TForm2(form1, &form1);  // Quit releases the chooser
    const auto aboutBox = std::make_unique<TAboutBox>(webOpener, &form1);

    form1.show();
    serveDesktop();
    const int exitCode = vcl::Application::instance()->run();
    delete Form2;
    return exitCode;
}
