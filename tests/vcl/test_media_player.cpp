// The media player control's operations against the scripted device, errors included.
#include "fakes/ScriptedMediaDevice.h"
#include "platform/vcl/MediaPlayer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using vcl::TMediaPlayer;

namespace {

// Drives a TMediaPlayer over a scripted device and checks the errors raised, the commands the
// device received, and its mode and position. The Player helper hands the device to the control
// but keeps a raw pointer, through which tests advance time, seek and read the command log. Small
// Step functions either bring a Player into a starting state or perform one operation, and a table
// pairs the two. Separate tests cover change notices, opening, failure lines on standard error,
// the packed CD time formats and release.
constexpr std::int64_t kFileLength = 10000;
// Three tracks: 0..60000, 60000..105000, 105000..135000 ms.
const std::vector<std::int64_t> kDisc = {60000, 45000, 30000};

// Knows one file and one disc from the start, but has nothing open until openFile or openCD is
// called.
struct Player {
    Player()
    {
        auto owned = std::make_unique<ScriptedMediaDevice>();
        // Taken before the device is moved into the control; it must not be used once player has
        // been reset.
        device = owned.get();
        device->addFile("/music/song.mp3", kFileLength);
        device->insertCD(kDisc);
        player = std::make_unique<TMediaPlayer>(std::move(owned));
    }
    void openFile()
    {
        player->SetFileName("/music/song.mp3");
        // Set each time, because an earlier openCD leaves the type at CD audio.
        player->SetDeviceType(vcl::dtAutoSelect);
        player->Open();
    }
    void openCD()
    {
        player->SetDeviceType(vcl::dtCDAudio);
        player->Open();
    }

    ScriptedMediaDevice* device;
    std::unique_ptr<TMediaPlayer> player;
};

using Step = std::function<void(Player&)>;

const Step nothingOpen = [](Player&) {};
const Step fileStopped = [](Player& p) { p.openFile(); };
const Step filePlaying = [](Player& p) { p.openFile(); p.player->Play(); p.device->advance(3000); };
const Step filePaused = [](Player& p) { filePlaying(p); p.player->Pause(); };
// Runs 5 ms past the end of the 10000 ms file; the table expects the device stopped at exactly
// 10000.
const Step fileEnded = [](Player& p) { p.openFile(); p.player->Play(); p.device->advance(kFileLength + 5); };
const Step cdPlayingTrack1 = [](Player& p) { p.openCD(); p.player->Play(); p.device->advance(2000); };
// Position 110000 is 5 s into the third and last track, which starts at 105000. The seek goes
// straight to the device, not through the control.
const Step cdPlayingLastTrack = [](Player& p) { p.openCD(); p.device->seek(110000); p.player->Play(); };
const Step cdStoppedTrack2 = [](Player& p) { p.openCD(); p.device->seek(70000); };
const Step cdPausedTrack1 = [](Player& p) { cdPlayingTrack1(p); p.player->Pause(); };
// Half a second into track 2, within the first second, where Previous goes to the track before
// instead of to this one's start.
const Step cdPlayingTrack2Start = [](Player& p) { p.openCD(); p.device->seek(60500); p.player->Play(); };
// Also within a track's first second, but with no earlier track to go back to.
const Step cdPlayingTrack1Start = [](Player& p) { p.openCD(); p.player->Play(); p.device->advance(400); };
const Step cdEjected = [](Player& p) { cdPlayingTrack1(p); p.player->Eject(); };

struct OperationCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    Step setup;
    Step operation;
    // Empty when the operation must not throw; otherwise the message has to match exactly.
    std::optional<std::string> error;
    std::vector<std::string> commands;  // what reached the device, after the setup
    media::Mode mode;
    // Read from the device, so it is in milliseconds even for a CD, whose control reports packed
    // positions.
    std::int64_t positionMs;
};

// GoogleTest finds this through the argument's type and prints the row's name instead of its raw
// bytes.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class PlayerOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(PlayerOperations, ActOnTheDeviceAsStated)
{
    const auto& c = GetParam();
    Player p;
    c.setup(p);
    // Drops the commands of the setup, which would otherwise be compared as well.
    p.device->clearLog();

    std::optional<std::string> error;
    try {
        c.operation(p);
    } catch (const vcl::EMCIDeviceError& e) {
        error = e.what();
    }

    // All four checks run after an error too, so a refused operation must also leave the expected
    // log, mode and position.
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(p.device->log(), c.commands);
    EXPECT_EQ(p.device->mode(), c.mode);
    EXPECT_EQ(p.device->positionMs(), c.positionMs);
}

const Step play = [](Player& p) { p.player->Play(); };
const Step stop = [](Player& p) { p.player->Stop(); };
const Step pause = [](Player& p) { p.player->Pause(); };
const Step next = [](Player& p) { p.player->Next(); };
const Step previous = [](Player& p) { p.player->Previous(); };
const Step eject = [](Player& p) { p.player->Eject(); };
// The result is discarded, as this step serves only to show the error with nothing open.
const Step length = [](Player& p) { p.player->Length(); };
const Step seekTo7000 = [](Player& p) { p.player->SeekTo(7000); };

using media::Mode;
const std::string kNoDevice = "No MCI device open";

// Next seeks to the following track's start and plays on only if the disc was playing: from 2000
// in track 1 it sends "seek 60000" and "play", but when paused just the seek. On the last track,
// from 110000, it returns to that track's own start, 105000. SeekTo does restore a pause, with
// "seek 7000" and "pause". With the door open, Play reaches the device and raises nothing, while
// Next raises an error and sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerOperations,
    ::testing::Values(
        OperationCase{"PlayWithNothingOpen", nothingOpen, play, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"StopWithNothingOpen", nothingOpen, stop, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"PauseWithNothingOpen", nothingOpen, pause, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"NextWithNothingOpen", nothingOpen, next, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"PreviousWithNothingOpen", nothingOpen, previous, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"EjectWithNothingOpen", nothingOpen, eject, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"LengthWithNothingOpen", nothingOpen, length, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"PlayFromTheStart", fileStopped, play, {}, {"play"}, Mode::Playing, 0},
        OperationCase{"PlayAtTheEndDoesNotRewind", fileEnded, play, {}, {"play"}, Mode::Stopped, kFileLength},
        OperationCase{"StopKeepsThePosition", filePlaying, stop, {}, {"stop"}, Mode::Stopped, 3000},
        OperationCase{"PauseWhilePlaying", filePlaying, pause, {}, {"pause"}, Mode::Paused, 3000},
        OperationCase{"PauseWhilePausedResumes", filePaused, pause, {}, {"resume"}, Mode::Playing, 3000},
        OperationCase{"PauseWhileStoppedDoesNothing", fileStopped, pause, {}, {}, Mode::Stopped, 0},
        OperationCase{"PauseAtTheEndDoesNothing", fileEnded, pause, {}, {}, Mode::Stopped, kFileLength},
        OperationCase{"NextOnAFileGoesToItsEnd", filePlaying, next, {}, {"seek 10000"}, Mode::Stopped, kFileLength},
        OperationCase{"PreviousOnAFileGoesToItsStart", filePlaying, previous, {}, {"seek 0"}, Mode::Stopped, 0},
        OperationCase{"EjectOnAFileDoesNothing", filePlaying, eject, {}, {}, Mode::Playing, 3000},
        OperationCase{"NextOnACdPlaysOnFromTheNextTrack", cdPlayingTrack1, next, {}, {"seek 60000", "play"},
                      Mode::Playing, 60000},
        OperationCase{"NextOnTheLastTrackReplaysItsStart", cdPlayingLastTrack, next, {}, {"seek 105000", "play"},
                      Mode::Playing, 105000},
        OperationCase{"NextOnAStoppedCdOnlyMoves", cdStoppedTrack2, next, {}, {"seek 105000"}, Mode::Stopped,
                      105000},
        OperationCase{"NextOnAPausedCdOnlyMoves", cdPausedTrack1, next, {}, {"seek 60000"}, Mode::Stopped, 60000},
        OperationCase{"PreviousOnACdGoesToTheTrackStart", cdStoppedTrack2, previous, {}, {"seek 60000"},
                      Mode::Stopped, 60000},
        OperationCase{"PreviousInATracksFirstSecondGoesBackATrack", cdPlayingTrack2Start, previous, {},
                      {"seek 0", "play"}, Mode::Playing, 0},
        OperationCase{"PreviousInTheFirstTracksFirstSecondStays", cdPlayingTrack1Start, previous, {},
                      {"seek 0", "play"}, Mode::Playing, 0},
        OperationCase{"EjectOpensTheDoor", cdStoppedTrack2, eject, {}, {"eject"}, Mode::Open, 0},
        // The device stays open with its door open: nothing to stop, play or step through.
        OperationCase{"StopWithTheDoorOpenChangesNothing", cdEjected, stop, {}, {"stop"}, Mode::Open, 0},
        OperationCase{"PauseWithTheDoorOpenDoesNothing", cdEjected, pause, {}, {}, Mode::Open, 0},
        OperationCase{"PlayWithTheDoorOpenIsRefusedQuietly", cdEjected, play, {}, {"play"}, Mode::Open, 0},
        OperationCase{"NextWithTheDoorOpenReportsIt", cdEjected, next, "There is no disc in the drive.", {},
                      Mode::Open, 0},
        OperationCase{"EjectAgainWithTheDoorOpen", cdEjected, eject, {}, {"eject"}, Mode::Open, 0},
        OperationCase{"SeekToWithNothingOpen", nothingOpen, seekTo7000, kNoDevice, {}, Mode::NotReady, 0},
        OperationCase{"SeekToWhilePlayingPlaysOn", filePlaying, seekTo7000, {}, {"seek 7000", "play"}, Mode::Playing,
                      7000},
        OperationCase{"SeekToWhilePausedStaysPaused", filePaused, seekTo7000, {}, {"seek 7000", "pause"},
                      Mode::Paused, 7000},
        OperationCase{"SeekToWhileStoppedRests", fileStopped, seekTo7000, {}, {"seek 7000"}, Mode::Stopped, 7000}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PlayerNotice, EveryOperationTellsThatTheStateMayHaveChangedFailedOnesToo)
{
    Player p;
    int notices = 0;
    p.player->OnStateChange = [&] { ++notices; };
    // Run in this order on a single Player: Open makes the operations after it possible, and Close
    // makes the last Play fail.
    const std::vector<std::pair<const char*, Step>> operations = {
        {"Enabled", [](Player& q) { q.player->SetEnabled(true); }},
        {"Open", [](Player& q) { q.openFile(); }},
        {"Play", play}, {"Pause", pause}, {"Stop", stop}, {"Next", next}, {"Previous", previous},
        {"SeekTo", seekTo7000}, {"Eject", eject}, {"Close", [](Player& q) { q.player->Close(); }},
        {"Play with nothing open", play},
    };
    for (const auto& [name, operation] : operations) {
        const int before = notices;
        try {
            operation(p);
        } catch (const vcl::EMCIDeviceError&) {
        }
        // Exactly one notice each, however much happens inside: openFile also sets name and type,
        // and SeekTo can send two commands. A failed operation is counted after its error has been
        // caught.
        EXPECT_EQ(notices, before + 1) << name;
    }
    // A handler that reads the player from within OnStateChange would be called again by its own
    // reading if these gave notice.
    const int before = notices;
    p.player->Mode();
    p.player->Position();
    p.player->MediumTags();
    EXPECT_EQ(notices, before) << "reading tells nothing";
}

TEST(PlayerOpen, OpensTheFileByItsExactBytesInMilliseconds)
{
    Player p;
    // A lone 0xE9 byte is not valid UTF-8, so the name would not survive a conversion to text and
    // back.
    const std::string latin1Name = "/music/caf\xe9.wav";
    p.device->addFile(latin1Name, 4000);
    p.player->SetFileName(latin1Name);
    p.player->Open();

    EXPECT_EQ(p.device->openName(), latin1Name);
    EXPECT_EQ(p.player->TimeFormat(), vcl::tfMilliseconds);
    EXPECT_EQ(p.player->Length(), 4000);
    EXPECT_EQ(p.player->Mode(), vcl::mpStopped);
}

TEST(PlayerOpen, ClosesTheOpenDeviceFirstAndAFailedOpenLeavesNoneOpen)
{
    Player p;
    p.device->addBrokenFile("/music/broken.mp3", "Could not determine type of stream.");
    p.openFile();
    p.player->Play();
    // The new name is set while the first song is still playing; the log is cleared next, so it
    // shows what Open alone does.
    p.player->SetFileName("/music/broken.mp3");
    p.device->clearLog();

    EXPECT_THROW(
        {
            try {
                p.player->Open();
            } catch (const vcl::EMCIDeviceError& e) {
                EXPECT_STREQ(e.what(), "Could not determine type of stream.");
                // Thrown on because EXPECT_THROW checks the type and needs to see the error
                // itself; the message is compared here first.
                throw;
            }
        },
        vcl::EMCIDeviceError);
    // The playing song is closed before the new file is tried, so after the failure there is
    // nothing to return to.
    EXPECT_EQ(p.device->log(), (std::vector<std::string>{"close", "openFile /music/broken.mp3"}));
    EXPECT_FALSE(p.device->isOpen());
    EXPECT_EQ(p.player->Mode(), vcl::mpNotReady);
    // With nothing open, Position answers 0 instead of raising an error as Length does.
    EXPECT_EQ(p.player->Position(), 0);
}

TEST(PlayerOpen, ACdOpensInTrackMinuteSecondFrameFormatAndNoDiscFails)
{
    Player p;
    p.player->SetFileName("/music/song.mp3");  // a leftover name does not matter to the CD
    p.openCD();
    EXPECT_EQ(p.device->log(), std::vector<std::string>{"openCD"});
    EXPECT_EQ(p.player->TimeFormat(), vcl::tfTMSF);

    // The disc goes while the device is open, and the failed second opening must not leave the
    // first one in place.
    p.device->removeCD();
    EXPECT_THROW(p.openCD(), vcl::EMCIDeviceError);
    EXPECT_FALSE(p.device->isOpen());
}

// The boxes only say that a medium could not be played; why is written to standard error, a line a failure.
TEST(PlayerOpen, AFailureTellsItsCauseOnStandardErrorInOneLine)
{
    Player p;
    // The line break in the cause has to come out as a space, or one failure would take two lines.
    p.device->addBrokenFile("/music/broken.mp3", "Could not determine type of stream.\nSecond line.");
    const std::string program = QCoreApplication::applicationName().toStdString();
    // The cases share one Player and run in order: the disc stays removed, and the failed CD
    // opening leaves nothing open for the final Play, whose error writes no line.
    const struct {
        const char* what;
        std::function<void()> act;
        std::string said;
    } cases[] = {
        {"a file that opens", [&] { p.openFile(); }, ""},
        {"a file that does not", [&] {
             p.player->SetFileName("/music/broken.mp3");
             p.player->Open();
         },
         program + ": \"/music/broken.mp3\": Could not determine type of stream. Second line.\n"},
        {"no disc", [&] {
             p.device->removeCD();
             p.openCD();
         },
         program + ": the audio CD: No audio CD in the drive.\n"},
        {"an operation with nothing open", [&] { p.player->Play(); }, ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // The error is caught here so that the capture of standard error is ended in each round.
        try {
            c.act();
        } catch (const vcl::EMCIDeviceError&) {
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.what;
    }
}

struct TmsfCase {
    std::int64_t discMs;
    int track;
    // Counted from the start of the track, not of the disc; a frame is 1/75 of a second.
    int minutes, seconds, frames;
};

class CdPositions : public ::testing::TestWithParam<TmsfCase> {};

TEST_P(CdPositions, ReadAsTrackMinuteSecondFrameUntilMillisecondsAreAskedFor)
{
    const auto& c = GetParam();
    Player p;
    p.openCD();
    p.device->seek(c.discMs);

    const std::int32_t tmsf = p.player->Position();
    EXPECT_EQ(vcl::tmsfTrack(tmsf), c.track);
    // One byte each, with the track lowest and the frames highest. Disc position 126500 is 21500
    // ms into track 3: 21 s, and 500 ms makes 37.5 frames, cut to 37.
    EXPECT_EQ(tmsf, c.track | c.minutes << 8 | c.seconds << 16 | c.frames << 24);

    p.player->SetTimeFormat(vcl::tfMilliseconds);
    // The exact millisecond comes back, 59999 for instance, although its packed form holds only
    // whole frames.
    EXPECT_EQ(p.player->Position(), c.discMs);
    EXPECT_EQ(p.player->Length(), 135000);
}

INSTANTIATE_TEST_SUITE_P(Disc, CdPositions,
                         ::testing::Values(TmsfCase{0, 1, 0, 0, 0}, TmsfCase{59999, 1, 0, 59, 74},
                                           TmsfCase{60000, 2, 0, 0, 0}, TmsfCase{104000, 2, 0, 44, 0},
                                           TmsfCase{105000 + 21500, 3, 0, 21, 37}));

TEST(PlayerTimeFormat, CdLengthIsMinuteSecondFrameAndUnsupportedFormatsFail)
{
    Player p;
    p.openCD();
    // A length has no track, so the minutes move to the lowest byte: 135000 ms is 2 min 15 s,
    // packed as 2 + 15 * 256 = 3842.
    EXPECT_EQ(p.player->Length(), 2 | 15 << 8);  // 2:15.00
    EXPECT_THROW(p.player->SetTimeFormat(3), vcl::EMCIDeviceError);
    // A refused format leaves the one in force unchanged.
    EXPECT_EQ(p.player->TimeFormat(), vcl::tfTMSF);
}

TEST(PlayerRelease, ReleasingTheControlClosesItsDevice)
{
    Player p;
    p.openFile();
    p.player->Play();
    // Fetched before the reset, because the device goes with its control while the shared log
    // remains readable. Clearing it through the device drops the opening and playing, so only the
    // close is left.
    const auto log = p.device->sharedLog();
    p.device->clearLog();

    p.player.reset();

    EXPECT_EQ(*log, std::vector<std::string>{"close"});
}

}  // namespace
