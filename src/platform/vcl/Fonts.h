// Fonts: the system's font configuration read ahead, and the layout's typefaces with their stand-ins.
#pragma once

#include <QFont>
#include <QString>

namespace vcl {

// Reads fontconfig's configuration files and font caches. Qt reads them the first time a widget measures
// text, and on a desktop with many configuration files that is a good part of the program's start; run on a
// worker thread while the application object connects to the display, it is done by the time the main window
// is laid out. fontconfig's initialisation is safe to race: whoever comes second uses the finished one.
void loadFontConfiguration();

// A font as the layout names it. A family that is not installed is replaced by its stand-in before Qt sees
// it: "Comic Sans MS" by its free look-alike Comic Neue, the classic dialog faces "MS Sans Serif" and
// "System" by the desktop's own font (as fontconfig would substitute them). Qt searches fallbacks for every
// missing family it is asked for, which would cost the program's start a font sort per family.
QFont designFont(const QString& family, int pixelSize, bool bold = false, bool underline = false);

}  // namespace vcl
