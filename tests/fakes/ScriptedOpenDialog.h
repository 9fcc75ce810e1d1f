// A file-open dialog that answers from a script: each run takes the next queued choice.
#pragma once

#include "platform/vcl/OpenDialog.h"

#include <deque>
#include <gtest/gtest.h>

// Each run records its filter and takes the oldest queued choice, where an empty one stands for
// cancelling. A run with nothing queued fails the test but answers as if cancelled, so the caller
// can carry on.
class ScriptedOpenDialog final : public vcl::OpenDialog {
public:
    void choose(std::string path) { choices_.emplace_back(std::move(path)); }
    void cancel() { choices_.emplace_back(std::nullopt); }
    const std::vector<std::string>& filters() const { return filters_; }

    std::optional<std::string> Execute(const std::string& filter) override
    {
        // Recorded before the queue is checked, so an unexpected run appears in filters() too.
        filters_.push_back(filter);
        if (choices_.empty()) {
            ADD_FAILURE() << "unexpected file-open dialog";
            return std::nullopt;
        }
        auto choice = std::move(choices_.front());
        choices_.pop_front();
        return choice;
    }

private:
    std::deque<std::optional<std::string>> choices_;
    std::vector<std::string> filters_;
};
