// The software synthesizer's level and those who follow it.
#include "platform/mixer/SoftwareSynth.h"

#include <vector>

namespace mixer {

void SoftwareSynth::setLevel(const Level& level)
{
    if (level == level_)
        return;
    level_ = level;
    // Looked up one by one, so that an observer may subscribe or unsubscribe others while it is told.
    std::vector<int> subscriptions;
    for (const auto& entry : observers_)
        subscriptions.push_back(entry.first);
    for (int subscription : subscriptions) {
        const auto it = observers_.find(subscription);
        if (it == observers_.end())
            continue;
        const Observer observer = it->second;
        observer(level_);
    }
}

int SoftwareSynth::subscribe(Observer observer)
{
    observers_.emplace(++lastSubscription_, std::move(observer));
    return lastSubscription_;
}

void SoftwareSynth::unsubscribe(int subscription)
{
    observers_.erase(subscription);
}

}  // namespace mixer
