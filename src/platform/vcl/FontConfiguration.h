// The system's font configuration, read ahead of the first window that draws text.
#pragma once

namespace vcl {

// Reads fontconfig's configuration files and font caches. Qt reads them the first time a widget measures
// text, and on a desktop with many configuration files that is a good part of the program's start; run on a
// worker thread while the application object connects to the display, it is done by the time the main window
// is laid out. fontconfig's initialisation is safe to race: whoever comes second uses the finished one.
void loadFontConfiguration();

}  // namespace vcl
