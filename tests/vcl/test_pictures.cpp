// The program's own pictures: decoded pixel for pixel as Qt's own reader decodes them; nothing for a
// picture that is missing or damaged.
#include "platform/vcl/Pictures.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(Pictures, EachPictureDecodesAsQtsOwnReaderDecodesIt)
{
    const struct {
        const char* resource;
        QSize size;
    } cases[] = {
        {":/icons/vivarido-48.png", {48, 48}},
        {":/icons/vivarido-64.png", {64, 64}},
        {":/icons/vivarido-256.png", {256, 256}},
        {":/pictures/about-emblem.png", {62, 52}},  // a palette picture
        {":/pictures/about-emblem@1.5x.png", {93, 78}},
        {":/pictures/about-emblem@2x.png", {124, 104}},
        {":/pictures/ok-glyph.png", {18, 18}},
        {":/pictures/ok-glyph@1.5x.png", {27, 27}},
        {":/pictures/ok-glyph@2x.png", {36, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        const QString resource = QString::fromLatin1(c.resource);
        // Compared as shown, that is premultiplied: libpng's simple reader rounds the colour of pixels that
        // are almost or wholly transparent differently, which no one can see.
        const QImage ours = vcl::loadPicture(resource).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage qts = QImage(resource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(qts.isNull());
        ASSERT_EQ(ours.size(), c.size);
        int worst = 0;
        for (int y = 0; y < qts.height(); ++y)
            for (int x = 0; x < qts.width(); ++x)
                for (const int shift : {0, 8, 16, 24})
                    worst = std::max(worst, std::abs(int((ours.pixel(x, y) >> shift) & 0xff) -
                                                     int((qts.pixel(x, y) >> shift) & 0xff)));
        EXPECT_LE(worst, 1);
        EXPECT_TRUE(ours.hasAlphaChannel());
    }
}

TEST(Pictures, AMissingOrDamagedPictureGivesNothing)
{
    QFile source(QStringLiteral(":/icons/vivarido-64.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray png = source.readAll();
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"empty", {}},
        {"not a picture", QByteArray("GIF89a and then some text, no PNG at all")},
        {"cut after the header", png.left(40)},
        {"cut in the middle", png.left(png.size() / 2)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_TRUE(vcl::loadPicture(path).isNull());
    }
    EXPECT_TRUE(vcl::loadPicture(QStringLiteral(":/pictures/no-such-picture.png")).isNull());
}

}  // namespace
