/*
 * Shows an icon in a label, taking a pixmap from it at each paint for the current device pixel
 * ratio. SetPicture gives the label the 1x pixmap, and paintEvent reads its size back as the size
 * to ask of the icon, so the two must stay in step.
 */
#include "platform/vcl/Image.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vcl {

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::SetPicture(const QIcon& picture, QSize size)
{
    picture_ = picture;
    setPixmap(picture.pixmap(size, 1.0));
}

void TImage::paintEvent(QPaintEvent* /*event*/)
{
    // As a label draws its picture, from the copy made for this ratio.
    QPainter painter(this);
    drawFrame(&painter);
    QPixmap shown = picture_.pixmap(pixmap().size(), devicePixelRatioF());
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        shown = style()->generatedIconPixmap(QIcon::Disabled, shown, &option);
    }
    const int inset = margin();
    style()->drawItemPixmap(&painter, contentsRect().adjusted(inset, inset, -inset, -inset),
                            QStyle::visualAlignment(layoutDirection(), alignment()), shown);
}

}  // namespace vcl
