// The song chooser window: its layout and its handlers.
#include "chooser/Unit2.h"

#include "platform/vcl/Accessible.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/FileControls.h"
#include "platform/vcl/Fonts.h"
#include "platform/vcl/ScaledIcon.h"
#include "player/Unit1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Builds the chooser window and links its controls so that the drive, folder and file type boxes
// steer one file list, whose current name is what ADD or a double-click hands to the main window.
// The playlist stays in form1_, and after ADD or CLEAR the count label is read back from there.
// DONE and reject() meet in closeWith(), which runs FormClose and then ends the modal showing
// through done(). The object outlives its showings, so position and control contents carry over to
// the next one.
TForm2* Form2 = nullptr;

namespace {

// The same six patterns as the first entry of kFilter. The file list gets this mask directly, so a
// pattern added here belongs in kFilter as well, or the two disagree.
constexpr const char* kMask = "*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar";
// Bar-separated pairs: the text the user reads, then the patterns it stands for.
constexpr const char* kFilter =
    "Digital Music (*.mp3, *.wav, *.wma, *.asf, *.mid, *.kar)|*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar|"
    "All files (*.*)|*.*";

// The OK kind's glyph: a green check mark, drawn for each pixel density.
QIcon checkMark()
{
    // The drawing works in an 18 by 18 grid. The scale is taken from the rounded pixel count, not
    // from the requested factor, so the grid fills the pixmap exactly: a factor of 1.3 gives 23.4,
    // rounded to 23 pixels, and the painter scales by 23/18.
    return vcl::scaledIcon([](qreal scale) {
        const int pixels = qRound(18 * scale);
        QPixmap pixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixels / 18.0, pixels / 18.0);
        painter.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 9.5);
        tick.lineTo(7.5, 14);
        tick.lineTo(15, 4);
        painter.drawPath(tick);
        return pixmap;
    });
}

// Sets two roles because item views fill their background from Base while button-like widgets use
// Button; one helper then serves both the combo boxes and the lists. The other roles keep their
// colours.
void setColour(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

// The parent owns the button, and the rectangle is relative to that parent.
QPushButton* button(QWidget* parent, const char* caption, QRect place)
{
    auto* pushButton = new QPushButton(QString::fromLatin1(caption), parent);
    pushButton->setGeometry(place);
    pushButton->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 21, true));
    return pushButton;
}

}  // namespace

TForm2::TForm2(TForm1& form1, QWidget* parent) : QDialog(parent), form1_(form1)
{
    Form2 = this;
    // Modal to the main window alone: the notification-area icon stays usable meanwhile.
    setWindowModality(Qt::WindowModal);
    // Has to run before the connections below, which need the buttons and the file list it
    // creates.
    buildLayout();

    // The guard keeps an exception thrown by a handler from travelling through Qt's signal
    // delivery, which does not support that.
    connect(AddButton1, &QPushButton::clicked, this, [this] { vcl::guarded([this] { AddButton1Click(); }); });
    connect(ClearButton1, &QPushButton::clicked, this, [this] { vcl::guarded([this] { ClearButton1Click(); }); });
    // DONE has the modal result OK: it is set before the click runs, and the window closes after it.
    connect(DONE, &QPushButton::clicked, this, [this] {
        setResult(Accepted);
        // An exception from the handler ends in the guard, so the window still closes on the next
        // line.
        vcl::guarded([this] { DONEClick(); });
        closeWith(Accepted);
    });
    // A double-click takes the same path as ADD, so the count label follows here too.
    FileListBox1->OnDblClick = [this] { AddButton1Click(); };
}

TForm2::~TForm2()
{
    // Clears the global only while it still points here, so destroying an older chooser leaves a
    // newer one registered.
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::buildLayout()
{
    setWindowTitle(QStringLiteral("CHOOSE SONGS TO PLAY"));
    setFont(vcl::designFont(QStringLiteral("MS Sans Serif"), 11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(623, 405);

    Panel2 = new QFrame(this);
    Panel2->setFixedHeight(35);
    vcl::readAsPanel(Panel2);
    // The two boxes take their font from the bar as they are made: set afterwards, it would have them lay
    // out their item lists again.
    Panel2->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 13));
    DriveComboBox1 = new vcl::TDriveComboBox(Panel2);
    DriveComboBox1->setGeometry(9, 6, 216, 24);
    FilterComboBox1 = new vcl::TFilterComboBox(Panel2);
    FilterComboBox1->setGeometry(258, 4, 355, 26);
    vcl::nameChoice(DriveComboBox1, QStringLiteral("Drive"));
    vcl::nameChoice(FilterComboBox1, QStringLiteral("File type"));
    const QColor tooltip = palette().color(QPalette::ToolTipBase);
    // The casts give the braced list a single element type; with two different pointer types the
    // loop would not compile.
    for (QComboBox* combo : {static_cast<QComboBox*>(DriveComboBox1), static_cast<QComboBox*>(FilterComboBox1)})
        setColour(combo, tooltip);

    DirectoryListBox1 = new vcl::TDirectoryListBox(this);
    DirectoryListBox1->setFixedWidth(240);
    FileListBox1 = new vcl::TFileListBox(this);
    DirectoryListBox1->setAccessibleName(QStringLiteral("Folder"));
    DirectoryListBox1->setAccessibleDescription(QStringLiteral("Double-click a folder to open it."));
    FileListBox1->setAccessibleName(QStringLiteral("File"));
    FileListBox1->setAccessibleDescription(QStringLiteral("Double-click a file to add it to the playlist."));
    const QColor light = palette().color(QPalette::Midlight);
    for (vcl::TNameListBox* list :
         {static_cast<vcl::TNameListBox*>(DirectoryListBox1), static_cast<vcl::TNameListBox*>(FileListBox1)}) {
        list->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 16));
        list->SetItemHeight(23);
        setColour(list, light);
    }

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(43);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    vcl::readAsPanel(Panel1);
    Label3 = new QLabel(Panel1);
    Label3->move(6, 10);
    Label3->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 13, true));
    // The window shows no hints but DONE's, so this one is kept without ever being shown.
    Label3->setToolTip(QStringLiteral("How Many Songs in the Playlist"));
    // Sends the label's events through eventFilter(), which swallows the request to show the hint.
    Label3->installEventFilter(this);
    vcl::readAsValueOf(Label3, QStringLiteral("Number of songs"));
    ClearButton1 = button(Panel1, "CLEAR", {120, 5, 90, 30});
    AddButton1 = button(Panel1, "ADD", {252, 5, 90, 30});
    ClearButton1->setAccessibleDescription(QStringLiteral("Empties the playlist."));
    AddButton1->setAccessibleDescription(QStringLiteral("Adds the selected file to the playlist."));
    DONE = button(Panel1, "DONE", {390, 5, 90, 30});
    DONE->setIcon(checkMark());
    DONE->setDefault(true);
    DONE->setToolTip(QStringLiteral("Press OK to return to player."));

    // The bars have fixed heights and the lists take the rest: at 623 by 405 that leaves 405 - 35
    // - 43 = 327 pixels of height, and 623 - 240 = 383 pixels of width for the file list.
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(0);
    lists->addWidget(DirectoryListBox1);
    lists->addWidget(FileListBox1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Panel2);
    window->addLayout(lists, 1);
    window->addWidget(Panel1);

    // Linked from the end of the chain backwards: when the drive box receives its folder list,
    // that list already knows its file list, and the file list already has a mask.
    FileListBox1->SetMask(kMask);
    FilterComboBox1->SetFilter(kFilter);
    FilterComboBox1->SetFileList(FileListBox1);
    DirectoryListBox1->SetFileList(FileListBox1);
    DriveComboBox1->SetDirList(DirectoryListBox1);

    // Each call places its second widget after its first, so the pairs must stay in chain order.
    setTabOrder(DONE, ClearButton1);
    setTabOrder(ClearButton1, AddButton1);
    setTabOrder(AddButton1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, FileListBox1);
    setTabOrder(FileListBox1, FilterComboBox1);
    setTabOrder(FilterComboBox1, DriveComboBox1);
    DONE->setFocus();
}

void TForm2::AddButton1Click()
{
    // The main window appends it, shows its count and lets its media player control take input.
    form1_.appendSongs({FileListBox1->FileName()});
    showSongCount();
}

void TForm2::ClearButton1Click()
{
    form1_.clearPlaylist();
    showSongCount();
}

// Takes the number from the playlist itself instead of counting clicks, so it is right whatever
// the main window did with the request. No layout manages the label, so it must be resized or a
// longer number, such as 10 after 9, could be cut off.
void TForm2::showSongCount()
{
    Label3->setText(QString::number(form1_.entries().size()));
    Label3->adjustSize();
}

void TForm2::DONEClick()
{
    form1_.applyPanelRule();
}

// Also runs after DONEClick, so DONE applies the panel rule twice. The action is left as it came.
void TForm2::FormClose(vcl::TCloseAction& /*Action*/)
{
    form1_.applyPanelRule();
}

void TForm2::closeWith(int result)
{
    // A second close request that arrives while the first is still being handled is dropped, so
    // FormClose and done() run once per close. The guard around FormClose also ensures that an
    // exception there cannot leave the flag set.
    if (closing_)
        return;
    closing_ = true;
    vcl::TCloseAction action = vcl::caHide;
    vcl::guarded([&] { FormClose(action); });
    done(result);
    closing_ = false;
}

void TForm2::reject()
{
    // A hidden chooser has nothing to close; without this test endModalShowing() would run
    // FormClose even when no showing is under way.
    if (isVisible())
        closeWith(Rejected);
}

void TForm2::endModalShowing()
{
    reject();
}

void TForm2::setVisible(bool visible)
{
    // Centred on the main window's screen the first time; afterwards wherever it was left.
    if (visible && !placed_) {
        placed_ = true;
        // The available area leaves out space reserved by the desktop, such as a taskbar. With an
        // area of 1920 by 1040 at the origin and a frame of 623 by 405, the top left corner lands
        // at (648, 317).
        const QScreen* screen = form1_.screen();
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::setVisible(visible);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // No button has the cancel role, so Esc closes nothing.
    if (event->matches(QKeySequence::Cancel)) {
        // QDialog would answer Esc by calling reject(), so the key must not reach the base class.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the count label alone, so DONE's hint still appears.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QDialog::eventFilter(watched, event);
}
