// Message boxes answered from a script: every box shown is recorded, confirmations take queued answers, and
// the owner the boxes were given is kept.
#pragma once

#include "platform/vcl/MessageDialogs.h"

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct ShownBox {
    enum Kind { Error, Confirm, ErrorReport } kind;
    std::string caption;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

inline void PrintTo(const ShownBox& box, std::ostream* os)
{
    *os << "{" << box.kind << ", \"" << box.caption << "\", \"" << box.text << "\"}";
}

class ScriptedDialogs final : public vcl::MessageDialogs {
public:
    // Queues the answer to the next confirmation (true for Yes).
    void answer(bool yes) { answers_.push_back(yes ? vcl::Answer::Yes : vcl::Answer::No); }
    void answer(vcl::Answer answer) { answers_.push_back(answer); }
    // Runs while the next box is shown, as a user's actions would while its loop runs.
    void whileShown(std::function<void()> action) { whileShown_.push_back(std::move(action)); }

    const std::vector<ShownBox>& shown() const { return shown_; }
    std::vector<std::string> texts() const;
    void clear() { shown_.clear(); }

    void showError(const std::string& text) override;
    vcl::Answer confirm(const std::string& text) override;
    void showErrorReport(const std::string& caption, const std::string& text) override;
    void setOwner(QWidget* owner) override { owner_ = owner; }
    QWidget* owner() const { return owner_; }

private:
    void record(ShownBox box);

    std::vector<ShownBox> shown_;
    std::deque<vcl::Answer> answers_;
    std::deque<std::function<void()>> whileShown_;
    QPointer<QWidget> owner_;
};
