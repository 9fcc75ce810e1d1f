// The media player control's button strip: mouse, keyboard, and its reports with no device open.
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedMediaDevice.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MediaPlayer.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using vcl::TMediaPlayer;

// Drives a real TMediaPlayer with simulated clicks and keys, and judges it by the command log of a
// scripted device and by the dialogs shown. The fixture builds and shows the player over that
// device, and openSong() opens a song and empties the log, so a test sees just the commands its
// own input caused. StripButtons runs one test body per button on top of the same fixture.
class Strip : public ::testing::Test {
protected:
    Strip()
    {
        auto owned = std::make_unique<ScriptedMediaDevice>();
        // Taken before the move, which leaves owned null. The player then owns the device, so this
        // pointer is good only while the player lives.
        device = owned.get();
        device->addFile("/music/song.mp3", 10000);
        player = std::make_unique<TMediaPlayer>(std::move(owned));
        player->setGeometry(90, 276, 169, 33);
        player->show();
    }
    void openSong()
    {
        player->SetFileName("/music/song.mp3");
        player->Open();
        device->clearLog();
    }
    void click(vcl::TMPBtnType type) { QTest::mouseClick(player->button(type), Qt::LeftButton); }

    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "Vivarido"};
    ScriptedMediaDevice* device;
    std::unique_ptr<TMediaPlayer> player;
};

struct ButtonCase {
    vcl::TMPBtnType button;
    std::vector<std::string> commands;
};

class StripButtons : public Strip, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(StripButtons, EachButtonActsOnTheOpenDevice)
{
    openSong();
    player->Play();
    device->advance(2000);
    // Drops the "play" sent as setup; otherwise the Pause case would find "play", "pause" instead
    // of "pause" alone.
    device->clearLog();

    click(GetParam().button);

    EXPECT_EQ(device->log(), GetParam().commands);
    EXPECT_TRUE(dialogs.shown().empty());
}

// Next seeks to 10000, the length the fixture gave the song, and Previous to 0. Eject must send no
// command and, as in the other cases, show no dialog.
INSTANTIATE_TEST_SUITE_P(Buttons, StripButtons,
                         ::testing::Values(ButtonCase{vcl::btPlay, {"play"}}, ButtonCase{vcl::btPause, {"pause"}},
                                           ButtonCase{vcl::btStop, {"stop"}},
                                           ButtonCase{vcl::btNext, {"seek 10000"}},
                                           ButtonCase{vcl::btPrev, {"seek 0"}}, ButtonCase{vcl::btEject, {}}));

TEST_F(Strip, WithNoDeviceOpenEveryButtonReportsItThroughTheDefaultReport)
{
    player->SetEnabled(true);
    for (auto type : {vcl::btPlay, vcl::btPause, vcl::btStop, vcl::btNext, vcl::btPrev, vcl::btEject})
        click(type);

    // Six clicks must give six reports. Checking the count first matters because the loop below
    // would pass on an empty list.
    ASSERT_EQ(dialogs.shown().size(), 6u);
    for (const auto& box : dialogs.shown())
        EXPECT_EQ(box, (ShownBox{ShownBox::ErrorReport, "Vivarido", "No MCI device open."}));
}

TEST_F(Strip, ADisabledStripTakesNoInput)
{
    openSong();
    player->SetEnabled(false);
    click(vcl::btPlay);
    QTest::keyClick(player->button(vcl::btPlay), Qt::Key_Space);

    EXPECT_TRUE(device->log().empty());
    EXPECT_FALSE(player->Enabled());
}

TEST_F(Strip, ArrowsMoveTheFocusAlongTheStripAndSpacePressesTheFocusedButton)
{
    openSong();
    player->button(vcl::btPlay)->setFocus();

    // Focus goes Play, Play, Pause, Stop, then back to Pause. Each key is sent to whichever widget
    // holds the focus at that moment.
    QTest::keyClick(player->focusWidget(), Qt::Key_Left);  // stays on the first
    EXPECT_EQ(player->focusWidget(), player->button(vcl::btPlay));
    QTest::keyClick(player->focusWidget(), Qt::Key_Right);
    QTest::keyClick(player->focusWidget(), Qt::Key_Right);
    EXPECT_EQ(player->focusWidget(), player->button(vcl::btStop));
    QTest::keyClick(player->focusWidget(), Qt::Key_Left);
    EXPECT_EQ(player->focusWidget(), player->button(vcl::btPause));

    player->button(vcl::btPlay)->setFocus();
    QTest::keyClick(player->focusWidget(), Qt::Key_Space);
    // The log was last emptied in openSong(), so a single "play" also proves that the arrow keys
    // sent no commands.
    EXPECT_EQ(device->log(), std::vector<std::string>{"play"});
}

TEST_F(Strip, OnlyTheLeftButtonPresses)
{
    openSong();
    QTest::mouseClick(player->button(vcl::btPlay), Qt::RightButton);
    EXPECT_TRUE(device->log().empty());
}

}  // namespace
