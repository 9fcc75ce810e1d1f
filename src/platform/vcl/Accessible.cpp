/*
 * Replaces what Qt's accessibility layer says about chosen widgets. Each public function at the
 * end marks its control with a kind, stored as a dynamic property, and discards a reading Qt may
 * already hold. When Qt next asks for the control, the factory reads the mark and builds the
 * matching interface. The interfaces keep no state of their own: they look at the widget at each
 * query, so they need no telling when its text, value or choice changes.
 */
#include "platform/vcl/Accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace vcl {
namespace {

// Which reading a control has asked for, kept on the control itself.
constexpr char kReading[] = "vivaridoReading";
// Starts at 1 because a control without the property reads as 0, which must match no kind.
enum class Reading { ValueLabel = 1, Level, Choice, Panel, Window };
constexpr char kWhat[] = "vivaridoReadingWhat";

class ValueLabelReading final : public QAccessibleWidget {
public:
    explicit ValueLabelReading(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    // Only the name is composed here, from the label's text at the moment of asking; other kinds
    // of text stay with Qt.
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString what = object()->property(kWhat).toString();
        const QString value = static_cast<const QLabel*>(object())->text();
        return value.isEmpty() ? what : what + QStringLiteral(": ") + value;
    }
};

class LevelReading final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit LevelReading(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Qt reaches the value methods through this cast alone. The static_cast matters: with two
    // bases, the value interface lies at another address than the object itself, and a void
    // pointer cannot correct that later.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return QString::number(level()) + QLatin1Char('%');
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return level(); }
    // The inverse of level(): the percentage is clamped, mirrored if the smallest position is not
    // the lowest, then scaled to the slider's range. On a 0 to 20 slider, 25 gives position 5, or
    // 15 when mirrored.
    void setCurrentValue(const QVariant& value) override
    {
        double share = std::clamp(value.toDouble(), 0.0, 100.0) / 100.0;
        if (!lowestIsSmallest())
            share = 1 - share;
        // Widened to double before subtracting, so a range spanning most of int cannot overflow.
        const double span = double(slider()->maximum()) - slider()->minimum();
        slider()->setValue(slider()->minimum() + static_cast<int>(std::lround(span * share)));
    }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    QSlider* slider() const { return static_cast<QSlider*>(object()); }
    // A vertical slider draws its smallest position at the bottom, a horizontal one where its text starts,
    // unless its appearance is inverted.
    bool lowestIsSmallest() const
    {
        const bool rightToLeft =
            slider()->orientation() == Qt::Horizontal && slider()->layoutDirection() == Qt::RightToLeft;
        return slider()->invertedAppearance() == rightToLeft;
    }
    int level() const
    {
        const double span = double(slider()->maximum()) - slider()->minimum();
        // A slider with a single position has no share to compute; returning here avoids dividing
        // by zero.
        if (span <= 0)
            return 0;
        // On a 0 to 20 slider, position 15 is a share of 0.75: level 75, or 25 when mirrored.
        const double share = (slider()->value() - slider()->minimum()) / span;
        return static_cast<int>(std::lround(100 * (lowestIsSmallest() ? share : 1 - share)));
    }
};

class ChoiceReading final : public QAccessibleWidget {
public:
    explicit ChoiceReading(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(kind);
    }
    // The list it chooses from, as Qt's own reading has it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    // Has to agree with child(): the list view is index 0, and anything else, null included, is
    // -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction() << pressAction();
    }
    // Both actions toggle the list: they close it when it is showing and open it otherwise. Other
    // actions go to Qt.
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

// Returning null for an unmarked object lets Qt go on to its other factories. The casts rely on
// the mark alone, so a kind may only be set on a control of the matching class, which the typed
// public functions ensure.
QAccessibleInterface* reading(const QString& /*className*/, QObject* object)
{
    switch (static_cast<Reading>(object->property(kReading).toInt())) {
    case Reading::ValueLabel: return new ValueLabelReading(static_cast<QLabel*>(object));
    case Reading::Level: return new LevelReading(static_cast<QSlider*>(object));
    case Reading::Choice: return new ChoiceReading(static_cast<QComboBox*>(object));
    case Reading::Panel: return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    case Reading::Window: return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

void giveReading(QObject* control, Reading kind)
{
    // Ours are asked before Qt's own readings of its widgets.
    QAccessible::installFactory(reading);
    // The mark must be in place before the old reading is dropped, or the next query would get
    // Qt's reading again and keep it.
    control->setProperty(kReading, static_cast<int>(kind));
    // Qt may have read the control already (a label is read as its text is set): that reading goes, so the
    // next look finds ours.
    if (QAccessibleInterface* earlier = QAccessible::queryAccessibleInterface(control))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(earlier));
}

}  // namespace

void readAsValueOf(QLabel* label, const QString& what)
{
    label->setProperty(kWhat, what);
    giveReading(label, Reading::ValueLabel);
}

void readAsLevel(QSlider* slider)
{
    giveReading(slider, Reading::Level);
}

void nameChoice(QComboBox* box, const QString& what)
{
    // The name is stored on the widget, so it survives the change of reading and is what
    // ChoiceReading falls back on for the name.
    box->setAccessibleName(what);
    giveReading(box, Reading::Choice);
}

void readAsPanel(QFrame* panel)
{
    giveReading(panel, Reading::Panel);
}

void readAsWindow(QWidget* window)
{
    giveReading(window, Reading::Window);
}

}  // namespace vcl
