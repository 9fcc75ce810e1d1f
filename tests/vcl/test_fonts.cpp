// The layout's typefaces: installed families as named, missing ones by their stand-ins, sizes and styles kept.
#include "platform/vcl/Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TEST(Fonts, FamiliesTheLayoutNamesAreShownInThemselvesOrTheirStandIns)
{
    const bool comicSans = QFontDatabase::families().contains(QStringLiteral("Comic Sans MS"));
    const QString desktop = QFontInfo(QApplication::font()).family();
    const struct {
        const char* family;
        QString shownIn;
    } cases[] = {
        {"Comic Sans MS", comicSans ? QStringLiteral("Comic Sans MS") : QStringLiteral("Comic Neue")},
        {"MS Sans Serif", desktop},
        {"System", desktop},
        {"DejaVu Sans", QStringLiteral("DejaVu Sans")},  // installed: taken as it is
        {"dejavu sans", QStringLiteral("DejaVu Sans")},  // whatever the letter case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        for (const bool bold : {false, true}) {
            const QFont font = vcl::designFont(QString::fromLatin1(c.family), 13, bold, !bold);
            const QFontInfo shown(font);
            EXPECT_EQ(shown.family(), c.shownIn);
            EXPECT_EQ(shown.pixelSize(), 13);
            EXPECT_EQ(shown.bold(), bold);
            EXPECT_EQ(font.underline(), !bold);
        }
    }
}

}  // namespace
