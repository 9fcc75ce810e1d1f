// Button glyphs of our own, drawn rather than shipped so they stay crisp and follow the enabled state.
#pragma once

#include <QColor>
#include <QIcon>

namespace vcl {

enum class Glyph { Play, Pause, Stop, Next, Previous, Eject, Plus, Disc };

// The size is at 1x; on a high-density screen the glyph is drawn afresh with as many more pixels.
QIcon drawGlyph(Glyph glyph, const QColor& colour, int size = 16);

}  // namespace vcl
