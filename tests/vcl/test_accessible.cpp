// The readings given to controls whose Qt reading says too little: value labels, levels and named choices.
#include "platform/vcl/Accessible.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Checks what Qt's accessibility layer says about a label, a slider and a combo box once the vcl
// helpers have adapted them. Each test sets up a control, calls its helper, then fetches the
// reading through this function and compares name, role or value. Qt keeps and owns the interfaces
// it hands out, so the tests do not delete them.
QAccessibleInterface* readingOf(QObject* control)
{
    return QAccessible::queryAccessibleInterface(control);
}

TEST(Readings, AValueLabelIsReadAsWhatItShowsTheValueOfEvenIfReadBefore)
{
    QLabel label;
    label.setText(QStringLiteral("7"));
    // Qt keeps the interface it makes for an object, so this query puts Qt's own reading in place
    // before readAsValueOf is called; the new name must win all the same.
    ASSERT_EQ(readingOf(&label)->text(QAccessible::Name), QStringLiteral("7")) << "Qt's reading first";

    vcl::readAsValueOf(&label, QStringLiteral("Number of songs"));
    EXPECT_EQ(readingOf(&label)->text(QAccessible::Name), QStringLiteral("Number of songs: 7"));
    // With no value to show, the name is the caption alone, without a colon.
    label.clear();
    EXPECT_EQ(readingOf(&label)->text(QAccessible::Name), QStringLiteral("Number of songs"));
    EXPECT_EQ(readingOf(&label)->role(), QAccessible::StaticText);
}

TEST(Readings, ALevelRunsFromTheEndDrawnLowestWhicheverWayTheSliderRuns)
{
    // Inversion and a right-to-left layout each mirror a horizontal slider, so together they
    // cancel out: in the last row 200 of 200 is level 100.
    const struct {
        Qt::Orientation orientation;
        bool inverted;
        Qt::LayoutDirection direction;
        int value;  // of 0 to 200
        // A percentage of the range, counted from the bottom or the left: 50 of 200 gives 25, or
        // 100 - 25 = 75 where the smallest value is drawn at the top or right.
        int level;
    } cases[] = {
        {Qt::Vertical, false, Qt::LeftToRight, 50, 25},    // smallest at the bottom
        {Qt::Vertical, true, Qt::LeftToRight, 50, 75},     // smallest at the top
        {Qt::Vertical, true, Qt::RightToLeft, 50, 75},     // the reading direction turns no vertical slider
        {Qt::Horizontal, false, Qt::LeftToRight, 50, 25},  // smallest at the left
        {Qt::Horizontal, true, Qt::LeftToRight, 50, 75},
        {Qt::Horizontal, false, Qt::RightToLeft, 50, 75},  // smallest at the right, where the text starts
        {Qt::Horizontal, true, Qt::RightToLeft, 200, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " inverted " << c.inverted << " direction "
                                        << c.direction << " value " << c.value);
        QSlider slider(c.orientation);
        slider.setRange(0, 200);
        slider.setInvertedAppearance(c.inverted);
        slider.setLayoutDirection(c.direction);
        slider.setValue(c.value);
        vcl::readAsLevel(&slider);
        QAccessibleValueInterface* level = readingOf(&slider)->valueInterface();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->currentValue().toInt(), c.level);
        // Setting must undo the same mirroring: level 75 on an inverted vertical slider has to
        // land on 50, not on 150.
        level->setCurrentValue(c.level);
        EXPECT_EQ(slider.value(), c.value) << "the level set back is the position";
    }
}

TEST(Readings, AChoiceIsNamedByWhatItChoosesAndReadsItsChoiceAsItsValue)
{
    QComboBox box;
    box.addItems({QStringLiteral("first"), QStringLiteral("second")});
    vcl::nameChoice(&box, QStringLiteral("Drive"));
    QAccessibleInterface* reading = readingOf(&box);
    EXPECT_EQ(reading->role(), QAccessible::ComboBox);
    EXPECT_EQ(reading->text(QAccessible::Name), QStringLiteral("Drive"));
    EXPECT_EQ(reading->text(QAccessible::Value), QStringLiteral("first"));
    // The interface fetched earlier is used again below, so its value has to follow the box.
    box.setCurrentIndex(1);
    EXPECT_EQ(reading->text(QAccessible::Value), QStringLiteral("second"));
}

}  // namespace
