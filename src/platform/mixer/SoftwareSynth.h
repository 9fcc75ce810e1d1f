// The level of the program's own software synthesizer: the volume and mute that the mixer's synthesizer line
// sets when the card has no synthesizer of its own, and that MIDI playback follows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace mixer {

class SoftwareSynth {
public:
    static constexpr std::uint32_t kFullVolume = 65535;

    struct Level {
        std::uint32_t volume = kFullVolume;  // 0 to kFullVolume
        bool muted = false;
        bool operator==(const Level&) const = default;
    };
    using Observer = std::function<void(const Level&)>;

    const Level& level() const { return level_; }
    // Observers hear of every change, in the order they subscribed; an unchanged level tells nobody.
    void setLevel(const Level& level);

    int subscribe(Observer observer);
    void unsubscribe(int subscription);

private:
    Level level_;
    std::map<int, Observer> observers_;
    int lastSubscription_ = 0;
};

}  // namespace mixer
