// Media files for the media device tests, made at test time with sox and ffmpeg.
#pragma once

#include "support/Isolated.h"

#include <string>
#include <utility>
#include <vector>

namespace mediatest {

// A type-0 standard MIDI file playing the notes one after another, each a quarter note at 120 bpm.
std::string midiFileBytes(const std::vector<int>& notes);

// Runs a program and waits (bounded); throws std::runtime_error when it fails.
void run(const std::string& program, const std::vector<std::string>& arguments);

// Runs the current test again in a fresh child process that shares these fixtures, with `extra` added to
// its environment (see isolated::rerunFresh), expects it to pass there, and returns what it printed. The
// child is the one where isolated::inChild() is true.
std::string expectPassInChild(const isolated::Variables& extra = {});

// The folder of fixtures, made on first use and removed when the test program ends.
// A child test process reuses its parent's folder, handed over in VIVARIDO_MEDIA_FIXTURES.
class MediaFixtures {
public:
    static const MediaFixtures& get();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

    ~MediaFixtures();
    MediaFixtures(const MediaFixtures&) = delete;
    MediaFixtures& operator=(const MediaFixtures&) = delete;

    // Each track of the test disc lasts this long (whole sectors of 1/75 s).
    static constexpr int kTrackMs = 1000;
    static constexpr int kTracks = 3;

private:
    MediaFixtures();
    void make();
    std::string dir_;
    bool owned_ = false;
};

// A fixture's path.
inline std::string fixture(const std::string& name)
{
    return MediaFixtures::get().path(name);
}

// A sound output that keeps time but sounds nowhere.
inline constexpr const char* kFakeOutput = "fakesink sync=true";

}  // namespace mediatest
