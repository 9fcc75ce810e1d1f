// What playing a medium brings into the process: the lean decoder where one is installed, GStreamer's own
// choice where it is not, no picture sink for sound alone, and no synthesizer threads beyond its own.
// Each case runs in a fresh child process, so that nothing loaded for an earlier medium counts.
#include "media/MediaFixtures.h"
#include "platform/media/GstMediaDevice.h"
#include "support/Wait.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using media::GstMediaDevice;
using media::Mode;
using mediatest::fixture;
using mediatest::kFakeOutput;

namespace {

bool loaded(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + library) != std::string::npos)
            return true;
    return false;
}

// Opens the file and lets it play for a moment, past the decoder's start.
void playAWhile(GstMediaDevice& device, const std::string& file)
{
    device.openFile(fixture(file));
    device.play();
    testsupport::waitFor([&] { return device.positionMs() >= 300; });
    ASSERT_GE(device.positionMs(), 300) << file << " does not play";
}

struct LoadCase {
    const char* file;
    std::vector<const char*> loads;
    std::vector<const char*> leavesOut;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.file;
}

class WhatAMediumLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(WhatAMediumLoads, OnlyWhatPlaysIt)
{
    if (!isolated::inChild()) {
        mediatest::expectPassInChild();
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    // A window for pictures is set, as in the player; sound alone must not make a picture sink for it.
    device.setDisplayWindow([] { return std::uintptr_t{0x5a5a5a}; });
    playAWhile(device, GetParam().file);
    for (const char* library : GetParam().loads)
        EXPECT_TRUE(loaded(library)) << library << " is not loaded";
    for (const char* library : GetParam().leavesOut)
        EXPECT_FALSE(loaded(library)) << library << " is loaded";
}

const std::vector<const char*> kPictureSinks = {"libgstxvimagesink.so", "libgstximagesink.so"};

std::vector<const char*> plus(std::vector<const char*> list, std::initializer_list<const char*> more)
{
    list.insert(list.end(), more);
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Media, WhatAMediumLoads,
    ::testing::Values(LoadCase{"tone.mp3", {"libgstmpg123.so"}, plus(kPictureSinks, {"libgstlibav.so"})},
                      LoadCase{"tone.wav", {}, plus(kPictureSinks, {"libgstlibav.so", "libgstmpg123.so"})},
                      LoadCase{"tune.mid", {"libgstfluidsynthmidi.so"}, plus(kPictureSinks, {"libgstlibav.so"})},
                      LoadCase{"tone.m4a", {"libgstfaad.so"}, plus(kPictureSinks, {"libgstlibav.so"})},
                      // no dedicated decoder: libav, loaded for it alone
                      LoadCase{"tone.wma", {"libgstlibav.so"}, plus(kPictureSinks, {"libgstmpg123.so"})}),
    [](const auto& testInfo) {
        std::string name = testInfo.param.file;
        name[name.find('.')] = '_';
        return name;
    });

// Without the dedicated MP3 decoder (taken out of this process's registry) an MP3 still plays, through
// whatever decoder GStreamer has for it.
TEST(DedicatedDecoderMissing, TheMediumPlaysThroughWhatGStreamerOffers)
{
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), "mpg123");
    if (plugin == nullptr)
        GTEST_SKIP() << "the dedicated MP3 decoder is not installed, so every other test covers this";
    if (!isolated::inChild()) {
        gst_object_unref(plugin);
        mediatest::expectPassInChild();
        return;
    }
    gst_registry_remove_plugin(gst_registry_get(), plugin);
    gst_object_unref(plugin);

    GstMediaDevice device{{kFakeOutput}};
    device.openFile(fixture("tone.mp3"));
    EXPECT_GE(device.lengthMs(), 1990);
    EXPECT_LE(device.lengthMs(), 2100);
    device.play();
    testsupport::waitFor([&] { return device.mode() != Mode::Playing; });
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), device.lengthMs());
    EXPECT_FALSE(loaded("libgstmpg123.so"));
}

// The synthesizer loads its sound font with a team of worker threads that would stay behind with the
// streaming thread for good; a MIDI song must run on no more threads than a WAVE song does.
TEST(SynthesizerThreads, AMidiSongRunsOnNoMoreThreadsThanAWaveSong)
{
    if (const char* file = std::getenv("VIVARIDO_COUNT_THREADS_OF")) {
        GstMediaDevice device{{kFakeOutput}};
        playAWhile(device, file);
        const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator());
        std::printf("threads while playing: %ld\n", static_cast<long>(threads));
        return;
    }
    const auto threadsWhilePlaying = [](const char* file) {
        const std::string output = mediatest::expectPassInChild({{"VIVARIDO_COUNT_THREADS_OF", file}});
        const auto at = output.find("threads while playing: ");
        return at == std::string::npos ? -1 : std::stoi(output.substr(at + 23));
    };
    const int wave = threadsWhilePlaying("tone.wav");
    const int midi = threadsWhilePlaying("tune.mid");
    ASSERT_GT(wave, 0);
    EXPECT_LE(midi, wave);
}

}  // namespace
