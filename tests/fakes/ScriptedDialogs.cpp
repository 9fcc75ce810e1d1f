// Scripted message boxes.
#include "fakes/ScriptedDialogs.h"

#include <gtest/gtest.h>

// Each kind of box goes through record(), which stores the box and then runs at most one queued
// action, so the action already finds its own box in shown(). confirm() looks for its answer only
// after that, so the action can still queue it.
std::vector<std::string> ScriptedDialogs::texts() const
{
    std::vector<std::string> result;
    for (const auto& box : shown_)
        result.push_back(box.text);
    return result;
}

void ScriptedDialogs::record(ShownBox box)
{
    shown_.push_back(std::move(box));
    if (!whileShown_.empty()) {
        // Taken off the queue before it runs, so an action that opens another box triggers the
        // next action and not itself again.
        auto action = std::move(whileShown_.front());
        whileShown_.pop_front();
        action();
    }
}

void ScriptedDialogs::showError(const std::string& text)
{
    record({ShownBox::Error, "Error", text});
}

vcl::Answer ScriptedDialogs::confirm(const std::string& text)
{
    record({ShownBox::Confirm, "Confirm", text});
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected confirmation: " << text;
        return vcl::Answer::No;
    }
    const vcl::Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedDialogs::showErrorReport(const std::string& caption, const std::string& text)
{
    record({ShownBox::ErrorReport, caption, text});
}
