// The scripted media device.
#include "fakes/ScriptedMediaDevice.h"

#include <algorithm>

using media::MediaDeviceError;
using media::Mode;

// Plays a medium without sound or real time: opening one sets its length, position 0 and
// Mode::Stopped, and after play() the position moves only when advance() is called. The lengths of
// files and discs are copied on opening, so adding a file or removing the disc later does not
// alter the medium that is open. Commands that can fail are logged before their checks, so the log
// shows the failed ones too.
void ScriptedMediaDevice::addFile(const std::string& name, std::int64_t lengthMs)
{
    files_[name] = {lengthMs, std::nullopt};
}

void ScriptedMediaDevice::addBrokenFile(const std::string& name, const std::string& error)
{
    files_[name] = {0, error};
}

void ScriptedMediaDevice::insertCD(const std::vector<std::int64_t>& trackLengthsMs)
{
    cd_ = trackLengthsMs;
}

void ScriptedMediaDevice::advance(std::int64_t ms)
{
    if (!open_ || mode_ != Mode::Playing)
        return;
    // The sum is cut at the end of the medium: at 900 of 1000, advance(300) gives 1000 and
    // Mode::Stopped.
    position_ = std::min(position_ + ms, length_);
    if (position_ == length_)
        mode_ = Mode::Stopped;
}

void ScriptedMediaDevice::openMedium(std::int64_t lengthMs, std::vector<std::int64_t> trackStarts,
                                     const std::string& name)
{
    open_ = true;
    openName_ = name;
    mode_ = Mode::Stopped;
    length_ = lengthMs;
    position_ = 0;
    trackStarts_ = std::move(trackStarts);
}

void ScriptedMediaDevice::openFile(const std::string& fileName)
{
    // Closing first means that a failed open leaves no earlier medium open.
    close();
    log_->push_back("openFile " + fileName);
    const auto file = files_.find(fileName);
    if (file == files_.end())
        throw MediaDeviceError("Resource not found.");
    if (file->second.error)
        throw MediaDeviceError(*file->second.error);
    openMedium(file->second.lengthMs, {}, fileName);
}

void ScriptedMediaDevice::openCD()
{
    close();
    log_->push_back("openCD");
    if (!cd_)
        throw MediaDeviceError("No audio CD in the drive.");
    std::vector<std::int64_t> starts;
    std::int64_t start = 0;
    // Each track starts where the one before it ends: lengths 1000, 2000 and 500 give starts 0,
    // 1000 and 3000, and the last sum, 3500, is the length of the disc.
    for (std::int64_t length : *cd_) {
        starts.push_back(start);
        start += length;
    }
    // canEject() compares with this name, and tags() looks the disc's tags up under it.
    openMedium(start, std::move(starts), "cdda");
}

void ScriptedMediaDevice::close()
{
    // A device with nothing open logs no "close", so the first open appears in the log alone.
    if (!open_)
        return;
    log_->push_back("close");
    open_ = false;
    openName_.clear();
    mode_ = Mode::NotReady;
    length_ = position_ = 0;
    trackStarts_.clear();
}

void ScriptedMediaDevice::play()
{
    log_->push_back("play");
    if (mode_ == Mode::Open)
        throw MediaDeviceError("There is no disc in the drive.");
    // At the end of the medium this does nothing and does not fail; a seek() back has to come
    // first.
    if (position_ < length_)
        mode_ = Mode::Playing;
}

void ScriptedMediaDevice::pause()
{
    log_->push_back("pause");
    if (mode_ != Mode::Open)
        mode_ = Mode::Paused;
}

bool ScriptedMediaDevice::resume()
{
    log_->push_back("resume");
    mode_ = Mode::Playing;
    return true;
}

void ScriptedMediaDevice::stop()
{
    log_->push_back("stop");
    if (mode_ != Mode::Open)
        mode_ = Mode::Stopped;
}

void ScriptedMediaDevice::seek(std::int64_t ms)
{
    log_->push_back("seek " + std::to_string(ms));
    if (mode_ == Mode::Open)
        throw MediaDeviceError("There is no disc in the drive.");
    // Positions outside the medium are clamped, and playback does not go on by itself: play() has
    // to follow.
    position_ = std::clamp<std::int64_t>(ms, 0, length_);
    mode_ = Mode::Stopped;
}

media::Tags ScriptedMediaDevice::tags()
{
    const auto found = open_ ? tags_.find(openName_) : tags_.end();
    return found == tags_.end() ? media::Tags{} : found->second;
}

std::int64_t ScriptedMediaDevice::trackStartMs(int track)
{
    if (mode_ == Mode::Open)
        throw MediaDeviceError("There is no disc in the drive.");
    // Tracks count from 1. A file has no track starts, so every number is refused for it.
    if (track < 1 || track > trackCount())
        throw MediaDeviceError("No such track.");
    return trackStarts_[static_cast<std::size_t>(track - 1)];
}

void ScriptedMediaDevice::eject()
{
    log_->push_back("eject");
    // openCD() fails from here until insertCD() is called again.
    cd_.reset();
    mode_ = Mode::Open;
    length_ = position_ = 0;
    trackStarts_.clear();
}
