// The main window: layout, menus, window behaviour, playback and the playlist.
#include "player/Unit1.h"

#include "about/About.h"
#include "chooser/Unit2.h"
#include "components/cmpMidiMixer.h"
#include "components/cmpTrayIcon.h"
#include "player/PlaylistFile.h"
#include "player/PlaylistLocation.h"
#include "platform/vcl/Accessible.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Fonts.h"
#include "platform/vcl/Glyphs.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/MediaPlayer.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/Strings.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

// Zero-based row that PLAY starts. NEXT and PreviousSong work it out from the selected row,
// PlayEntry takes it from its caller. A click on a row plays that row without changing this value,
// so a later PLAY selects the row held here again.
int CurrentSong = 0;
// Set by the constructor just before FormCreate, so code that runs during the start-up question
// can already reach the window through it.
TForm1* Form1 = nullptr;

namespace {

// Client area in pixels without the menu bar, whose height the constructor adds once it is known.
constexpr int kClientWidth = 422;
constexpr int kClientHeight = 339;
// Captions and patterns alternate between the bars, so this makes three choices; semicolons
// separate the patterns within one choice.
constexpr char kOpenFilter[] =
    "Music and Audio Files|*.MID; *.WAV; *.MP3;*.ASF;*.WMA;*.KAR|Vivarido Playlist|*.MSL|All Files|*.*";

// Sets two palette roles because buttons draw their caption with ButtonText and labels with
// WindowText; one helper then serves both kinds of widget.
void colourText(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

vcl::MessageDialogs& dialogs()
{
    return vcl::Application::instance()->dialogs();
}

// A control or component under its layout name.
template <class Part>
Part* named(Part* part, const char* name)
{
    part->setObjectName(QString::fromLatin1(name));
    return part;
}

// The text from the last "." after the last "/", dot included; empty without one.
bool isTrackKeyRelease(const QEvent* event)
{
    if (event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A held key produces release events for its repeats as well. Skipping those leaves the one
    // release that comes when the key is let go.
    if (key->isAutoRepeat())
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool isLeftButtonRelease(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The song count beside the ADD button, with the media player control close to its right. A count too wide
// for the room before the control shows in lines of three digits, so that all of it stays readable.
class SongCountLabel final : public QLabel {
public:
    // room is the widest count, in pixels, that may still stand on one line.
    SongCountLabel(int room, QWidget* parent) : QLabel(parent), room_(room) {}

    // ShowSongCount calls adjustSize, which takes its size from here. A wrapped count must
    // therefore report its own narrower, taller size; with QLabel's hint the label would stretch
    // over the media player control.
    QSize sizeHint() const override
    {
        const QStringList lines = shownLines();
        if (lines.size() == 1)
            return QLabel::sizeHint();
        const QFontMetrics metrics(font());
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        return {width, metrics.lineSpacing() * static_cast<int>(lines.size())};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QStringList lines = shownLines();
        if (lines.size() == 1)
            return QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const int lineHeight = QFontMetrics(font()).lineSpacing();
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QRect(0, static_cast<int>(i) * lineHeight, width(), lineHeight),
                             Qt::AlignLeft | Qt::AlignTop, lines[i]);
    }

private:
    // Used for both measuring and painting, so the size asked for matches the lines drawn.
    QStringList shownLines() const
    {
        const QString count = text();
        const QFontMetrics metrics(font());
        if (metrics.horizontalAdvance(count) <= room_)
            return {count};
        qsizetype digits = 3;
        // Narrows the groups until a row of zeros fits the room. It stops at one digit, because a
        // group of none would keep the loop below from ending.
        while (digits > 1 && metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) > room_)
            --digits;
        QStringList lines;
        // Cuts groups from the right, so the short one comes first. With three digits, "12345"
        // gives "345" at end 5, then "12" at end 2, where std::min and std::max keep the cut
        // inside the text.
        for (qsizetype end = count.size(); end > 0; end -= digits)
            lines.prepend(count.mid(std::max<qsizetype>(0, end - digits), std::min(digits, end)));
        return lines;
    }

    int room_;
};

}  // namespace

TForm1::TForm1(MainWindowServices services)
    : OpenDialog1(services.openDialog),
      trayShell_(*services.trayShell),
      executablePath_(std::move(services.executablePath))
{
    setWindowTitle(QStringLiteral("V I V A R I D O   - EASY  LITTLE  MEDIAPLAYER"));
    setToolTip(QStringLiteral("Tunzel Little Mediaplayer"));
    vcl::readAsWindow(this);
    setFont(vcl::designFont(QStringLiteral("MS Sans Serif"), 11));
    buildLayout(std::move(services.mediaDevice));
    buildMenus();
    loadComponents(*services.mixer);
    // Connected only now, so the starting position reaches no mixer.
    connect(tbGVolume, &QSlider::valueChanged, this, [this] { vcl::guarded([this] { tbGVolumeChange(); }); });
    connect(tbGVolume, &QSlider::valueChanged, this, &TForm1::volumeChanged);
    tbGVolume->installEventFilter(this);
    trayShell_.OnTrayHostChange = [this](bool present) { trayHostChanged(present); };

    // A single fixed border: the client area under the menu bar, no sizing.
    const int menuHeight = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, kClientWidth, menuHeight);
    Panel2->move(Panel2->x(), Panel2->y() + menuHeight);
    setFixedSize(kClientWidth, kClientHeight + menuHeight);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form1 = this;
    // The program's boxes belong to the main window from here on: modal to it alone, they leave the icon, a
    // window of its own, usable while the start-up question is shown.
    dialogs().setOwner(this);
    FormCreate();
}

TForm1::~TForm1()
{
    trayShell_.OnTrayHostChange = nullptr;
    // The control goes with the window's children, after the window itself.
    if (Mediaplayer1)
        Mediaplayer1->OnStateChange = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildLayout(std::unique_ptr<media::MediaDevice> device)
{
    Panel2 = named(new QFrame(this), "Panel2");
    Panel2->setGeometry(8, 2, 403, 327);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(3);
    Panel2->setAutoFillBackground(true);
    QPalette light = Panel2->palette();
    light.setColor(QPalette::Window, light.color(QPalette::Light));
    Panel2->setPalette(light);
    vcl::readAsPanel(Panel2);

    auto makeButton = [this](const char* caption, QRect place, int fontSize, const QColor& colour,
                             vcl::Glyph glyph, void (TForm1::*handler)()) {
        auto* button = new QPushButton(QString::fromLatin1(caption), Panel2);
        button->setGeometry(place);
        button->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), fontSize, true));
        colourText(button, colour);
        button->setCursor(Qt::PointingHandCursor);
        const int glyphSize = fontSize >= 32 ? 28 : 14;
        button->setIcon(vcl::drawGlyph(glyph, colour, glyphSize));
        button->setIconSize(QSize(glyphSize, glyphSize));
        if (handler)
            connect(button, &QPushButton::clicked, this, [this, handler] { vcl::guarded([&] { (this->*handler)(); }); });
        return button;
    };
    BitBtn1 = named(makeButton("PLAY", {20, 16, 110, 110}, 32, Qt::darkGreen, vcl::Glyph::Play, &TForm1::BitBtn1Click),
                    "BitBtn1");
    BitBtn2 = named(makeButton("STOP", {146, 16, 110, 110}, 32, Qt::red, vcl::Glyph::Stop, &TForm1::BitBtn2Click),
                    "BitBtn2");
    BitBtn3 = named(makeButton("NEXT", {274, 16, 110, 110}, 32, Qt::blue, vcl::Glyph::Next, &TForm1::BitBtn3Click),
                    "BitBtn3");

    ListBox1 = named(new vcl::TListBox(Panel2), "ListBox1");
    ListBox1->setGeometry(18, 136, 319, 125);
    ListBox1->setAccessibleName(QStringLiteral("Playlist"));
    ListBox1->setToolTip(
        QStringLiteral("Press the ADD button to add songs to your playlist. Double-click a file to play."));
    // A list's reading takes no description from its hint.
    ListBox1->setAccessibleDescription(ListBox1->toolTip());
    ListBox1->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 11, false));
    QPalette face = ListBox1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    ListBox1->setPalette(face);
    ListBox1->SetItemHeight(15);
    ListBox1->OnClick = [this] { Button1Click(); };
    ListBox1->OnDblClick = [this] { ListBox1DblClick(); };
    const vcl::TStrings* items = &ListBox1->Items();
    connect(items, &QAbstractItemModel::rowsInserted, this, &TForm1::listChanged);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &TForm1::listChanged);
    connect(items, &QAbstractItemModel::modelReset, this, &TForm1::listChanged);

    Panel1 = named(new QFrame(Panel2), "Panel1");
    Panel1->setGeometry(18, 136, 319, 123);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    vcl::readAsPanel(Panel1);
    auto makeInstruction = [this](const char* name, const char* text, int x, int y, bool centred) {
        auto* label = named(new QLabel(QString::fromLatin1(text), Panel1), name);
        label->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 13, true));
        colourText(label, Qt::cyan);  // aqua
        label->adjustSize();
        label->move(centred ? (Panel1->width() - label->width()) / 2 : x, y);
        return label;
    };
    Label6 = makeInstruction("Label6", "I can play  MP3s, MIDI, WAVE Files, CDs", 12, 12, true);
    Label7 = makeInstruction("Label7", "Windows Media Audio, and more !", 32, 34, true);
    Label4 = makeInstruction("Label4", "Press the ADD BUTTON to put the music in.", 12, 68, false);
    Label5 = makeInstruction("Label5", "Press PLAY to start the music.", 56, 94, false);

    BitBtn5 = named(makeButton("ADD", {16, 276, 43, 33}, 13, Qt::yellow, vcl::Glyph::Plus, &TForm1::BitBtn5Click),
                    "BitBtn5");
    BitBtn5->setIcon({});
    BitBtn5->setToolTip(QStringLiteral("Press the ADD button to add songs to your playlist. "));

    // The media player control starts 24 pixels to the right of the count.
    Label3 = named(new SongCountLabel(90 - 66, Panel2), "Label3");
    Label3->move(66, 284);
    Label3->setToolTip(QStringLiteral("How Many Songs in the Playlist"));
    Label3->setFont(vcl::designFont(QStringLiteral("Comic Sans MS"), 13, true));
    vcl::readAsValueOf(Label3, QStringLiteral("Number of songs"));

    Mediaplayer1 = named(new vcl::TMediaPlayer(std::move(device), Panel2), "Mediaplayer1");
    Mediaplayer1->OnStateChange = [this] { Q_EMIT stateChanged(); };
    Mediaplayer1->setGeometry(90, 276, 169, 33);
    Mediaplayer1->setToolTip(QStringLiteral("Play, Pause, etc."));
    Mediaplayer1->setAccessibleName(QStringLiteral("Media controls"));
    Mediaplayer1->setCursor(Qt::PointingHandCursor);
    Mediaplayer1->SetEnabled(false);

    BitBtn4 = named(makeButton("PLAY AUDIO CD", {268, 276, 115, 33}, 13, Qt::darkCyan, vcl::Glyph::Disc,
                               &TForm1::BitBtn4Click),
                    "BitBtn4");
    BitBtn4->setIcon({});
    BitBtn4->setToolTip(QStringLiteral("Start playing an Audio CD."));

    tbGVolume = named(new QSlider(Qt::Vertical, Panel2), "tbGVolume");
    tbGVolume->setGeometry(356, 162, 25, 77);
    tbGVolume->setRange(0, 65535);
    tbGVolume->setSingleStep(1);
    tbGVolume->setPageStep(2);
    // Position 0 is the top end, the loudest.
    tbGVolume->setInvertedAppearance(true);
    tbGVolume->setInvertedControls(true);
    tbGVolume->setValue(6400);
    tbGVolume->setToolTip(QStringLiteral("Volume"));
    tbGVolume->setAccessibleName(QStringLiteral("Volume"));
    vcl::readAsLevel(tbGVolume);
    tbGVolume->setCursor(Qt::PointingHandCursor);

    auto makeRed = [this](const char* name, const char* text, int x, int y) {
        auto* label = named(new QLabel(QString::fromLatin1(text), Panel2), name);
        label->move(x, y);
        colourText(label, Qt::red);
        return label;
    };
    Label1 = makeRed("Label1", "MAX", 356, 146);
    Label2 = makeRed("Label2", "MIN", 358, 238);

    // Kept for its click handler; it lies outside the client area and is never shown.
    Button1 = named(new QPushButton(QStringLiteral("Button1"), this), "Button1");
    Button1->setGeometry(238, 380, 75, 25);
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, [this] { vcl::guarded([this] { Button1Click(); }); });

    Timer1 = named(new vcl::TTimer(this), "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(2000);
    Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm1::buildMenus()
{
    auto addItem = [this](QMenu* menu, const char* caption, QKeySequence shortcut, void (TForm1::*handler)()) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, handler] { vcl::guarded([&] { (this->*handler)(); }); });
        return action;
    };

    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    MainMenu1->setNativeMenuBar(false);
    QMenu* main1 = MainMenu1->addMenu(QStringLiteral("File"));
    addItem(main1, "Open", Qt::Key_Delete, &TForm1::Open1Click);
    addItem(main1, "Play Audio CD", Qt::Key_F1, &TForm1::PlayAudioCD1Click);
    addItem(main1, "Play/Pause", Qt::Key_Insert, &TForm1::PlayPause1Click);
    addItem(main1, "Quit", Qt::Key_F4, &TForm1::Quit1Click);
    QAction* about1 = MainMenu1->addAction(QStringLiteral("About"));
    connect(about1, &QAction::triggered, this, [this] { vcl::guarded([this] { About1Click(); }); });
    // The shortcuts work while the window has the focus, also when the menu bar is not open.
    addActions(main1->actions());

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    QAction* showPlayer = addItem(PopupMenu1, "Show Player", {}, &TForm1::ShowForm1Click);
    QFont bold = showPlayer->font();
    bold.setBold(true);
    showPlayer->setFont(bold);
    PopupMenu1->setDefaultAction(showPlayer);
    addItem(PopupMenu1, "Pause", {}, &TForm1::PlayPause1Click);
    addItem(PopupMenu1, "Next", {}, &TForm1::Next1Click);
    addItem(PopupMenu1, "Quit", {}, &TForm1::Quit1Click);
}

void TForm1::loadComponents(mixer::Mixer& mixer)
{
    vcl::LayoutReading reading;
    TrayIcon1 = named(reading.add(new TTrayIcon(this, trayShell_)), "TrayIcon1");
    // The stored picture is read straight into the component's own icon: no request goes out for it.
    TrayIcon1->Icon() = QApplication::windowIcon();
    TrayIcon1->SetEnabled(true);
    TrayIcon1->SetHint(QStringLiteral("VIVARIDO"));
    TrayIcon1->SetPopupMenu(PopupMenu1);
    TrayIcon1->SetAutoShow(true);
    MidiMixer1 = named(reading.add(new TMidiMixer(this, mixer)), "MidiMixer1");
    MidiMixer1->SetMidiDeviceID(-2);
    MidiMixer1->SetActive(true);
    reading.finish();
}

// --- Window behaviour ---------------------------------------------------------------------------

void TForm1::FormCreate()
{
    setCurrentSong(0);
    FAppFolder = executablePath_.substr(0, executablePath_.rfind('/') + 1);
    loadRememberedPlaylist();
}

// Presses on the labels and the instructions panel pass up to the window too, but only the window's own
// face and Panel2 drag it.
void TForm1::mousePressEvent(QMouseEvent* event)
{
    const QWidget* pressed = childAt(event->position().toPoint());
    if (!pressed || pressed == Panel2)
        FormMouseDown(event);
    QWidget::mousePressEvent(event);
}

// windowHandle() is null until the window has a native one. The move is left to the window system
// because on Wayland a program cannot place its own windows.
void TForm1::FormMouseDown(QMouseEvent* event)
{
    // Pressing anywhere on the face drags the whole window, as if its caption had been grabbed.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenu1->popup(event->globalPos());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery: closing only hides the window until Quit.
    if (FQuitting) {
        event->accept();
        return;
    }
    event->ignore();
    // A hidden window can be brought back through the tray icon, so hiding needs a host that shows
    // the icon. Without one the window is minimized and stays within reach.
    if (trayShell_.trayHostPresent())
        hide();
    else
        showMinimized();
}

void TForm1::trayHostChanged(bool present)
{
    if (!present && !FQuitting && isHidden())
        showMinimized();
}

void TForm1::ShowForm1Click()
{
    show();
    raise();
    activateWindow();
    setFocus();
}

// The run makes the chooser and the About window once the main window stands; before, while the start-up
// question is shown, ADD and About cannot be reached, and where they are run all the same, nothing shows.
void TForm1::About1Click()
{
    if (AboutBox)
        AboutBox->ShowModal();
}

void TForm1::BitBtn5Click()
{
    if (!Form2)
        return;
    Form2->ShowModal();
    // Quit chosen while the chooser was shown waited for its showing to end.
    if (FQuitting)
        finishQuit();
}

void TForm1::Quit1Click()
{
    saveRememberedPlaylist();
    FQuitting = true;
    if (Form2 && Form2->isVisible()) {
        // The chooser's showing runs below this handler; once it has returned, ADD finishes the quit.
        Form2->endModalShowing();
        return;
    }
    finishQuit();
}

void TForm1::finishQuit()
{
    Timer1->SetEnabled(false);
    // Whoever reads the window while the control goes finds it gone.
    delete std::exchange(Mediaplayer1, nullptr);
    vcl::Application::instance()->terminate();
}

// --- Playback -----------------------------------------------------------------------------------

void TForm1::BitBtn1Click()
{
    // Whether this PLAY goes on from a failed one; a PLAY during its message starts afresh.
    const bool retrying = std::exchange(retryingAfterFailure_, false);
    if (Mediaplayer1->Mode() == vcl::mpPlaying)
        Mediaplayer1->Stop();
    if (ListBox1->Items().Count() == 0)
        return;
    ListBox1->SetItemIndex(CurrentSong);
    Mediaplayer1->SetFileName(ListBox1->Items()[CurrentSong]);
    if (!vcl::fileExists(Mediaplayer1->FileName()))
        return;
    try {
        Mediaplayer1->SetEnabled(true);
        Mediaplayer1->SetDeviceType(vcl::dtAutoSelect);
        Mediaplayer1->Open();
        Mediaplayer1->Play();
        Timer1->SetEnabled(true);
    } catch (const vcl::EMCIDeviceError&) {
        Timer1->SetEnabled(false);
        failedInRow_ = retrying ? failedInRow_ + 1 : 1;
        dialogs().showError("Having trouble playing song.");
        // Once every entry has failed in turn, trying on would only bring the message back for ever: the
        // run rests there, so the user can reach the window and put the list right.
        if (failedInRow_ < ListBox1->Items().Count())
            queueNext();
    }
}

void TForm1::queueNext()
{
    QTimer::singleShot(0, this, [this] {
        if (FQuitting)
            return;
        retryingAfterFailure_ = true;
        vcl::guarded([this] { BitBtn3Click(); });
        retryingAfterFailure_ = false;
    });
}

void TForm1::BitBtn2Click()
{
    if (Mediaplayer1->Enabled())
        Mediaplayer1->Stop();
}

void TForm1::BitBtn3Click()
{
    step(Step::Forward);
}

void TForm1::Next1Click()
{
    BitBtn3Click();
}

void TForm1::previousSong()
{
    step(Step::Back);
}

void TForm1::step(Step direction)
{
    if (!Mediaplayer1->Enabled())
        return;
    if (Mediaplayer1->DeviceType() == vcl::dtCDAudio) {
        if (direction == Step::Forward)
            Mediaplayer1->Next();
        else
            Mediaplayer1->Previous();
        return;
    }
    Mediaplayer1->SetDeviceType(vcl::dtAutoSelect);
    // From the selected entry, -1 for none: past the last comes the first, before the first the last.
    const int selected = ListBox1->ItemIndex();
    const int last = ListBox1->Items().Count() - 1;
    if (direction == Step::Forward)
        setCurrentSong(selected < last ? selected + 1 : 0);
    else
        setCurrentSong(selected > 0 ? selected - 1 : std::max(last, 0));
    BitBtn1Click();
}

void TForm1::setCurrentSong(int index)
{
    if (std::exchange(CurrentSong, index) != index)
        Q_EMIT currentSongChanged();
}

void TForm1::playEntry(int index)
{
    setCurrentSong(index);
    BitBtn1Click();
}

void TForm1::seekTo(std::int64_t ms)
{
    Mediaplayer1->SeekTo(ms);
}

// The type is set before Open so that the device is opened as a CD. It stays set afterwards, which
// is how NEXT and PreviousSong know to step through tracks until a song sets dtAutoSelect again.
void TForm1::BitBtn4Click()
{
    if (Mediaplayer1->Mode() == vcl::mpPlaying)
        Mediaplayer1->Stop();
    // The timer's end-of-song check is meant for files; left running, it would call NEXT on the CD
    // whenever the position reached the length.
    Timer1->SetEnabled(false);
    Mediaplayer1->SetDeviceType(vcl::dtCDAudio);
    Mediaplayer1->SetEnabled(true);
    try {
        Mediaplayer1->Open();
        Mediaplayer1->Play();
    } catch (const vcl::EMCIDeviceError&) {
        dialogs().showError("Having trouble playing or controlling the mediaplayer.");
        Timer1->SetEnabled(false);
    }
}

void TForm1::PlayAudioCD1Click()
{
    BitBtn4Click();
}

void TForm1::PlayPause1Click()
{
    Mediaplayer1->Pause();
}

void TForm1::Button1Click()
{
    Mediaplayer1->SetEnabled(true);
    Mediaplayer1->SetDeviceType(vcl::dtAutoSelect);
    Mediaplayer1->SetFileName(ListBox1->Items()[ListBox1->ItemIndex()]);
    if (!vcl::fileExists(Mediaplayer1->FileName()))
        return;
    try {
        Mediaplayer1->Open();
        Mediaplayer1->Play();
        Timer1->SetEnabled(true);
    } catch (const vcl::EMCIDeviceError&) {
        // A row that fails to play is passed over quietly here: no message and no move to the next
        // song, unlike PLAY.
        Timer1->SetEnabled(false);
    }
}

// Finds the end of a song by polling. With a length of 180000, a tick at position 178500 does
// nothing and one at 180000 calls NEXT, so with the 2000 ms interval the change can come up to
// about two seconds late. The time format is set first so that both values are in milliseconds.
void TForm1::Timer1Timer()
{
    Mediaplayer1->SetTimeFormat(vcl::tfMilliseconds);
    const std::int32_t length = Mediaplayer1->Length();
    const std::int32_t position = Mediaplayer1->Position();
    if (position >= length)
        BitBtn3Click();
}

void TForm1::Open1Click()
{
    const std::optional<std::string> chosen = OpenDialog1->Execute(kOpenFilter);
    if (!chosen)
        return;
    if (player::isPlaylistFile(*chosen)) {
        loadPlaylistFrom(*chosen);
        return;
    }
    if (Mediaplayer1->Mode() == vcl::mpPlaying)
        Mediaplayer1->Stop();
    Mediaplayer1->SetDeviceType(vcl::dtAutoSelect);
    try {
        Mediaplayer1->SetEnabled(true);
        Mediaplayer1->SetFileName(*chosen);
        Mediaplayer1->Open();
        Mediaplayer1->Play();
    } catch (const vcl::EMCIDeviceError&) {
        Timer1->SetEnabled(false);
        dialogs().showError("Having trouble playing this.");
    }
}

// --- Volume -------------------------------------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The slider reports once more when a key or the mouse lets go of it, with its position unchanged.
    if (watched == tbGVolume && (isTrackKeyRelease(event) || isLeftButtonRelease(event)))
        vcl::guarded([this] { tbGVolumeChange(); });
    // The filter just listens. Returning true would keep the release from the slider, which needs
    // it to end a drag.
    return QWidget::eventFilter(watched, event);
}

void TForm1::tbGVolumeChange()
{
    // The top end, position 0, is the loudest; both channels get the same value.
    const std::int32_t volume = MidiMixer1->Maximum(mcOutputVolume) - tbGVolume->value();
    // With a maximum of 65535, the slider's starting position of 6400 would give 59135 on both
    // channels, and position 0 the full 65535.
    MidiMixer1->SetValue(mcOutputVolume, {volume, volume});
}

void TForm1::setVolumeLevel(double level)
{
    const double loudness = std::clamp(std::isnan(level) ? 0.0 : level, 0.0, 1.0);
    const int place = tbGVolume->minimum() +
                      static_cast<int>(std::lround((1.0 - loudness) * (tbGVolume->maximum() - tbGVolume->minimum())));
    if (tbGVolume->value() == place)
        tbGVolumeChange();
    else
        tbGVolume->setValue(place);
}

// --- Playlist -----------------------------------------------------------------------------------

std::string TForm1::rememberedPlaylistPath() const
{
    return player::rememberedPlaylistPath(FAppFolder);
}

void TForm1::showSongCount()
{
    Label3->setText(QString::number(ListBox1->Items().Count()));
    Label3->adjustSize();
}

void TForm1::applyPanelRule()
{
    Panel1->setVisible(ListBox1->Items().Count() <= 0);
}

void TForm1::loadRememberedPlaylist()
{
    const std::string path = rememberedPlaylistPath();
    if (!vcl::fileExists(path))
        return;
    // The window is visible at start. Shown before its question, it is there for the box to stand over: on
    // Wayland a box has its window as parent, and its place over it, only once the window is on the screen.
    show();
    if (dialogs().confirm("Vivarido has located your last playlist. Load this playlist?") == vcl::Answer::No)
        return;
    try {
        ListBox1->Items().assign(player::readPlaylistFile(path));
    } catch (const vcl::Exception& error) {
        // No box, as always; a reason the system gave is worth a line to whoever looks. Nothing of a file
        // that failed part way is kept: a save at Quit would write that part over the whole.
        if (const auto* unread = dynamic_cast<const vcl::EFileError*>(&error))
            player::tellWhyUnread(path, *unread);
        Panel1->show();
        return;
    }
    showSongCount();
    applyPanelRule();
}

void TForm1::saveRememberedPlaylist()
{
    if (ListBox1->Items().Count() == 0)
        return;
    if (dialogs().confirm("Save the current Tunzellist?") != vcl::Answer::Yes)
        return;
    const std::string path = rememberedPlaylistPath();
    player::makeFoldersFor(path);
    ListBox1->Items().SaveToFile(path);
}

int TForm1::appendSongs(std::vector<std::string> songs, From from)
{
    for (const auto& song : songs) {
        if (std::optional<std::string> problem = player::entryProblem(song)) {
            problem->front() = static_cast<char>(std::toupper(static_cast<unsigned char>(problem->front())));
            throw vcl::Exception(*problem);
        }
    }
    if (songs.empty())
        return -1;
    vcl::TStrings& items = ListBox1->Items();
    const int first = items.Count();
    items.AddStrings(std::move(songs));
    Mediaplayer1->SetEnabled(true);
    showSongCount();
    if (from == From::Outside)
        applyPanelRule();
    return first;
}

void TForm1::clearPlaylist()
{
    ListBox1->Items().Clear();
    Panel1->setVisible(true);
    showSongCount();
}

void TForm1::loadPlaylistFrom(const std::string& path, From from)
{
    // Reading comes first, so a file that cannot be read leaves the list as it was.
    replacePlaylist(player::readPlaylistFile(path), from);
}

void TForm1::replacePlaylist(std::vector<std::string> entries, From from)
{
    // The count follows the new list at once, so that it never shows (or reads out to a screen reader) the
    // number of the old one; the instructions panel keeps its own moments.
    ListBox1->Items().assign(std::move(entries));
    showSongCount();
    if (from == From::Outside)
        applyPanelRule();
}

void TForm1::ListBox1DblClick()
{
    Mediaplayer1->Stop();
    ListBox1->Items().Delete(ListBox1->ItemIndex());
    repaint();
    showSongCount();
}

// --- The face -----------------------------------------------------------------------------------

const std::vector<std::string>& TForm1::entries() const
{
    return ListBox1->Items().lines();
}

vcl::TMPModes TForm1::playState() const
{
    return Mediaplayer1 ? Mediaplayer1->Mode() : vcl::mpNotReady;
}

TForm1::Medium TForm1::medium() const
{
    if (playState() == vcl::mpNotReady)
        return {};
    const bool cd = Mediaplayer1->DeviceType() == vcl::dtCDAudio;
    return {true, cd, cd ? std::string() : Mediaplayer1->FileName()};
}

media::Tags TForm1::mediumTags() const
{
    return Mediaplayer1 ? Mediaplayer1->MediumTags() : media::Tags{};
}

// A CD's position reads as track, minutes, seconds and frames; only a file's is a plain time.
std::int64_t TForm1::positionMs() const
{
    const Medium now = medium();
    return now.open && !now.cd ? Mediaplayer1->Position() : 0;
}

std::int64_t TForm1::lengthMs() const
{
    const Medium now = medium();
    return now.open && !now.cd ? Mediaplayer1->Length() : 0;
}

double TForm1::volumeLevel() const
{
    const double range = tbGVolume->maximum() - tbGVolume->minimum();
    return 1.0 - (tbGVolume->value() - tbGVolume->minimum()) / range;
}

bool TForm1::canStep() const
{
    if (!Mediaplayer1 || !Mediaplayer1->Enabled())
        return false;
    return Mediaplayer1->DeviceType() == vcl::dtCDAudio || ListBox1->Items().Count() > 0;
}
