/*
 * Decodes PNG resources into pixmaps with libpng's simplified reader and builds icons from sets of
 * them. loadPictureSet gives scaledIcon a function that turns a ratio into a file name and calls
 * loadPicture, so a copy is read when its ratio is first asked for. A failed step gives a null
 * pixmap.
 */
#include "platform/vcl/Pictures.h"

#include "platform/vcl/ScaledIcon.h"

#include <QFile>
#include <QImage>

#include <png.h>

namespace vcl {

QPixmap loadPicture(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return {};
    image.format = PNG_FORMAT_RGBA;
    QImage pixels(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    if (pixels.isNull()
        || !png_image_finish_read(&image, nullptr, pixels.bits(), static_cast<png_int_32>(pixels.bytesPerLine()),
                                  nullptr)) {
        // When the image could not be allocated, the finishing read never ran, so libpng's state
        // is still held.
        png_image_free(&image);
        return {};
    }
    return QPixmap::fromImage(std::move(pixels));
}

QIcon loadPictureSet(const QString& resource)
{
    return scaledIcon([resource](qreal scale) {
        QString name = resource;
        const qsizetype extension = name.lastIndexOf(QLatin1Char('.'));
        // Ratio 1.25 takes the 1.5x copy, 1.75 and 3 the 2x one.
        if (scale > 1.5)
            name.insert(extension, QStringLiteral("@2x"));
        else if (scale > 1.0)
            name.insert(extension, QStringLiteral("@1.5x"));
        return loadPicture(name);
    });
}

}  // namespace vcl
