/*
 * Builds the layout's fonts from the application's default font, changing family, pixel size,
 * weight and underline. Whether a family is installed is asked of Qt's font database once per
 * spelling of the name and then remembered.
 */
#include "platform/vcl/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <map>

namespace vcl {

void loadFontConfiguration()
{
    FcInit();
}

namespace {

bool installed(const QString& family)
{
    // Asked from the UI thread only; the installed families do not change while the program runs.
    static std::map<QString, bool> known;
    const auto found = known.find(family);
    if (found != known.end())
        return found->second;
    const bool present = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    known.emplace(family, present);
    return present;
}

}  // namespace

QFont designFont(const QString& family, int pixelSize, bool bold, bool underline)
{
    // A missing family other than Comic Sans MS changes nothing here, so the font keeps the
    // desktop's own family.
    QFont font = QApplication::font();
    if (installed(family))
        font.setFamilies({family});
    else if (family.compare(QLatin1String("Comic Sans MS"), Qt::CaseInsensitive) == 0)
        font.setFamilies({QStringLiteral("Comic Neue")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

}  // namespace vcl
