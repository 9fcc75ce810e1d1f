// Playback handlers on the X11 platform, where the media player control hands its window to the device.
#include "platform/media/DeferredMediaDevice.h"
#include "platform/media/GstMediaModule.h"
#include "player/MainWindowFixture.h"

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

// The window is handed over before the first medium opens, and that loads the media module: a module that
// cannot be loaded is a device error like any failed opening, which PLAY reports and NEXT follows.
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

}  // namespace
