// A media device played by the test: known files and a CD with lengths, files that fail to open,
// a clock that the test advances, and a log of the commands it was given.
#pragma once

#include "platform/media/MediaDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScriptedMediaDevice final : public media::MediaDevice {
public:
    // A file that opens with this length; any name not made known fails like a missing file.
    void addFile(const std::string& name, std::int64_t lengthMs);
    // The tags that a known file gives once it is open.
    void setTags(const std::string& name, media::Tags tags) { tags_[name] = std::move(tags); }
    // A file that exists for the device but fails to open with this text.
    void addBrokenFile(const std::string& name, const std::string& error);
    // A disc in the drive, tracks given by their lengths.
    void insertCD(const std::vector<std::int64_t>& trackLengthsMs);
    void removeCD() { cd_.reset(); }

    // Moves the clock on: a playing medium advances and rests at its end.
    void advance(std::int64_t ms);

    const std::vector<std::string>& log() const { return *log_; }
    // The log outlives the device, for tests that release it.
    std::shared_ptr<const std::vector<std::string>> sharedLog() const { return log_; }
    void clearLog() { log_->clear(); }
    const std::string& openName() const { return openName_; }

    void openFile(const std::string& fileName) override;
    void openCD() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void play() override;
    void pause() override;
    bool resume() override;
    void stop() override;
    void seek(std::int64_t ms) override;
    media::Mode mode() override { return mode_; }
    std::int64_t lengthMs() override { return length_; }
    std::int64_t positionMs() override { return position_; }
    media::Tags tags() override;
    int trackCount() override { return static_cast<int>(trackStarts_.size()); }
    std::int64_t trackStartMs(int track) override;
    bool canEject() override { return open_ && openName_ == "cdda"; }
    void eject() override;
    void setDisplayWindow(DisplayWindow window) override { displayWindow_ = std::move(window); }
    const DisplayWindow& displayWindow() const { return displayWindow_; }

private:
    struct Medium {
        std::int64_t lengthMs = 0;
        std::optional<std::string> error;
    };
    void openMedium(std::int64_t lengthMs, std::vector<std::int64_t> trackStarts, const std::string& name);

    DisplayWindow displayWindow_;
    std::map<std::string, Medium> files_;
    std::map<std::string, media::Tags> tags_;
    std::optional<std::vector<std::int64_t>> cd_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();

    bool open_ = false;
    std::string openName_;
    media::Mode mode_ = media::Mode::NotReady;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    std::vector<std::int64_t> trackStarts_;
};
