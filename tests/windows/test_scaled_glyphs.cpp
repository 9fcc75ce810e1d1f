// The windows' glyphs at the scale factor the test runs at (QT_SCALE_FACTOR; CTest runs it at 1, 1.5 and 2).
// At 1 they are drawn exactly as before they were made for each pixel density: tests/data/glyphs-1x.png
// holds them as the windows drew them then, one row per glyph in the order of glyphs() below, with the
// normal, disabled, active and selected looks side by side (the About emblem: its picture alone). Above 1
// they are drawn from pictures with that many times the pixels, not enlarged from the 1x ones.
#include "platform/vcl/Image.h"
#include "platform/vcl/MediaPlayer.h"
#include "windows/AllWindows.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr QIcon::Mode kModes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};

QImage pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The mean difference of two pictures of one size, over every channel of every pixel (0 to 255).
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (const int shift : {0, 8, 16, 24})
                sum += std::abs(int((a.pixel(x, y) >> shift) & 0xff) - int((b.pixel(x, y) >> shift) & 0xff));
    return sum / (a.width() * a.height() * 4.0);
}

class ScaledGlyphs : public AllWindows {
protected:
    struct Glyph {
        std::string name;
        QWidget* control;
        QIcon icon;
        QSize size;  // at 1x
        // Shows a plain picture in the glyph's place, as the window showed its picture before.
        std::function<void(const QPixmap&)> standIn;
        bool modes = true;  // drawn in every look; the emblem is a picture alone
    };

    std::vector<Glyph> glyphs()
    {
        std::vector<Glyph> all;
        auto button = [&](std::string name, QAbstractButton* control) {
            all.push_back({std::move(name), control, control->icon(), control->iconSize(),
                           [control](const QPixmap& picture) { control->setIcon(QIcon(picture)); }});
        };
        button("PLAY", ui(*form).BitBtn1);
        button("STOP", ui(*form).BitBtn2);
        button("NEXT", ui(*form).BitBtn3);
        for (const auto& [name, type] : {std::pair{"strip play", vcl::btPlay}, {"strip pause", vcl::btPause},
                                         {"strip stop", vcl::btStop}, {"strip next", vcl::btNext},
                                         {"strip previous", vcl::btPrev}, {"strip eject", vcl::btEject}})
            button(name, ui(*form).Mediaplayer1->button(type));
        button("chooser DONE", chooser->DONE);
        button("About OK", about->BitBtn1);
        auto* emblem = static_cast<vcl::TImage*>(about->Image1);
        all.push_back({"About emblem", emblem, emblem->Picture(), QSize(62, 52),
                       [emblem](const QPixmap& picture) {
                           auto* label = new QLabel(emblem->parentWidget());
                           label->setGeometry(emblem->geometry());
                           label->setAlignment(emblem->alignment());
                           label->setPixmap(picture);
                           label->show();
                           emblem->hide();
                       },
                       false});
        return all;
    }

    // The fixture's picture of a glyph in a look.
    QImage before(const std::vector<Glyph>& all, std::size_t glyph, int look) const
    {
        int top = 0;
        for (std::size_t i = 0; i < glyph; ++i)
            top += all[i].size.height();
        const QSize size = all[glyph].size;
        return sheet.copy(look * size.width(), top, size.width(), size.height());
    }

    std::vector<QImage> grabs() const
    {
        std::vector<QImage> shots;
        for (QWidget* window : windows())
            shots.push_back(window->grab().toImage().convertToFormat(QImage::Format_ARGB32));
        return shots;
    }

    const QImage sheet{QString::fromLocal8Bit(std::getenv("VIVARIDO_TEST_DATA")) + QStringLiteral("/glyphs-1x.png")};
    const qreal ratio = qApp->devicePixelRatio();
};

TEST_F(ScaledGlyphs, EachGlyphIsAPictureWithThePixelsOfTheScreensRatio)
{
    ASSERT_FALSE(sheet.isNull()) << "the 1x fixture";
    const auto all = glyphs();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Glyph& glyph = all[i];
        SCOPED_TRACE(glyph.name);
        for (int look = 0; look < (glyph.modes ? 4 : 1); ++look) {
            SCOPED_TRACE(look);
            const QPixmap shown = glyph.icon.pixmap(glyph.size, ratio, kModes[look]);
            EXPECT_EQ(shown.devicePixelRatio(), ratio);
            EXPECT_EQ(shown.size(), glyph.size * ratio) << "as many more pixels as the ratio asks";
            const QImage old = before(all, i, look);
            if (ratio == 1.0) {
                EXPECT_EQ(pixels(shown), old) << "unchanged at 1x";
            } else {
                // Qt enlarges a picture smoothly; one made for the ratio keeps its edges sharp.
                EXPECT_NE(pixels(shown), old.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                    << "not the 1x picture enlarged";
            }
        }
        if (ratio == 1.0)
            continue;
        // The same design: made small again, it is most like its own 1x picture of all the glyphs of its size.
        const QImage reduced = pixels(glyph.icon.pixmap(glyph.size, ratio))
                                   .scaled(glyph.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double own = meanDifference(reduced, before(all, i, 0));
        for (std::size_t other = 0; other < all.size(); ++other) {
            if (other == i || all[other].size != glyph.size)
                continue;
            EXPECT_LT(own, meanDifference(reduced, before(all, other, 0))) << "like " << all[other].name;
        }
    }
}

// With the media strip disabled (as at start) and enabled.
class ScaledGlyphsInPlace : public ScaledGlyphs, public ::testing::WithParamInterface<bool> {};

TEST_P(ScaledGlyphsInPlace, TheWindowsDrawTheirGlyphsFromThosePictures)
{
    ASSERT_FALSE(sheet.isNull()) << "the 1x fixture";
    ui(*form).Mediaplayer1->SetEnabled(GetParam());
    const std::vector<QImage> drawn = grabs();
    const auto all = glyphs();

    // Each glyph swapped for the picture it is drawn from at this ratio, alone: nothing changes.
    for (const Glyph& glyph : all)
        glyph.standIn(glyph.icon.pixmap(glyph.size, ratio));
    EXPECT_EQ(grabs(), drawn);

    // Each swapped for its 1x picture of before: at 1x nothing changes; above, every glyph looks different,
    // since what was enlarged then is drawn sharp now.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i].standIn(QPixmap::fromImage(before(all, i, 0)));
    const std::vector<QImage> old = grabs();
    if (ratio == 1.0) {
        EXPECT_EQ(old, drawn) << "unchanged at 1x";
        return;
    }
    const std::vector<QWidget*> shown = windows();
    for (const Glyph& glyph : all) {
        SCOPED_TRACE(glyph.name);
        QWidget* window = glyph.control->window();
        const auto shot = static_cast<std::size_t>(std::find(shown.begin(), shown.end(), window) - shown.begin());
        ASSERT_LT(shot, shown.size());
        const QRect place(glyph.control->mapTo(window, QPoint()), glyph.control->size());
        const QRect inPixels(place.topLeft() * ratio, place.size() * ratio);
        EXPECT_NE(old[shot].copy(inPixels), drawn[shot].copy(inPixels));
    }
}

INSTANTIATE_TEST_SUITE_P(Strip, ScaledGlyphsInPlace, ::testing::Bool(),
                         [](const auto& strip) { return std::string(strip.param ? "Enabled" : "Disabled"); });

}  // namespace
