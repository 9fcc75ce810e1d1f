// Tests of the GStreamer media device against real files and a disc image, with a fake sound output.
#include "support/Isolated.h"
#include "media/MediaFixtures.h"
#include "media/SoundCapture.h"
#include "support/Wait.h"
#include "platform/media/GstMediaDevice.h"
#include "platform/media/LameTag.h"
#include "platform/vcl/MediaPlayer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using media::GstMediaDevice;
using media::MediaDeviceError;
using media::Mode;
using mediatest::fixture;
using mediatest::kFakeOutput;
using mediatest::MediaFixtures;
using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {


bool playToTheEnd(GstMediaDevice& device)
{
    device.play();
    return waitFor([&] { return device.mode() == Mode::Stopped; });
}

::testing::AssertionResult within(std::int64_t actual, std::int64_t expected, std::int64_t slack)
{
    if (actual >= expected - slack && actual <= expected + slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << slack << " of " << expected;
}

// How far two positions read while the device rests may differ: none, but allow a rounding step.
constexpr std::int64_t kRestSlackMs = 2;

// ---------------------------------------------------------------------------------------------
// Every kind of file the player offers.

struct FormatCase {
    const char* file;
    std::int64_t minLengthMs;
    std::int64_t maxLengthMs;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.file;
}

class FileFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    GstMediaDevice device{{kFakeOutput}};
};

TEST_P(FileFormats, OpensStoppedAtTheStartWithItsLength)
{
    device.openFile(fixture(GetParam().file));
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), 0);
    EXPECT_GE(device.lengthMs(), GetParam().minLengthMs);
    EXPECT_LE(device.lengthMs(), GetParam().maxLengthMs);
    EXPECT_EQ(device.trackCount(), 0);
    EXPECT_FALSE(device.canEject());
}

TEST_P(FileFormats, PlaysToTheEndAndStaysThere)
{
    device.openFile(fixture(GetParam().file));
    device.play();
    EXPECT_EQ(device.mode(), Mode::Playing);
    ASSERT_TRUE(waitFor([&] { return device.positionMs() > 300; })) << "position does not advance";
    ASSERT_TRUE(waitFor([&] { return device.mode() == Mode::Stopped; })) << "never reaches the end";
    const std::int64_t length = device.lengthMs();
    EXPECT_GE(length, GetParam().minLengthMs);
    EXPECT_EQ(device.positionMs(), length);

    device.play();  // no rewind: the caller seeks first
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), length);
}

INSTANTIATE_TEST_SUITE_P(Media, FileFormats,
                         ::testing::Values(FormatCase{"tone.wav", 1990, 2010}, FormatCase{"tone.mp3", 1990, 2100},
                                           FormatCase{"tone.wma", 1990, 2100}, FormatCase{"tone.flac", 1990, 2010},
                                           FormatCase{"tone.ogg", 1990, 2100}, FormatCase{"tone.opus", 1990, 2100},
                                           FormatCase{"tone.m4a", 1990, 2100}, FormatCase{"tone.wv", 1990, 2010},
                                           FormatCase{"tune.mid", 1900, 3000},
                                           FormatCase{"tune.kar", 1900, 3000},
                                           // pictures and sound; no window set, so the pictures go nowhere
                                           FormatCase{"clip.avi", 1900, 2100}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.file;
                             name[name.find('.')] = '_';
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// Play, pause, stop, resume and seek on one file.

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.openFile(fixture("tone.wav"));
        device.play();
        ASSERT_TRUE(waitFor([&] { return device.positionMs() >= 300; }));
    }
    // The position a resting device reports, read twice with time between: it must not move.
    std::int64_t restingPosition()
    {
        const std::int64_t first = device.positionMs();
        std::this_thread::sleep_for(250ms);
        const std::int64_t second = device.positionMs();
        EXPECT_TRUE(within(first, second, kRestSlackMs)) << "the position moves while the device rests";
        return second;
    }
    GstMediaDevice device{{kFakeOutput}};
};

TEST_F(Playback, PauseKeepsThePositionAndResumeGoesOnFromIt)
{
    device.pause();
    EXPECT_EQ(device.mode(), Mode::Paused);
    const std::int64_t paused = restingPosition();
    EXPECT_GE(paused, 300);
    EXPECT_LT(paused, device.lengthMs());

    EXPECT_TRUE(device.resume());
    EXPECT_EQ(device.mode(), Mode::Playing);
    EXPECT_TRUE(waitFor([&] { return device.positionMs() >= paused + 200; }));
    EXPECT_LT(device.positionMs(), device.lengthMs());
}

TEST_F(Playback, StopKeepsThePositionAndPlayGoesOnFromIt)
{
    device.stop();
    EXPECT_EQ(device.mode(), Mode::Stopped);
    const std::int64_t stopped = restingPosition();
    EXPECT_GE(stopped, 300);

    device.play();
    EXPECT_EQ(device.mode(), Mode::Playing);
    // Going on from where it stopped, not from the start: it never reads less than the stop point.
    std::int64_t lowest = device.positionMs();
    ASSERT_TRUE(waitFor([&] {
        lowest = std::min(lowest, device.positionMs());
        return device.positionMs() >= stopped + 200;
    }));
    EXPECT_GE(lowest, stopped - kRestSlackMs);
}

class SeekWhilePlaying : public Playback, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(SeekWhilePlaying, MovesThereAndRests)
{
    const std::int64_t target = GetParam();
    device.seek(target);
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_TRUE(within(restingPosition(), target, 25));

    device.play();
    EXPECT_TRUE(waitFor([&] { return device.positionMs() >= target + 150; }));
    EXPECT_EQ(device.mode(), Mode::Playing);
}

INSTANTIATE_TEST_SUITE_P(Media, SeekWhilePlaying, ::testing::Values(0, 150, 1000, 1700));

class SeekToTheEnd : public Playback, public ::testing::WithParamInterface<std::int64_t> {};

// What the control's Next does for a file: it seeks to the length (or past it) and the song is over.
TEST_P(SeekToTheEnd, RestsAtTheEndAndPlayStaysThere)
{
    const std::int64_t length = device.lengthMs();
    device.seek(length + GetParam());
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), length);
    EXPECT_EQ(device.lengthMs(), length);

    device.play();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), length);

    device.seek(500);  // and it can come back from there
    EXPECT_TRUE(within(device.positionMs(), 500, 25));
    device.play();
    EXPECT_TRUE(waitFor([&] { return device.positionMs() >= 700; }));
}

INSTANTIATE_TEST_SUITE_P(Media, SeekToTheEnd, ::testing::Values(0, 5000));

// ---------------------------------------------------------------------------------------------
// Opening, replacing and closing.

TEST(MediaDeviceLifetime, OpenReplacesTheOpenMediumAndCloseLeavesNothing)
{
    GstMediaDevice device{{kFakeOutput}};
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.mode(), Mode::NotReady);
    device.close();  // nothing open: nothing happens

    device.openFile(fixture("tone.wav"));
    device.play();
    ASSERT_TRUE(waitFor([&] { return device.positionMs() >= 200; }));
    device.openFile(fixture("tune.mid"));
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), 0);
    EXPECT_GE(device.lengthMs(), 1900);

    device.close();
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.mode(), Mode::NotReady);
    EXPECT_THROW(device.play(), MediaDeviceError);
    EXPECT_FALSE(device.resume());
}

TEST(MediaDeviceTags, AFilesTagsAreReadWhileItOpens)
{
    GstMediaDevice device{{kFakeOutput}};
    EXPECT_EQ(device.tags().title, "") << "nothing open";
    device.openFile(fixture("tagged.mp3"));
    const media::Tags tags = device.tags();
    EXPECT_EQ(tags.title, "Evening Tone");
    EXPECT_EQ(tags.artist, "The Testers");
    EXPECT_EQ(tags.album, "Fixtures");

    device.openFile(fixture("tone.mp3"));
    EXPECT_EQ(device.tags().title, "") << "a file without a title says none";
    EXPECT_EQ(device.tags().artist, "");
}

TEST(MediaDeviceLifetime, ARelativeNameIsFoundFromTheCurrentFolder)
{
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(MediaFixtures::get().dir());
    GstMediaDevice device{{kFakeOutput}};
    EXPECT_NO_THROW(device.openFile("tone #1.wav"));
    std::filesystem::current_path(before);
    EXPECT_TRUE(device.isOpen());
    EXPECT_TRUE(within(device.lengthMs(), 2000, 10));
}

// ---------------------------------------------------------------------------------------------
// The encoder's silence before and after an MP3's music (its delay and padding), which a LAME tag names, is
// left out: the music sounds at once, and the song is as long as the sound it was made from.

// A copy of a fixture with the bytes at `at` replaced.
std::string patchedCopy(const std::string& fixtureName, const std::string& as, std::size_t at, const std::string& bytes)
{
    std::ifstream in(fixture(fixtureName), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    data.replace(at, bytes.size(), bytes);
    const std::string path = fixture(as);
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

struct EncodedSilenceCase {
    const char* file;
    int rate;
    bool trimmed;  // whether the file says how much silence there is
};

void PrintTo(const EncodedSilenceCase& c, std::ostream* os)
{
    *os << c.file;
}

class EncodedSilence : public ::testing::TestWithParam<EncodedSilenceCase> {
protected:
    static void SetUpTestSuite()
    {
        const std::string wav = fixture("tone.wav");
        const auto encode = [&](const char* as, std::vector<std::string> options) {
            std::vector<std::string> arguments{"-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.push_back(fixture(as));
            mediatest::run("ffmpeg", arguments);
        };
        encode("bare.mp3", {"-id3v2_version", "0"});  // no ID3v2 tag before the first frame
        encode("mono.mp3", {"-ac", "1"});
        encode("mpeg2.mp3", {"-ar", "22050"});
        encode("untagged.mp3", {"-write_xing", "0"});  // no Xing header, so no LAME tag
        // ffmpeg's other name, and LAME's own, which GStreamer reads by itself.
        const std::optional<std::uint64_t> at = media::ffmpegLameTagAt(fixture("tone.mp3"));
        ASSERT_TRUE(at);
        patchedCopy("tone.mp3", "lavf.mp3", *at, "Lavf");
        patchedCopy("tone.mp3", "lame.mp3", *at, "LAME3.100");
    }
    // Where the device's sound goes: a file of 16-bit samples, one channel, as fast as it decodes.
    std::string output() const
    {
        return "audioconvert ! audio/x-raw,format=S16LE,channels=1 ! filesink location=\"" + samples_ + "\"";
    }
    std::vector<std::int16_t> samples() const
    {
        std::ifstream in(samples_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> read(bytes.size() / 2);
        std::memcpy(read.data(), bytes.data(), read.size() * 2);
        return read;
    }
    static std::size_t firstLoud(const std::vector<std::int16_t>& samples)
    {
        // The tone starts from 0 and is above this a sample later.
        const auto loud = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) > 300; });
        return static_cast<std::size_t>(loud - samples.begin());
    }

    std::string samples_ = fixture("encoded-silence.raw");
};

TEST_P(EncodedSilence, IsLeftOutWhereTheFileSaysHowMuch)
{
    const auto& [file, rate, trimmed] = GetParam();
    GstMediaDevice device{{output()}};
    device.openFile(fixture(file));
    const std::int64_t length = device.lengthMs();
    ASSERT_TRUE(playToTheEnd(device));
    device.close();
    const std::vector<std::int16_t> played = samples();
    ASSERT_FALSE(played.empty());
    if (trimmed) {
        EXPECT_LE(firstLoud(played), 20u) << "the music does not start at once";
        // The 2 s tone, to a millisecond.
        EXPECT_TRUE(within(static_cast<std::int64_t>(played.size()), 2 * rate, rate / 1000));
        EXPECT_TRUE(within(length, 2000, 2));
    } else {
        // Nothing is cut on a guess.
        EXPECT_GE(firstLoud(played), 1000u);
        EXPECT_GE(static_cast<std::int64_t>(played.size()), 2 * rate);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, EncodedSilence,
                         ::testing::Values(EncodedSilenceCase{"tone.mp3", 44100, true},
                                           EncodedSilenceCase{"bare.mp3", 44100, true},
                                           EncodedSilenceCase{"mono.mp3", 44100, true},
                                           // MPEG-2's frames are shorter than the silence, and GStreamer's
                                           // decoder fails an assertion on a frame it leaves out whole
                                           EncodedSilenceCase{"mpeg2.mp3", 22050, false},
                                           EncodedSilenceCase{"lavf.mp3", 44100, true},
                                           EncodedSilenceCase{"lame.mp3", 44100, true},
                                           EncodedSilenceCase{"untagged.mp3", 44100, false}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(EncodedSilence, IsLeftOutOfAMediumOpenedAheadToo)
{
    std::thread([&] { GstMediaDevice::openAhead(fixture("tone.mp3"), {output()}); }).join();
    GstMediaDevice device{{output()}};
    device.openFile(fixture("tone.mp3"));
    ASSERT_TRUE(device.tookMediumAhead());
    ASSERT_TRUE(playToTheEnd(device));
    device.close();
    EXPECT_LE(firstLoud(samples()), 20u);
}

// Only a tag that ffmpeg wrote in the first frame is found; anything else, however it ends, is none.
TEST_F(EncodedSilence, TheTagIsFoundOnlyInTheFirstFrameOfAnMp3ThatFfmpegMade)
{
    const std::optional<std::uint64_t> at = media::ffmpegLameTagAt(fixture("tone.mp3"));
    ASSERT_TRUE(at);
    std::ifstream in(fixture("tone.mp3"), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(*at));
    char name[5] = {};
    in.read(name, 4);
    EXPECT_STREQ(name, "Lavc");

    // An ID3v2 tag that claims to be far longer than the file, and a first frame cut off in its Xing header.
    const std::string bigTag = patchedCopy("tone.mp3", "big-tag.mp3", 6, "\x7f\x7f\x7f\x7f");
    std::ifstream whole(fixture("tone.mp3"), std::ios::binary);
    std::string cut((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(fixture("cut-frame.mp3"), std::ios::binary) << cut.substr(0, *at + 2);
    for (const char* none : {"tone.wav", "tone.ogg", "untagged.mp3", "text.mp3", "empty.mp3", "truncated.mp3",
                             "big-tag.mp3", "cut-frame.mp3", "folder.mp3", "missing.mp3"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(media::ffmpegLameTagAt(fixture(none)));
    }
}

// ---------------------------------------------------------------------------------------------
// A medium opened ahead on a start-up thread, and the player's own open that takes it.

class OpenedAhead : public ::testing::Test {
protected:
    std::string copied(const std::string& fixtureName, const std::string& as) const
    {
        const std::string path = dir.path().toStdString() + "/" + as;
        std::filesystem::copy_file(fixture(fixtureName), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    static void openAheadOnAThread(const std::string& file, const std::string& output = kFakeOutput)
    {
        std::thread([&] { GstMediaDevice::openAhead(file, {output}); }).join();
    }

    QTemporaryDir dir;
};

TEST_F(OpenedAhead, TheSameFileOpensAsTheMediumMadeAheadAndPlaysToItsEnd)
{
    const std::string song = copied("tone.wav", "song.wav");
    openAheadOnAThread(song);
    GstMediaDevice device{{kFakeOutput}};
    device.openFile(song);
    EXPECT_TRUE(device.tookMediumAhead());
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_EQ(device.positionMs(), 0);
    EXPECT_TRUE(within(device.lengthMs(), 2000, 10));
    EXPECT_TRUE(playToTheEnd(device));
    EXPECT_EQ(device.positionMs(), device.lengthMs());

    // Taken once: the next open of the same file opens it anew.
    device.openFile(song);
    EXPECT_FALSE(device.tookMediumAhead());
    EXPECT_EQ(device.positionMs(), 0);
}

// The medium made ahead is taken only for the very file it was made from, as it was then, played into the
// same output; any other open lets it go, so a later open of the file does not find a stale one.
TEST_F(OpenedAhead, AnotherFileAChangedFileOrAnotherOutputOpensAfresh)
{
    const std::string song = copied("tone.wav", "song.wav");
    // A second long, where the song is two.
    const std::string shortTune = mediatest::midiFileBytes({60, 62});
    const auto writeShortTune = [&](const std::string& path) { std::ofstream(path, std::ios::binary) << shortTune; };
    const std::string other = dir.path().toStdString() + "/other.mid";
    writeShortTune(other);
    const struct {
        const char* what;
        std::function<void()> between;
        std::string output;
        std::string opened;
        std::int64_t lengthMs;
    } cases[] = {
        {"another file", [] {}, kFakeOutput, other, 1000},
        {"the file replaced by another", [&] { std::filesystem::copy_file(other, song + ".new");
                                                std::filesystem::rename(song + ".new", song); },
         kFakeOutput, song, 1000},
        {"the file rewritten in place", [&] { writeShortTune(song); }, kFakeOutput, song, 1000},
        {"another output", [] {}, "fakesink sync=true name=other", song, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        copied("tone.wav", "song.wav");
        openAheadOnAThread(song);
        c.between();
        GstMediaDevice device{{c.output}};
        device.openFile(c.opened);
        EXPECT_FALSE(device.tookMediumAhead());
        EXPECT_TRUE(within(device.lengthMs(), c.lengthMs, 60));
        device.openFile(song);
        EXPECT_FALSE(device.tookMediumAhead()) << "the medium made ahead was let go";
    }
}

TEST_F(OpenedAhead, OnlyTheFirstCountsAndAnAudioCDLetsItGo)
{
    const std::string song = copied("tone.wav", "song.wav");
    const std::string second = copied("tone.mp3", "second.mp3");
    openAheadOnAThread(song);
    openAheadOnAThread(second);
    GstMediaDevice device{{kFakeOutput, "/nonexistent/cdrom"}};
    device.openFile(second);
    EXPECT_FALSE(device.tookMediumAhead());
    device.close();

    openAheadOnAThread(song);
    EXPECT_THROW(device.openCD(), MediaDeviceError);
    device.openFile(song);
    EXPECT_FALSE(device.tookMediumAhead());
}

// What cannot be opened ahead is opened by the player itself, which says why in its own words.
TEST_F(OpenedAhead, AFileThatCannotBeOpenedAheadFailsAsItWouldHaveAnyway)
{
    for (const char* name : {"text.mp3", "missing.mp3", "folder.mp3"}) {
        SCOPED_TRACE(name);
        std::string expected;
        try {
            GstMediaDevice{{kFakeOutput}}.openFile(fixture(name));
        } catch (const MediaDeviceError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        openAheadOnAThread(fixture(name));
        GstMediaDevice device{{kFakeOutput}};
        try {
            device.openFile(fixture(name));
            ADD_FAILURE() << "opened " << name;
        } catch (const MediaDeviceError& error) {
            EXPECT_EQ(error.what(), expected);
        }
        EXPECT_FALSE(device.isOpen());
    }
}

class AwkwardNames : public ::testing::TestWithParam<const char*> {};

// A URI would read "#" as a fragment, "?" as a query and "%" as an escape; the name is only a name.
TEST_P(AwkwardNames, OpenAsPlainFileNames)
{
    GstMediaDevice device{{kFakeOutput}};
    device.openFile(fixture(GetParam()));
    EXPECT_TRUE(device.isOpen());
    EXPECT_TRUE(within(device.lengthMs(), 2000, 10));
}

INSTANTIATE_TEST_SUITE_P(Media, AwkwardNames, ::testing::Values("tone #1.wav", "what?.wav", "100%.wav", "caf\xE9.wav"));

// ---------------------------------------------------------------------------------------------
// Files that cannot be played: each a MediaDeviceError, and nothing stays open.

struct BadFileCase {
    const char* name;        // in the fixtures folder unless it starts with a scheme
    const char* textPart;    // a part of the error text; nullptr where GStreamer's wording varies
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, FailCleanlyAndLeaveNothingOpen)
{
    GstMediaDevice device{{kFakeOutput}};
    device.openFile(fixture("tone.wav"));  // a failed open also closes what was open
    const std::string name = GetParam().name;
    const std::string path = name.find("://") != std::string::npos ? name : fixture(name);
    try {
        device.openFile(path);
        ADD_FAILURE() << "opened " << path;
    } catch (const MediaDeviceError& error) {
        const std::string text = error.what();
        EXPECT_FALSE(text.empty());
        if (GetParam().textPart != nullptr) {
            EXPECT_NE(text.find(GetParam().textPart), std::string::npos) << text;
        }
    }
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.mode(), Mode::NotReady);
}

INSTANTIATE_TEST_SUITE_P(
    Media, BadFiles,
    ::testing::Values(BadFileCase{"missing.mp3", "does not exist"},
                      // a playlist line that looks like a web address is a file name like any other
                      BadFileCase{"http://host/x.mp3", "does not exist"},
                      BadFileCase{"folder.mp3", "folder"},
                      BadFileCase{"pipe.mp3", "not a regular file"},  // would block a reader for ever
                      BadFileCase{"empty.mp3", "no data"},
                      BadFileCase{"text.mp3", "Could not determine type of stream"},
                      BadFileCase{"truncated.mp3", nullptr},
                      BadFileCase{"truncated.wav", nullptr}),
    [](const auto& testInfo) {
        std::string name;
        for (char c : std::string(testInfo.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(BadFile, UnreadableFileFailsCleanly)
{
    // Root reads every file.
    if (isolated::rerunUnprivileged())
        return;
    QTemporaryDir dir;
    const std::string song = dir.filePath(QStringLiteral("unreadable.mp3")).toStdString();
    std::ofstream(song) << "ID3";
    std::filesystem::permissions(song, std::filesystem::perms::none);
    GstMediaDevice device{{kFakeOutput}};
    try {
        device.openFile(song);
        ADD_FAILURE() << "opened an unreadable file";
    } catch (const MediaDeviceError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open \"" + song + "\": Permission denied");
    }
    EXPECT_FALSE(device.isOpen());
}

// ---------------------------------------------------------------------------------------------
// Trouble in the middle of playing counts as the end, so a playlist moves on.

TEST(MidPlayError, EndsTheMediumInsteadOfHangingInPlay)
{
    // The output fails after a few dozen buffers, well inside the two-second tone.
    GstMediaDevice device{{"identity error-after=30 ! fakesink sync=true"}};
    device.openFile(fixture("tone.wav"));
    device.play();
    ASSERT_TRUE(waitFor([&] { return device.mode() == Mode::Stopped; })) << "still playing after the error";
    EXPECT_EQ(device.positionMs(), device.lengthMs());
    EXPECT_TRUE(device.isOpen());
    device.play();
    EXPECT_EQ(device.mode(), Mode::Stopped);
}

// ---------------------------------------------------------------------------------------------
// MIDI without a sound font. GLib reads XDG_DATA_DIRS once per process, so this runs in a child
// process of this test program whose data folders hold no sound font.

TEST(MidiWithoutSoundFont, SaysThatNoSoundFontIsInstalled)
{
    if (isolated::inChild()) {
        GstMediaDevice device{{kFakeOutput}};
        try {
            device.openFile(fixture("tune.mid"));
            ADD_FAILURE() << "a MIDI file opened without a sound font";
        } catch (const MediaDeviceError& error) {
            EXPECT_NE(std::string(error.what()).find("no MIDI sound font is installed"), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(device.isOpen());
        return;
    }
    mediatest::expectPassInChild({{"XDG_DATA_DIRS", fixture("no-data-dirs")}});
}

// ---------------------------------------------------------------------------------------------
// Audio CD, from a BIN/CUE image that libcdio reads as if it were a drive.

class AudioCD : public ::testing::Test {
protected:
    void SetUp() override { device.openCD(); }
    GstMediaDevice device{{kFakeOutput, fixture("disc.cue")}};
    static constexpr std::int64_t kTrackMs = MediaFixtures::kTrackMs;
};

TEST_F(AudioCD, ReadsTheDiscLayout)
{
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.mode(), Mode::Stopped);
    ASSERT_EQ(device.trackCount(), MediaFixtures::kTracks);
    for (int track = 1; track <= MediaFixtures::kTracks; ++track)
        EXPECT_EQ(device.trackStartMs(track), (track - 1) * kTrackMs) << "track " << track;
    EXPECT_EQ(device.lengthMs(), MediaFixtures::kTracks * kTrackMs);  // the whole disc
    EXPECT_EQ(device.positionMs(), 0);
    EXPECT_THROW(device.trackStartMs(0), MediaDeviceError);
    EXPECT_THROW(device.trackStartMs(MediaFixtures::kTracks + 1), MediaDeviceError);
    EXPECT_FALSE(device.canEject());  // an image has no tray
}

TEST_F(AudioCD, PlaysOnFromTrackToTrackToTheEndOfTheDisc)
{
    device.play();
    // Past the end of track 1 and still playing: the disc is one stream.
    ASSERT_TRUE(waitFor([&] { return device.positionMs() >= kTrackMs + 300; }));
    EXPECT_EQ(device.mode(), Mode::Playing);
    ASSERT_TRUE(waitFor([&] { return device.mode() == Mode::Stopped; }));
    EXPECT_EQ(device.positionMs(), MediaFixtures::kTracks * kTrackMs);
    EXPECT_EQ(device.lengthMs(), MediaFixtures::kTracks * kTrackMs);

    // Back from the end of the disc, where the source has no current track any more.
    device.seek(device.trackStartMs(2));
    EXPECT_TRUE(within(device.positionMs(), kTrackMs, 15));
}

TEST_F(AudioCD, RestartingTheLastTrackWhileItPlaysOnAlwaysWorks)
{
    // What the control's Next does on the last track: the source may read past the end at any moment there.
    const std::int64_t lastStart = device.trackStartMs(MediaFixtures::kTracks);
    for (int delayMs : {0, 150, 300, 450, 600, 750, 900, 990}) {
        SCOPED_TRACE(delayMs);
        device.seek(lastStart);
        device.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        device.seek(lastStart);
        EXPECT_TRUE(within(device.positionMs(), lastStart, 15));
        device.play();
        EXPECT_TRUE(waitFor([&] { return device.positionMs() > lastStart + 100; }));
    }
}

class AudioCDSeek : public AudioCD, public ::testing::WithParamInterface<std::int64_t> {};

// A position on the disc is a track and an offset in it; the next track's start is what Next seeks to.
TEST_P(AudioCDSeek, MovesToThatPlaceOnTheDiscAndPlaysOnFromIt)
{
    const std::int64_t target = GetParam();
    device.seek(target);
    EXPECT_EQ(device.mode(), Mode::Stopped);
    EXPECT_TRUE(within(device.positionMs(), target, 15));
    device.play();
    EXPECT_TRUE(waitFor([&] { return device.positionMs() >= target + 150; }));
    // Played on from there, the disc ends after the remaining time, not a whole disc later.
    ASSERT_TRUE(waitFor([&] { return device.mode() == Mode::Stopped; },
                        static_cast<int>(MediaFixtures::kTracks * kTrackMs - target + 2000)));
    EXPECT_EQ(device.positionMs(), device.lengthMs());
}

INSTANTIATE_TEST_SUITE_P(Media, AudioCDSeek,
                         ::testing::Values(MediaFixtures::kTrackMs,            // start of track 2
                                           2 * MediaFixtures::kTrackMs,        // start of track 3
                                           MediaFixtures::kTrackMs * 3 / 2));  // middle of track 2

// Whether this process holds the file open.
bool holdsOpen(const std::string& file)
{
    const auto wanted = std::filesystem::canonical(file);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted)
            return true;
    }
    return false;
}

// A drive with a door of the test's own, the disc image in it.
TEST(AudioCDDrive, EjectReleasesTheDiscOpensTheDoorAndLeavesTheDeviceOpen)
{
    std::vector<std::string> doors;
    bool discHeldAtTheDoor = false;
    auto owned = std::make_unique<GstMediaDevice>(media::GstMediaDeviceOptions{
        kFakeOutput, fixture("disc.cue"), nullptr, [&](const std::string& drive) {
            discHeldAtTheDoor = holdsOpen(fixture("disc.bin"));
            doors.push_back(drive);
            return true;
        }});
    GstMediaDevice& device = *owned;
    vcl::TMediaPlayer player(std::move(owned));
    player.SetDeviceType(vcl::dtCDAudio);
    player.Open();
    player.Play();
    ASSERT_TRUE(waitFor([&] { return device.positionMs() > 200; }));
    ASSERT_TRUE(device.canEject());

    player.Eject();

    EXPECT_EQ(doors, std::vector<std::string>{fixture("disc.cue")});
    EXPECT_FALSE(discHeldAtTheDoor) << "the disc was still in use when the door opened";
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(player.Mode(), vcl::mpOpen);
    EXPECT_EQ(device.trackCount(), 0);
    EXPECT_EQ(device.lengthMs(), 0);
    // STOP and Play/Pause change nothing; playing is refused quietly; NEXT says why it cannot move.
    EXPECT_NO_THROW(player.Stop());
    EXPECT_NO_THROW(player.Pause());
    EXPECT_NO_THROW(player.Play());
    EXPECT_EQ(player.Mode(), vcl::mpOpen);
    try {
        player.Next();
        ADD_FAILURE() << "moved on a drive without a disc";
    } catch (const vcl::EMCIDeviceError& error) {
        EXPECT_STREQ(error.what(), "There is no disc in the drive: its door is open.");
    }

    player.Open();  // PLAY AUDIO CD again, the disc back in
    EXPECT_EQ(player.Mode(), vcl::mpStopped);
    EXPECT_EQ(device.trackCount(), MediaFixtures::kTracks);
}

TEST(AudioCDDrive, ADiscSwappedForAShorterOneWhileOnItsLastTrackIsMeasuredAfresh)
{
    QTemporaryDir drive;
    const auto inDrive = [&](const char* name) { return drive.filePath(QString::fromLatin1(name)).toStdString(); };
    std::filesystem::copy_file(fixture("disc.bin"), inDrive("disc.bin"));
    std::filesystem::copy_file(fixture("disc.cue"), inDrive("disc.cue"));
    std::filesystem::copy_file(fixture("track1.raw"), inDrive("single.bin"));
    std::ofstream(inDrive("single.cue")) << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    GstMediaDevice device{{kFakeOutput, inDrive("disc.cue")}};
    device.openCD();
    const std::int64_t lastStart = device.trackStartMs(MediaFixtures::kTracks);
    device.seek(lastStart);
    device.play();
    ASSERT_TRUE(waitFor([&] { return device.positionMs() > lastStart + 100; }));

    // Another disc in the drive, of one track. (libcdio takes an image's data from the file named as its
    // table of contents is, whatever that names.)
    std::filesystem::rename(inDrive("single.bin"), inDrive("disc.bin"));
    std::filesystem::rename(inDrive("single.cue"), inDrive("disc.cue"));
    device.seek(lastStart);  // what the control's Next does on the last track

    EXPECT_EQ(device.trackCount(), 1);
    EXPECT_EQ(device.lengthMs(), MediaFixtures::kTrackMs);
    EXPECT_EQ(device.positionMs(), device.lengthMs()) << "a place past the new disc's end is its end";
    EXPECT_EQ(device.mode(), Mode::Stopped);
    device.seek(0);
    device.play();
    EXPECT_TRUE(waitFor([&] { return device.positionMs() > 100; }));
}

class NoDisc : public ::testing::TestWithParam<const char*> {};

TEST_P(NoDisc, FailsWithAReadableTextAndLeavesNothingOpen)
{
    const std::string name = GetParam();
    GstMediaDevice device{{kFakeOutput, name.front() == '/' ? name : fixture(name)}};
    try {
        device.openCD();
        ADD_FAILURE() << "opened a disc at " << name;
    } catch (const MediaDeviceError& error) {
        EXPECT_NE(std::string(error.what()).find("No audio CD in the drive"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.trackCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Media, NoDisc, ::testing::Values("/nonexistent/cdrom", "text.mp3"));

// ---------------------------------------------------------------------------------------------
// Sound really comes out of the default output: recorded from the sound server's monitor.

using mediatest::runText;

TEST(SoundOutput, TheDefaultOutputCarriesTheTone)
{
    if (!mediatest::SoundCapture::serverReachable())
        GTEST_SKIP() << "no sound server is reachable (pactl info fails)";
    mediatest::SoundCapture capture(fixture("capture.wav"));
    ASSERT_TRUE(capture.started());

    GstMediaDevice device;  // the desktop's default output
    device.openFile(fixture("tone.wav"));
    EXPECT_TRUE(playToTheEnd(device));
    device.close();

    // The tone is at half scale (RMS about 0.35); silence and hiss stay far below 0.05.
    EXPECT_GT(capture.stopAndMeasure(), 0.05);
}

// MIDI playback follows the software synthesizer's volume and mute, also when they change while it plays.
TEST(SoundOutput, MidiFollowsTheSoftwareSynthesizersLevel)
{
    if (!mediatest::SoundCapture::serverReachable())
        GTEST_SKIP() << "no sound server is reachable (pactl info fails)";
    mixer::SoftwareSynth synth;
    GstMediaDevice device({.synth = &synth});

    const auto measure = [&](const char* name, const std::function<void()>& whilePlaying) {
        mediatest::SoundCapture capture(fixture(name));
        device.openFile(fixture("tune.mid"));
        device.play();
        whilePlaying();
        EXPECT_TRUE(playToTheEnd(device));
        device.close();
        return capture.stopAndMeasure();
    };
    const double audible = measure("midi-full.wav", [] {});
    const double mutedWhilePlaying = measure("midi-muted.wav", [&] { synth.setLevel({65535, true}); });
    synth.setLevel({0, false});
    const double silent = measure("midi-zero.wav", [] {});

    EXPECT_GT(audible, 0.01);
    EXPECT_LT(mutedWhilePlaying, audible / 10);
    EXPECT_LT(silent, audible / 10);
}

// ---------------------------------------------------------------------------------------------
// Pictures: shown in the window the player hands over, and in no window of their own.

// On an X display of their own, so that nothing else on a shared screen can be taken for a picture.
class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        server = new QProcess;
        // Xvfb picks a free display number and writes it to the descriptor given. It must not reset when its
        // last client goes: a sink connecting while it does would find no display.
        server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("320x240x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!server->waitForReadyRead(10000))
            return;
        const QByteArray number = server->readLine().trimmed();
        if (number.isEmpty())
            return;
        if (const char* shared = std::getenv("DISPLAY"))
            sharedDisplay = shared;
        setenv("DISPLAY", (":" + number).constData(), 1);
        ownDisplay = true;
    }
    static void TearDownTestSuite()
    {
        if (ownDisplay) {
            if (sharedDisplay.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", sharedDisplay.c_str(), 1);
        }
        if (server) {
            server->terminate();
            server->waitForFinished(5000);
            delete server;
            server = nullptr;
        }
    }
    void SetUp() override
    {
        if (!ownDisplay)
            GTEST_SKIP() << "Xvfb could not start a display of the tests' own";
    }
    static inline QProcess* server = nullptr;
    static inline bool ownDisplay = false;
    static inline std::string sharedDisplay;

    static int topLevelWindows()
    {
        return static_cast<int>(
            runText(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")})
                .count(QStringLiteral("\n     0x")));
    }
    // The most saturated colour on the screen: 0 for the grey desktop, near 1 for the test pattern.
    static double screenSaturation()
    {
        const QString shot = QString::fromStdString(fixture("screen.png"));
        runText(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
        return runText(QStringLiteral("convert"),
                       {shot, QStringLiteral("-colorspace"), QStringLiteral("HSL"), QStringLiteral("-channel"),
                        QStringLiteral("G"), QStringLiteral("-separate"), QStringLiteral("-format"),
                        QStringLiteral("%[fx:maxima]"), QStringLiteral("info:")})
            .toDouble();
    }
    void playTheClipFor(GstMediaDevice& device, std::int64_t ms)
    {
        device.openFile(fixture("clip.avi"));
        device.play();
        ASSERT_TRUE(waitFor([&] { return device.positionMs() >= ms; }));
    }
};

TEST_F(Pictures, WithoutAWindowNoWindowOpens)
{
    const int before = topLevelWindows();
    ASSERT_LT(screenSaturation(), 0.1) << "the display's own screen is not plain";
    GstMediaDevice device{{kFakeOutput}};
    playTheClipFor(device, 800);
    EXPECT_EQ(topLevelWindows(), before);
    EXPECT_LT(screenSaturation(), 0.1);
}

TEST_F(Pictures, ShowInTheGivenWindow)
{
    const QString info = runText(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const qsizetype at = info.indexOf(QStringLiteral("Window id: "));
    ASSERT_GE(at, 0) << info.toStdString();
    bool ok = false;
    const auto root = info.mid(at + 11).section(QLatin1Char(' '), 0, 0).toULongLong(&ok, 16);
    ASSERT_TRUE(ok);
    const int before = topLevelWindows();

    GstMediaDevice device{{kFakeOutput}};
    int asked = 0;
    device.setDisplayWindow([&] {
        ++asked;
        return static_cast<std::uintptr_t>(root);
    });
    device.openFile(fixture("tone.wav"));
    EXPECT_EQ(asked, 0) << "sound alone asked for the window";
    playTheClipFor(device, 800);
    EXPECT_EQ(asked, 1);
    EXPECT_GT(screenSaturation(), 0.5) << "the test pattern is not on the screen";
    EXPECT_EQ(topLevelWindows(), before);
}

}  // namespace
