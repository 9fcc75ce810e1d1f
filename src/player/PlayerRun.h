// The program's run once its main window stands: the other windows, the desktop, the message loop.
#pragma once

#include <functional>

class TForm1;

namespace shell {
class WebOpener;
}

// Makes the song chooser and the About window, shows the main window, lets serveDesktop hook it up to the
// desktop, and runs the message loop until Quit; returns the exit code. The chooser and the About window
// live exactly as long as this run: it is their one owner. The main window's start-up question runs a loop
// of its own, in which the icon's menu works: a Quit chosen there has released the media player control and
// ended the run, so then nothing more is made, shown or hooked up.
int runPlayer(TForm1& form1, shell::WebOpener& webOpener, const std::function<void()>& serveDesktop);
