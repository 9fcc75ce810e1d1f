// Media files for the media device tests, made at test time with sox and ffmpeg.
#include "media/MediaFixtures.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace mediatest {
namespace {

// Builds a temporary folder of sound, video, broken and oddly named files, plus a disc image, and
// hands out its path. The first call of get() constructs the one shared object, whose constructor
// either adopts a folder named in the environment or makes its own and fills it through make().
// make() goes through run() for sox and ffmpeg and through this helper for bytes composed here.
// expectPassInChild() passes the folder on to a child process, which therefore neither builds nor
// deletes it.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Emits the highest byte first, as MIDI files store their numbers: bigEndian(96, 2) shifts by 8,
// then by 0, and gives 00 60. Bits above the requested width are dropped.
std::string bigEndian(unsigned value, int bytes)
{
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

}  // namespace

// Each note adds 8 bytes and the end marker 4, so four notes give a track of 36 bytes. Without a
// tempo event the MIDI default of 120 bpm holds, which makes a quarter 500 ms.
std::string midiFileBytes(const std::vector<int>& notes)
{
    // Must stay below 128, because it is also written as a delta time in a single byte, where a
    // set top bit would mean that more bytes follow.
    constexpr unsigned kTicksPerQuarter = 96;
    std::string track;
    for (int note : notes) {
        const char key = static_cast<char>(note);
        // The brace list keeps the zero bytes; a plain string literal would end at the first one.
        track += std::string{'\x00', '\x90', key, '\x64'};  // at once: note on, velocity 100
        // A quarter later (96 ticks as one variable-length byte): note off.
        track += std::string{static_cast<char>(kTicksPerQuarter), '\x80', key, '\x00'};
    }
    track += std::string{'\x00', '\xFF', '\x2F', '\x00'};  // end of track
    // The header is 6 bytes long: format 0, one track, then the ticks per quarter. The track's
    // length can only be written once all its events are in place.
    return "MThd" + bigEndian(6, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(kTicksPerQuarter, 2) +
           "MTrk" + bigEndian(static_cast<unsigned>(track.size()), 4) + track;
}

void run(const std::string& program, const std::vector<std::string>& arguments)
{
    QStringList args;
    for (const auto& a : arguments)
        args << QString::fromStdString(a);
    QProcess process;
    // Error output joins standard output, so the exception below carries the program's own
    // complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), args);
    // A program that cannot start, or runs beyond 60 s, fails the first test. The exit code means
    // something only after a normal exit, so that is checked before it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(program + " failed: " + process.readAll().toStdString());
}

namespace {
constexpr char kFixturesVariable[] = "VIVARIDO_MEDIA_FIXTURES";
}

std::string expectPassInChild(const isolated::Variables& extra)
{
    isolated::Variables variables = extra;
    // Calling get() here makes the fixtures before the child starts, even if this test has not
    // used them yet.
    variables.emplace_back(kFixturesVariable, MediaFixtures::get().dir());
    const isolated::ChildRun child = isolated::rerunFresh(variables);
    // A failed child is recorded without ending the function, so the caller still gets the output.
    EXPECT_TRUE(child.passed) << "the test in its child process:\n" << child.output;
    return child.output;
}

const MediaFixtures& MediaFixtures::get()
{
    // Built once, on the first call, and destroyed at normal program exit, which removes an owned
    // folder.
    static MediaFixtures fixtures;
    return fixtures;
}

MediaFixtures::MediaFixtures()
{
    // owned_ stays false on this path, so a child's exit leaves the folder to its parent.
    if (const char* given = std::getenv(kFixturesVariable)) {
        dir_ = given;
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vivarido-media-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be writable and afterwards holds
    // the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    // Has to be set before make(), which builds each file name from it through path().
    dir_ = pattern;
    owned_ = true;
    make();
}

MediaFixtures::~MediaFixtures()
{
    if (owned_) {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

void MediaFixtures::make()
{
    // Source of most of the files below, so it comes first: two seconds of 440 Hz at about half
    // scale.
    const std::string wav = path("tone.wav");
    run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440", "gain", "-6"});
    run("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a", "128k", path("tone.mp3")});
    run("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-c:a", "wmav2", path("tone.wma")});
    // Today's library: FLAC, Ogg Vorbis, Opus, AAC in MP4, WavPack.
    for (const auto& [extension, encoder] : {std::pair{"flac", "flac"}, {"ogg", "libvorbis"}, {"opus", "libopus"},
                                             {"m4a", "aac"}, {"wv", "wavpack"}})
        run("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-c:a", encoder, path(std::string("tone.") + extension)});
    run("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-c:a", "adpcm_ima_wav", path("adpcm.wav")});
    std::filesystem::copy_file(path("tone.wma"), path("wma-unnamed"));  // known by its content alone
    run("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-metadata", "title=Evening Tone", "-metadata",
                   "artist=The Testers", "-metadata", "album=Fixtures", "-c:a", "libmp3lame", "-b:a", "128k",
                   path("tagged.mp3")});
    run("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=2",
                   "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "libmp3lame",
                   path("clip.avi")});
    const std::string midi = midiFileBytes({60, 64, 67, 72});  // four half-second notes
    writeFile(path("tune.mid"), midi);
    writeFile(path("tune.kar"), midi);

    // Names that a URI would misread, and one that is not UTF-8.
    for (const char* name : {"tone #1.wav", "what?.wav", "100%.wav", "caf\xE9.wav"})
        std::filesystem::copy_file(wav, path(name));

    writeFile(path("text.mp3"), "This is a shopping list, not a song.\nMilk\nBread\n");
    writeFile(path("empty.mp3"), "");
    std::ifstream in(path("tone.mp3"), std::ios::binary);
    std::string mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile(path("truncated.mp3"), mp3.substr(0, 100));  // ends inside the tag, before any frame
    in.close();
    std::ifstream inWav(wav, std::ios::binary);
    std::string wave((std::istreambuf_iterator<char>(inWav)), std::istreambuf_iterator<char>());
    writeFile(path("truncated.wav"), wave.substr(0, 20));  // ends inside the header
    // A folder and a pipe under song names, for the tests that expect such names to be refused.
    std::filesystem::create_directory(path("folder.mp3"));
    if (mkfifo(path("pipe.mp3").c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a named pipe");
    std::filesystem::create_directory(path("no-data-dirs"));

    // A disc image: three tracks of whole sectors, each its own pitch, as libcdio reads a drive.
    std::string bin;
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    for (int track = 1; track <= kTracks; ++track) {
        const std::string raw = path("track" + std::to_string(track) + ".raw");
        // Raw output has no header, so the tracks can be joined directly. One second is 44100
        // frames of 4 bytes, 176400 bytes or 75 sectors of 2352.
        run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw", raw,
                    "synth", std::to_string(kTrackMs / 1000.0), "sine", std::to_string(220 * track)});
        std::ifstream trackIn(raw, std::ios::binary);
        bin.append((std::istreambuf_iterator<char>(trackIn)), std::istreambuf_iterator<char>());
        // Track 3 starts at 2 * 1000 / 1000 = 2, written 00:02:00. The frame field is fixed at 00,
        // so tracks have to start on whole seconds.
        const int seconds = (track - 1) * kTrackMs / 1000;
        cue += "  TRACK 0" + std::to_string(track) + " AUDIO\n    INDEX 01 00:" + (seconds < 10 ? "0" : "") +
               std::to_string(seconds) + ":00\n";
    }
    if (bin.size() % 2352 != 0)
        throw std::runtime_error("disc image is not made of whole sectors");
    // The cue sheet names disc.bin without a folder, so the two files belong side by side.
    writeFile(path("disc.bin"), bin);
    writeFile(path("disc.cue"), cue);
}

}  // namespace mediatest
