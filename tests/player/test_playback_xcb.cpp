// Playback handlers on the X11 platform, where the media player control hands its window to the device.
#include "media/MediaFixtures.h"
#include "platform/media/DeferredMediaDevice.h"
#include "platform/media/GstMediaModule.h"
#include "player/MainWindowFixture.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QPushButton>

namespace {

class PlaybackOnX11 : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under scripts/test-session.sh)";
    }
};

// A module that cannot be loaded is a device error like any failed opening, which PLAY reports and NEXT
// follows.
TEST_F(PlaybackOnX11, AMediaModuleThatCannotBeLoadedIsHandledAsAFailedOpening)
{
    realDevice = std::make_unique<media::DeferredMediaDevice>(
        [] { return media::loadGstMediaDevice("/nonexistent/vivarido-gstreamer.so", {}); });
    const std::string first = path("first.mp3");
    std::ofstream(first) << "x";
    TForm1& form = createWith({first, path("missing.mp3")});  // a missing file ends the run of failures
    form.show();

    ui(form).BitBtn1->click();
    settle();

    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{{ShownBox::Error, "Error", "Having trouble playing song."}}));
    EXPECT_EQ(selected(), 1) << "NEXT did not follow the failure";
    EXPECT_FALSE(timerOn());
}

// The control is made a native window, for the pictures to go to, only when a medium with pictures opens:
// sound alone leaves it, and the controls beside it, drawn within the main window.
TEST_F(PlaybackOnX11, TheControlBecomesANativeWindowOnlyForAMediumWithPictures)
{
    realDevice = std::make_unique<media::DeferredMediaDevice>(
        [] { return media::loadGstMediaDevice(VIVARIDO_GST_MODULE, {.audioSink = mediatest::kFakeOutput}); });
    TForm1& form = createWith({mediatest::fixture("tone.wav"), mediatest::fixture("clip.avi")});
    form.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return form.isVisible(); }));

    ui(form).BitBtn1->click();
    ASSERT_EQ(ui(form).Mediaplayer1->Mode(), vcl::mpPlaying);
    EXPECT_EQ(ui(form).Mediaplayer1->internalWinId(), 0u);
    EXPECT_EQ(ui(form).BitBtn4->internalWinId(), 0u);

    form.playEntry(1);
    ASSERT_EQ(ui(form).Mediaplayer1->Mode(), vcl::mpPlaying);
    EXPECT_NE(ui(form).Mediaplayer1->internalWinId(), 0u);
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
