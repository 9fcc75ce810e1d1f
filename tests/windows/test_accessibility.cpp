// What a screen reader finds in the three windows, through Qt's accessibility interfaces (what the desktop's
// accessibility bus hands on): every control a person can reach has a name that says what it does, values
// read sensibly, the hidden Button1 stays out of reach, and the keyboard goes where it went.
#include "platform/vcl/FileControls.h"
#include "platform/vcl/MediaPlayer.h"
#include "support/Wait.h"
#include "windows/AllWindows.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QAccessibleInterface* readingOf(QObject* control)
{
    return QAccessible::queryAccessibleInterface(control);
}

std::string nameOf(QObject* control)
{
    return readingOf(control)->text(QAccessible::Name).toStdString();
}

class Accessibility : public AllWindows {
protected:
    // Walks what a screen reader can reach below a window: everything not hidden, below nothing hidden.
    // A control is what takes the focus or has no parts of its own to read instead; a bare frame is none.
    void walk(QAccessibleInterface* node, const std::string& path, std::vector<std::string>& unnamed,
              std::vector<QObject*>& reached) const
    {
        if (node->state().invisible)
            return;
        reached.push_back(node->object());
        const std::string here = path + "/" + std::to_string(node->role()) + ":" +
                                 node->text(QAccessible::Name).toStdString();
        const bool frame = node->role() == QAccessible::Border || node->role() == QAccessible::Separator;
        const bool control = node->state().focusable || (node->childCount() == 0 && !frame);
        if (control && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(here);
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i))
                walk(child, here, unnamed, reached);
    }
};

TEST_F(Accessibility, EveryControlThatCanBeReachedHasAName)
{
    auto walkAll = [&] {
        for (QWidget* window : windows()) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            std::vector<std::string> unnamed;
            std::vector<QObject*> reached;
            walk(readingOf(window), "", unnamed, reached);
            EXPECT_EQ(unnamed, std::vector<std::string>{});
            EXPECT_GE(reached.size(), 8u);
            EXPECT_EQ(std::count(reached.begin(), reached.end(), ui(*form).Button1), 0) << "the hidden Button1";
        }
    };
    {
        SCOPED_TRACE("as first shown: the chooser's count still empty");
        walkAll();
    }
    {
        SCOPED_TRACE("with a song added from the chooser, its count shown");
        chooser->FileListBox1->SetItemIndex(0);
        QTest::mouseClick(chooser->AddButton1, Qt::LeftButton);
        ASSERT_EQ(ui(*form).ListBox1->Items().Count(), 2);
        walkAll();
    }
    {
        SCOPED_TRACE("with the playlist cleared: the instructions shown over it");
        QTest::mouseClick(chooser->ClearButton1, Qt::LeftButton);
        ASSERT_TRUE(ui(*form).Panel1->isVisible());
        walkAll();
    }
}

// A reader takes the nearest node above the focus that reads as a window for the window the focus is in, and
// speaks the focus only while that node is active. So each window reads as a window, active while it has the
// focus, and nothing between it and its controls (a panel, say) reads as a window of its own.
TEST_F(Accessibility, EveryControlSitsDirectlyInItsWindow)
{
    const auto readsAsWindow = [](QAccessible::Role role) {
        // QAccessible::Border is what AT-SPI calls a frame, the role of a top-level window.
        return role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::Border ||
               role == QAccessible::AlertMessage;
    };
    for (QWidget* window : windows()) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        QAccessibleInterface* top = readingOf(window);
        EXPECT_TRUE(readsAsWindow(top->role())) << "read as role " << top->role();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(top->state().active);
        int controls = 0;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (control->window() != window || control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(window))
                continue;
            ++controls;
            for (QAccessibleInterface* above = readingOf(control)->parent(); above && above != top;
                 above = above->parent())
                EXPECT_FALSE(readsAsWindow(above->role()))
                    << nameOf(control) << " lies in a " << above->role() << " named \""
                    << above->text(QAccessible::Name).toStdString() << "\"";
        }
        EXPECT_GE(controls, 2);
    }
}

TEST_F(Accessibility, NamesSayWhatTheControlsDo)
{
    const struct {
        QObject* control;
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {ui(*form).BitBtn1, "PLAY", QAccessible::Button},
        {ui(*form).BitBtn2, "STOP", QAccessible::Button},
        {ui(*form).BitBtn3, "NEXT", QAccessible::Button},
        {ui(*form).BitBtn5, "ADD", QAccessible::Button},
        {ui(*form).BitBtn4, "PLAY AUDIO CD", QAccessible::Button},
        {ui(*form).Mediaplayer1->button(vcl::btPlay), "Play", QAccessible::Button},
        {ui(*form).Mediaplayer1->button(vcl::btPause), "Pause", QAccessible::Button},
        {ui(*form).Mediaplayer1->button(vcl::btStop), "Stop", QAccessible::Button},
        {ui(*form).Mediaplayer1->button(vcl::btNext), "Next", QAccessible::Button},
        {ui(*form).Mediaplayer1->button(vcl::btPrev), "Previous", QAccessible::Button},
        {ui(*form).Mediaplayer1->button(vcl::btEject), "Eject", QAccessible::Button},
        {ui(*form).Mediaplayer1, "Media controls", QAccessible::Client},
        {ui(*form).ListBox1, "Playlist", QAccessible::List},
        {ui(*form).Label3, "Number of songs: 1", QAccessible::StaticText},
        {ui(*form).tbGVolume, "Volume", QAccessible::Slider},
        {ui(*form).Label1, "MAX", QAccessible::StaticText},
        {ui(*form).Label2, "MIN", QAccessible::StaticText},
        {chooser->DriveComboBox1, "Drive", QAccessible::ComboBox},
        {chooser->FilterComboBox1, "File type", QAccessible::ComboBox},
        {chooser->DirectoryListBox1, "Folder", QAccessible::List},
        {chooser->FileListBox1, "File", QAccessible::List},
        {chooser->Label3, "Number of songs", QAccessible::StaticText},  // nothing added or cleared yet
        {chooser->ClearButton1, "CLEAR", QAccessible::Button},
        {chooser->AddButton1, "ADD", QAccessible::Button},
        {chooser->DONE, "DONE", QAccessible::Button},
        {about->Image1, "VIVARIDO emblem", QAccessible::Graphic},
        {about->ProductName, "VIVARIDO", QAccessible::StaticText},
        {about->URLLABEL, VIVARIDO_SITE, QAccessible::StaticText},
        {about->BitBtn1, "OK", QAccessible::Button},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* reading = readingOf(c.control);
        ASSERT_NE(reading, nullptr);
        EXPECT_EQ(reading->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(reading->role(), c.role);
    }
    // The glyph-only buttons, the lists and the address say more when asked.
    for (QObject* described : {static_cast<QObject*>(ui(*form).Mediaplayer1->button(vcl::btNext)),
                               static_cast<QObject*>(ui(*form).ListBox1), static_cast<QObject*>(chooser->FileListBox1),
                               static_cast<QObject*>(chooser->AddButton1), static_cast<QObject*>(about->URLLABEL)})
        EXPECT_FALSE(readingOf(described)->text(QAccessible::Description).isEmpty()) << nameOf(described);
}

TEST_F(Accessibility, ListEntriesReadAsTheirPathsAndChoicesAsTheirValues)
{
    QAccessibleInterface* playlist = readingOf(ui(*form).ListBox1);
    ASSERT_EQ(playlist->childCount(), 1);
    EXPECT_EQ(playlist->child(0)->text(QAccessible::Name).toStdString(), ui(*form).ListBox1->Items()[0]);

    EXPECT_EQ(readingOf(chooser->FilterComboBox1)->text(QAccessible::Value), chooser->FilterComboBox1->currentText());
    EXPECT_EQ(readingOf(chooser->DriveComboBox1)->text(QAccessible::Value), chooser->DriveComboBox1->currentText());
    // Opening a choice from the reader opens its list.
    QAccessibleInterface* drive = readingOf(chooser->DriveComboBox1);
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->object(), chooser->DriveComboBox1->view());
    ASSERT_NE(drive->actionInterface(), nullptr);
    drive->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(testsupport::waitFor([&] { return chooser->DriveComboBox1->view()->isVisible(); }));
    chooser->DriveComboBox1->hidePopup();
}

TEST_F(Accessibility, TheCountIsReadWithWhatItCounts)
{
    EXPECT_EQ(nameOf(ui(*form).Label3), "Number of songs: 1");
    ui(*form).ListBox1->Items().Add("/music/two.mp3");
    form->showSongCount();
    EXPECT_EQ(nameOf(ui(*form).Label3), "Number of songs: 2");

    QTest::mouseClick(chooser->ClearButton1, Qt::LeftButton);
    EXPECT_EQ(nameOf(chooser->Label3), "Number of songs: 0");
    EXPECT_EQ(nameOf(ui(*form).Label3), "Number of songs: 0");
}

TEST_F(Accessibility, TheVolumeReadsAsALevelLoudestAtTheTop)
{
    QAccessibleInterface* volume = readingOf(ui(*form).tbGVolume);
    QAccessibleValueInterface* level = volume->valueInterface();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->minimumValue().toInt(), 0);
    EXPECT_EQ(level->maximumValue().toInt(), 100);
    // The slider's positions run from 0, the loudest, at the top to 65535 at the bottom.
    const struct {
        int position;
        int level;
    } cases[] = {{6400, 90}, {0, 100}, {65535, 0}, {32768, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ui(*form).tbGVolume->setValue(c.position);
        EXPECT_EQ(level->currentValue().toInt(), c.level);
        EXPECT_EQ(volume->text(QAccessible::Value), QString::number(c.level) + QLatin1Char('%'));
    }
    // A level set by a screen reader moves the slider, and the mixer with it.
    level->setCurrentValue(75);
    EXPECT_EQ(ui(*form).tbGVolume->value(), 16384);
    level->setCurrentValue(100);
    EXPECT_EQ(ui(*form).tbGVolume->value(), 0);
}

TEST_F(Accessibility, TheHiddenButton1StaysOutOfReach)
{
    QAccessibleInterface* button1 = readingOf(ui(*form).Button1);
    EXPECT_TRUE(button1->state().invisible);
    form->activateWindow();
    ui(*form).BitBtn1->setFocus();
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), ui(*form).Button1);
    }
}

TEST_F(Accessibility, TheTabKeyStillRunsThroughTheMainWindowInLayoutOrder)
{
    ui(*form).ListBox1->Items().Add("/music/two.mp3");  // the list takes the focus only with entries in it
    ui(*form).Mediaplayer1->SetEnabled(true);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ui(*form).BitBtn1->setFocus();
    std::vector<QWidget*> order{QApplication::focusWidget()};
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    auto strip = [&](vcl::TMPBtnType type) -> QWidget* { return ui(*form).Mediaplayer1->button(type); };
    EXPECT_EQ(order, (std::vector<QWidget*>{ui(*form).BitBtn1, ui(*form).BitBtn2, ui(*form).BitBtn3, ui(*form).ListBox1,
                                            ui(*form).BitBtn5, strip(vcl::btPlay), strip(vcl::btPause),
                                            strip(vcl::btStop), strip(vcl::btNext), strip(vcl::btPrev),
                                            strip(vcl::btEject), ui(*form).BitBtn4, ui(*form).tbGVolume, ui(*form).BitBtn1}));
}

}  // namespace
