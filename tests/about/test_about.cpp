// The About window: its layout, the page address it opens, and how it closes and where it shows.
#include "about/About.h"
#include "fakes/RecordingShell.h"

#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each test gets a fresh window wired to a recording opener, so a page that would be opened ends
// up as a string in a vector. Layout, text and address-length checks read the window without
// showing it. Clicks, keys, closing and placement need a running modal loop, so those tests hand
// their steps to the fixture's showWhile, which runs them inside the loop and returns the modal
// result. The steps have to close the window themselves, or the time limit does it.
const QString kSite = QStringLiteral(VIVARIDO_SITE);

class AboutBoxTest : public ::testing::Test {
protected:
    // Shows the window modally and runs the action inside its loop; a window still open two seconds later
    // is ended with -1, so a fault fails the test instead of hanging it.
    int showWhile(const std::function<void()>& action)
    {
        // Queued before the loop exists, so the action first runs once ShowModal is processing
        // events; called directly, it would meet a window not yet shown.
        QTimer::singleShot(0, &box, action);
        // This timer is not cancelled when the window closes early, hence the visibility test. The
        // -1 differs from both Accepted (1) and Rejected (0), so no expected result can match it.
        // A failed ASSERT inside an action leaves just that lambda, and the window then stays open
        // until this timer ends it.
        QTimer::singleShot(2000, &box, [this] {
            if (box.isVisible())
                box.done(-1);
        });
        return box.ShowModal();
    }

    // Declared before the box, which is built with it and reports to it, so it is constructed
    // first and destroyed last.
    RecordingOpener opener;
    TAboutBox box{opener};
};

TEST_F(AboutBoxTest, HasItsCaptionSizeAndControls)
{
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.size(), QSize(297, 249));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "fixed size";
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(box.isVisible());

    // Places are relative to the parent, as x, y, width and height. BitBtn1 at (76, 6) in Panel2,
    // itself at (2, 204), therefore sits at (78, 210) in the window.
    struct Control {
        QWidget* widget;
        QWidget* parent;
        QRect place;
    };
    for (const auto& [widget, parent, place] : {
             Control{box.Bevel1, &box, {2, 2, 293, 199}},
             Control{box.Panel1, &box, {6, 8, 285, 189}},
             Control{box.Image1, box.Panel1, {6, 6, 61, 55}},
             Control{box.ProductName, box.Panel1, {70, 6, 201, 37}},
             Control{box.Version, box.Panel1, {114, 44, 76, 13}},
             Control{box.URLLABEL, box.Panel1, {44, 164, 188, 16}},
             Control{box.Panel2, &box, {2, 204, 295, 45}},
             Control{box.BitBtn1, box.Panel2, {76, 6, 125, 31}},
         }) {
        EXPECT_EQ(widget->parentWidget(), parent) << widget->metaObject()->className();
        EXPECT_EQ(widget->geometry(), place) << widget->metaObject()->className();
    }
}

TEST_F(AboutBoxTest, ShowsItsTextsInTheirFaces)
{
    struct Text {
        QLabel* label;
        QString text;
        // Compared with pixelSize(), which is -1 for a font set in points, so the faces must be
        // set in pixels.
        int pixels;
        bool underline;
        QColor colour;
    };
    for (const auto& [label, text, pixels, underline, colour] : {
             // Texts are compared exactly; the blank that ends the version text counts.
             Text{box.ProductName, QStringLiteral("VIVARIDO"), 32, false, QColor(0, 0x80, 0x80)},
             Text{box.Version, QStringLiteral("Version 1.41 "), 11, false, Qt::black},
             Text{box.URLLABEL, kSite, 13, true, Qt::blue},
         }) {
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->font().pixelSize(), pixels) << text.toStdString();
        EXPECT_TRUE(label->font().bold()) << text.toStdString();
        EXPECT_EQ(label->font().underline(), underline) << text.toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), colour) << text.toStdString();
    }
    EXPECT_EQ(box.URLLABEL->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(kSite.contains(QStringLiteral("://"))) << "the site is a host name without scheme";

    EXPECT_EQ(box.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_FALSE(box.BitBtn1->icon().isNull()) << "the OK glyph";
    EXPECT_TRUE(box.BitBtn1->isDefault());
    // QFontInfo tells which font was really matched, while font().family() would merely repeat the
    // one requested.
    EXPECT_TRUE(QFontInfo(box.BitBtn1->font()).family().startsWith(QStringLiteral("Comic"))) << "Comic Sans MS or its stand-in";
    EXPECT_EQ(box.BitBtn1->font().pixelSize(), 21);

    ASSERT_FALSE(box.Image1->pixmap().isNull()) << "the emblem is compiled in";
    // One pixel wider and three shorter than its 61 by 55 label, so the alignment decides which
    // part shows.
    EXPECT_EQ(box.Image1->pixmap().size(), QSize(62, 52));
    EXPECT_EQ(box.Image1->alignment(), Qt::AlignLeft | Qt::AlignTop) << "drawn unscaled from the top-left corner";
}

TEST_F(AboutBoxTest, AClickOnTheAddressOpensThePageAndLeavesTheWindowOpen)
{
    const int result = showWhile([this] {
        QTest::mouseClick(box.URLLABEL, Qt::LeftButton);
        QTest::mouseClick(box.URLLABEL, Qt::LeftButton);
        // The right click must add nothing: three clicks, two recorded addresses.
        QTest::mouseClick(box.URLLABEL, Qt::RightButton);
        EXPECT_TRUE(box.isVisible());
        box.accept();
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(opener.opened, (std::vector<QString>(2, kSite + QStringLiteral("/harbel.htm"))));
}

// The keyboard reaches the address as the mouse does: OK holds the focus when the window opens, Tab brings
// it to the address, and Enter or Space there opens the page while the window stays.
TEST_F(AboutBoxTest, TabReachesTheAddressAndEnterOpensThePage)
{
    const int result = showWhile([this] {
        // focusWidget() is asked of the window because it names the focused child even where the
        // desktop has not made the window active.
        EXPECT_EQ(box.focusWidget(), box.BitBtn1);
        QTest::keyClick(box.BitBtn1, Qt::Key_Tab);
        ASSERT_EQ(box.focusWidget(), box.URLLABEL);
        QTest::keyClick(box.URLLABEL, Qt::Key_Return);
        QTest::keyClick(box.URLLABEL, Qt::Key_Space);
        EXPECT_TRUE(box.isVisible());
        // A second Tab leads back to OK, so Return now closes the window instead of opening the
        // page a third time.
        QTest::keyClick(box.URLLABEL, Qt::Key_Tab);
        ASSERT_EQ(box.focusWidget(), box.BitBtn1);
        QTest::keyClick(box.BitBtn1, Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(opener.opened, (std::vector<QString>(2, kSite + QStringLiteral("/harbel.htm"))));
}

struct AddressCase {
    int captionLength;
    QString opened;  // a caption of that many x's, as opened
};

// The page part has 11 characters. A caption of 68 makes exactly 79 and fits whole; 69 makes 80
// and loses the final "m"; from 79 on nothing of the page is left.
TEST_F(AboutBoxTest, ThePageAddressIsCutTo79Characters)
{
    const QString page = QStringLiteral("/harbel.htm");
    for (const auto& [length, opened] : {
             AddressCase{0, page},
             AddressCase{68, QString(68, QLatin1Char('x')) + page},
             AddressCase{69, QString(69, QLatin1Char('x')) + page.left(10)},
             AddressCase{79, QString(79, QLatin1Char('x'))},
             AddressCase{300, QString(79, QLatin1Char('x'))},
         }) {
        // The opener keeps adding to its list, so each case starts from an empty one.
        opener.opened.clear();
        box.URLLABEL->setText(QString(length, QLatin1Char('x')));
        // Calling the handler directly needs no modal loop. It takes the address from the label's
        // current text, which is why changing the caption is enough.
        box.URLLABELClick(box.URLLABEL);
        // Has to be an ASSERT: front() on an empty vector is undefined.
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened.front(), opened) << "caption of " << length;
        EXPECT_LE(opener.opened.front().size(), 79);
    }
}

struct CloseCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::function<void(TAboutBox&)> action;
    int result;
};

// GoogleTest prints the parameter through this in its messages, in place of a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const CloseCase& c)
{
    return out << c.name;
}

class AboutBoxClosing : public AboutBoxTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutBoxClosing, EndsTheModalShowingWithItsResult)
{
    EXPECT_EQ(showWhile([this] { GetParam().action(box); }), GetParam().result);
    EXPECT_FALSE(box.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutBoxClosing,
    ::testing::Values(
        CloseCase{"OkButton", [](TAboutBox& b) { QTest::mouseClick(b.BitBtn1, Qt::LeftButton); }, QDialog::Accepted},
        CloseCase{"Enter", [](TAboutBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, QDialog::Accepted},
        CloseCase{"EnterOnTheButton", [](TAboutBox& b) { QTest::keyClick(b.BitBtn1, Qt::Key_Enter); },
                  QDialog::Accepted},
        // What the caption bar's close button sends.
        CloseCase{"CloseButton", [](TAboutBox& b) { b.close(); }, QDialog::Rejected},
        CloseCase{"EscDoesNothingThenEnterCloses",
                  [](TAboutBox& b) {
                      // A plain QDialog rejects itself on Esc. The key goes to the window and to
                      // the button, as either could react to it.
                      QTest::keyClick(&b, Qt::Key_Escape);
                      QTest::keyClick(b.BitBtn1, Qt::Key_Escape);
                      // Lets a close that was merely posted take effect before the visibility
                      // check.
                      QCoreApplication::processEvents();
                      EXPECT_TRUE(b.isVisible()) << "Esc closed the window";
                      QTest::keyClick(&b, Qt::Key_Return);
                  },
                  QDialog::Accepted}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AboutBoxTest, ComesUpCentredFirstThenWhereItWasLeft)
{
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    QPoint firstCentre;
    showWhile([&] {
        firstCentre = box.frameGeometry().center();
        box.move(30, 40);
        box.accept();
    });
    // Centred before showing, when the frame's few pixels of margin are not known yet.
    EXPECT_LE((firstCentre - screenCentre).manhattanLength(), 8)
        << firstCentre.x() << "," << firstCentre.y() << " against " << screenCentre.x() << "," << screenCentre.y();

    QPoint second;
    showWhile([&] {
        // pos() and move() both count from the frame's corner, so the two points compare exactly.
        second = box.pos();
        box.accept();
    });
    EXPECT_EQ(second, QPoint(30, 40));
}

}  // namespace
