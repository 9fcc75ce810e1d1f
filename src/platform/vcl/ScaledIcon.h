// Icons whose pixels are made for the density they are drawn at: on a high-density screen (a device pixel
// ratio above 1) the picture is made at that ratio instead of being enlarged from its 1x pixels.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <functional>

namespace vcl {

// The picture at a device pixel ratio: its 1x size times the ratio, or the nearest its source has.
using PictureAtScale = std::function<QPixmap(qreal scale)>;

// An icon that asks for its picture at the ratio of each drawing, once per ratio. What Qt does with a
// single picture (the disabled look, fitting into a smaller box) it then does with that one, so at 1x the
// icon draws exactly as QIcon(picture(1)) does.
QIcon scaledIcon(PictureAtScale picture);

}  // namespace vcl
