// The About window.
#include "about/About.h"

#include "platform/vcl/Accessible.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Fonts.h"
#include "platform/vcl/Image.h"
#include "platform/vcl/Pictures.h"
#include "platform/vcl/Strings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <functional>
#include <utility>

namespace {

// The page address is built in a field of this many characters, terminating zero included.
constexpr qsizetype kAddressField = 80;

QFrame* frame(QWidget* parent, QRect place, int shape, int lineWidth)
{
    auto* result = new QFrame(parent);
    result->setGeometry(place);
    result->setFrameStyle(shape | QFrame::Sunken);
    result->setLineWidth(lineWidth);
    return result;
}

QLabel* label(QWidget* parent, QRect place, const QString& text, const QFont& typeface, const QColor& colour)
{
    auto* result = new QLabel(text, parent);
    result->setGeometry(place);
    result->setFont(typeface);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

// A label that reports a click: the left button pressed and released over it, or Enter or Space once Tab
// has brought the focus to it, so the keyboard reaches what the mouse does.
class ClickLabel final : public QLabel {
public:
    ClickLabel(std::function<void()> onClick, QWidget* parent) : QLabel(parent), onClick_(std::move(onClick))
    {
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            vcl::guarded(onClick_);
            return;
        default:
            QLabel::keyPressEvent(event);
        }
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        // Only a label that holds the focus shows it: the window looks as it always did until Tab is pressed.
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool clicked =
            pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (clicked)
            vcl::guarded(onClick_);
    }

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};

}  // namespace

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(shell::WebOpener& opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      opener_(opener)
{
    AboutBox = this;
    // Modal to the main window alone: the notification-area icon stays usable meanwhile.
    setWindowModality(Qt::WindowModal);

    setWindowTitle(QStringLiteral("About"));
    setFixedSize(297, 249);
    // The face in the button colour; the texts keep the window's text colour role.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setFont(vcl::designFont(QStringLiteral("System"), 13, false));

    Bevel1 = frame(this, {2, 2, 293, 199}, QFrame::Box, 1);
    // Two lowered bevels of 3 pixels each.
    Panel1 = frame(this, {6, 8, 285, 189}, QFrame::Panel, 6);
    vcl::readAsPanel(Panel1);

    auto* emblem = new vcl::TImage(Panel1);
    emblem->setGeometry(6, 6, 61, 55);
    emblem->SetPicture(vcl::loadPictureSet(QStringLiteral(":/pictures/about-emblem.png")), {62, 52});
    emblem->setAccessibleName(QStringLiteral("VIVARIDO emblem"));
    Image1 = emblem;

    ProductName = label(Panel1, {70, 6, 201, 37}, QStringLiteral("VIVARIDO"),
                        vcl::designFont(QStringLiteral("MS Sans Serif"), 32, true), QColor(0x00, 0x80, 0x80));
    Version = label(Panel1, {114, 44, 76, 13}, QStringLiteral("Version 1.41 "),
                    vcl::designFont(QStringLiteral("MS Sans Serif"), 11, true), Qt::black);

    URLLABEL = new ClickLabel([this] { URLLABELClick(URLLABEL); }, Panel1);
    URLLABEL->setGeometry(44, 164, 188, 16);
    URLLABEL->setText(QStringLiteral(VIVARIDO_SITE));
    URLLABEL->setFont(vcl::designFont(QStringLiteral("System"), 13, true, true));
    QPalette urlPalette = URLLABEL->palette();
    urlPalette.setColor(QPalette::WindowText, Qt::blue);
    URLLABEL->setPalette(urlPalette);
    URLLABEL->setCursor(Qt::PointingHandCursor);
    URLLABEL->setAccessibleDescription(QStringLiteral("Enter or a click opens the product's web page."));

    Panel2 = frame(this, {2, 204, 295, 45}, QFrame::Panel, 1);
    vcl::readAsPanel(Panel2);

    BitBtn1 = new QPushButton(vcl::loadPictureSet(QStringLiteral(":/pictures/ok-glyph.png")), QStringLiteral("OK"), Panel2);
    BitBtn1->setGeometry(76, 6, 125, 31);
    BitBtn1->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 21, true));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // The window opens with OK in hand, as it always has; Tab moves on to the address.
    setTabOrder(BitBtn1, URLLABEL);
    BitBtn1->setFocus();
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

int TAboutBox::ShowModal()
{
    if (!placed_) {
        // An explicit move also keeps Qt from placing the window again at later showings.
        const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->geometry();
        QRect place(QPoint(), frameGeometry().size());
        place.moveCenter(screen.center());
        move(place.topLeft());
        placed_ = true;
    }
    return exec();
}

void TAboutBox::URLLABELClick(QObject*)
{
    opener_.open(vcl::fitField(URLLABEL->text() + QStringLiteral("/harbel.htm"), kAddressField));
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
