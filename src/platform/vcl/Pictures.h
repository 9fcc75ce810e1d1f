// The program's own pictures, compiled in as PNG files.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vcl {

// Decodes one of the program's PNG resources; a null pixmap when it is missing or damaged.
// Decoded here rather than through Qt's image reader, which loads every image-format plugin (and the
// libraries behind them) to ask each whether it reads PNG: time and memory at program start for nothing.
QPixmap loadPicture(const QString& resource);

// A picture kept at 1x and also at 1.5x and 2x beside it ("name@1.5x.png", "name@2x.png"), as an icon that
// each drawing takes from the smallest copy with enough pixels for its device pixel ratio, else the largest.
QIcon loadPictureSet(const QString& resource);

}  // namespace vcl
