// The main window on the real media device: a playlist of real files plays through to the sound server.
#include "media/MediaFixtures.h"
#include "support/Wait.h"
#include "media/SoundCapture.h"
#include "platform/media/DeferredMediaDevice.h"
#include "platform/media/GstMediaModule.h"
#include "player/MainWindowFixture.h"

#include <QPushButton>
#include <QTest>

namespace {

TEST(RealPlayback, PlayReachesTheSecondEntryThroughTheTimerAndSoundComesOut)
{
    if (!mediatest::SoundCapture::serverReachable())
        GTEST_SKIP() << "no sound server is reachable (pactl info fails)";
    const auto& fixtures = mediatest::MediaFixtures::get();
    const std::string first = fixtures.path("tone.wav");
    const std::string second = fixtures.path("tone.mp3");

    ScriptedDialogs dialogs;
    vcl::Application application(dialogs, "vivarido");
    ScriptedOpenDialog openDialog;
    RecordingShell trayShell;
    SimulatedMixer mixer;
    mixer.mapMidiOut(mixer::MIDI_MAPPER, 0);
    mixer.addDevice(simulated::device({}));
    QTemporaryDir dir;
    // The device as the program makes it: from the module, at the first medium.
    auto device = std::make_unique<media::DeferredMediaDevice>(
        [] { return media::loadGstMediaDevice(VIVARIDO_GST_MODULE, {}); });
    TForm1 form({std::move(device), &openDialog, &trayShell, &mixer,
                 dir.filePath(QStringLiteral("vivarido")).toStdString()});
    ui(form).ListBox1->Items().Add(first);
    ui(form).ListBox1->Items().Add(second);

    mediatest::SoundCapture capture(fixtures.path("playlist-capture.wav"));
    ASSERT_TRUE(capture.started());
    ui(form).BitBtn1->click();
    EXPECT_EQ(ui(form).Mediaplayer1->FileName(), first);
    EXPECT_EQ(ui(form).Mediaplayer1->Mode(), vcl::mpPlaying);

    // The 2 s tone ends and the next tick of the 2 s timer moves on.
    const bool moved = testsupport::waitFor([&] { return ui(form).Mediaplayer1->FileName() == second; }, 10000);
    ASSERT_TRUE(moved);
    EXPECT_EQ(ui(form).ListBox1->ItemIndex(), 1);
    EXPECT_EQ(CurrentSong, 1);
    EXPECT_EQ(ui(form).Mediaplayer1->Mode(), vcl::mpPlaying);
    EXPECT_TRUE(testsupport::waitFor([&] { return ui(form).Mediaplayer1->Position() >= 500; }, 10000));
    ui(form).BitBtn2->click();

    EXPECT_GT(capture.stopAndMeasure(), 0.05);
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
