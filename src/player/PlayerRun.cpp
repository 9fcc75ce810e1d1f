// The program's run after the main window's creation.
#include "player/PlayerRun.h"

#include "about/About.h"
#include "chooser/Unit2.h"
#include "platform/vcl/Application.h"
#include "player/Unit1.h"

int runPlayer(TForm1& form1, shell::WebOpener& webOpener, const std::function<void()>& serveDesktop)
{
    if (form1.quitting())
        return 0;
    // The run owns the other two windows: made hidden after the main window, released when the loop has
    // ended, which Quit does only once a modal showing of the chooser has ended.
    TForm2 chooser(form1, &form1);
    TAboutBox aboutBox(webOpener, &form1);

    form1.show();
    serveDesktop();
    return vcl::Application::instance()->run();
}
