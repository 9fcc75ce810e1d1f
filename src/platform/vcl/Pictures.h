// The program's own pictures, compiled in as PNG files.
#pragma once

#include <QPixmap>
#include <QString>

namespace vcl {

// Decodes one of the program's PNG resources; a null pixmap when it is missing or damaged.
// Decoded here rather than through Qt's image reader, which loads every image-format plugin (and the
// libraries behind them) to ask each whether it reads PNG: time and memory at program start for nothing.
QPixmap loadPicture(const QString& resource);

}  // namespace vcl
