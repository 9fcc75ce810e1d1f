// Icons made for the density they are drawn at: drawn glyphs and pictures kept at 1x, 1.5x and 2x.
#include "platform/vcl/Pictures.h"
#include "platform/vcl/ScaledIcon.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

QImage pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// A 16-pixel picture whose pixels tell the ratio it was made for: a square of one colour per ratio with a
// one-pixel dot in the corner, which no enlargement of a smaller copy would keep sharp.
QPixmap marked(qreal scale)
{
    const int size = qRound(16 * scale);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(1, 1, size - 2, size - 2), QColor::fromHsv(static_cast<int>(scale * 100) % 360, 200, 200));
    painter.fillRect(QRect(0, 0, 1, 1), Qt::black);
    return pixmap;
}

TEST(ScaledIcon, EachRatioDrawsThePictureMadeForItInEveryMode)
{
    std::vector<qreal> asked;
    const QIcon icon = vcl::scaledIcon([&](qreal scale) {
        asked.push_back(scale);
        return marked(scale);
    });
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            SCOPED_TRACE(mode);
            const QPixmap shown = icon.pixmap(QSize(16, 16), ratio, mode);
            EXPECT_EQ(shown.devicePixelRatio(), ratio);
            EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(16, 16));
            // What Qt makes of the one picture for that ratio, the disabled look included.
            EXPECT_EQ(pixels(shown), pixels(QIcon(marked(ratio)).pixmap(marked(ratio).size(), 1.0, mode)));
        }
    }
    EXPECT_EQ(asked, (std::vector<qreal>{1.0, 1.25, 1.5, 2.0, 3.0})) << "each ratio's picture made once";
}

TEST(ScaledIcon, PaintingTakesTheRatioOfWhatItPaintsOn)
{
    const QIcon icon = vcl::scaledIcon(marked);
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    icon.paint(&painter, QRect(0, 0, 16, 16));
    painter.end();
    const QImage drawn = target.copy(0, 0, 32, 32).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(drawn, pixels(marked(2)));
}

TEST(ScaledIcon, ABoxSmallerThanThePictureTakesItScaledDownAsForOnePicture)
{
    const QIcon icon = vcl::scaledIcon(marked);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(icon.actualSize(QSize(12, 12)), QSize(12, 12));
        EXPECT_EQ(icon.actualSize(QSize(24, 24)), QSize(16, 16)) << "never enlarged";
        const QPixmap shown = icon.pixmap(QSize(12, 12), ratio);
        EXPECT_EQ(pixels(shown), pixels(QIcon(marked(ratio)).pixmap(QSize(12, 12) * ratio, 1.0)));
    }
}

TEST(PictureSet, EachRatioTakesTheSmallestCopyWithEnoughPixelsElseTheLargest)
{
    const QIcon set = vcl::loadPictureSet(QStringLiteral(":/pictures/ok-glyph.png"));
    const struct {
        qreal ratio;
        const char* copy;
    } cases[] = {
        {1.0, ":/pictures/ok-glyph.png"},       {1.25, ":/pictures/ok-glyph@1.5x.png"},
        {1.5, ":/pictures/ok-glyph@1.5x.png"}, {2.0, ":/pictures/ok-glyph@2x.png"},
        {3.0, ":/pictures/ok-glyph@2x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap copy = vcl::loadPicture(QString::fromLatin1(c.copy));
        ASSERT_FALSE(copy.isNull());
        const QSize wanted = QSize(18, 18) * c.ratio;
        EXPECT_EQ(pixels(set.pixmap(QSize(18, 18), c.ratio)), pixels(QIcon(copy).pixmap(wanted, 1.0)));
    }
}

}  // namespace
