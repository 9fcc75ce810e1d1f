// The recording shell.
#include "fakes/RecordingShell.h"

#include "platform/vcl/Application.h"

#include <QMenu>
#include <gtest/gtest.h>

// Stands in for the system's tray in tests. Each notify request is logged for comparison and also
// updates the set of shown icons, which mouse() needs to find the window and message to post to.
// Menus are logged as they open, and queued actions play the user's part while one is open.
// PrintTo is found by GoogleTest and makes logged requests readable in failures.
void PrintTo(const NotifyRequest& request, std::ostream* out)
{
    static const char* const names[] = {"add", "modify", "delete"};
    *out << (request.request < 3 ? names[request.request] : "?") << " id=" << request.id << " flags=" << request.flags
         << " message=0x" << std::hex << request.callbackMessage << std::dec << " icon=" << request.icon << " tip=\""
         << request.tip.toStdString() << "\"";
}

void RecordingShell::request(unsigned message, const shell::NotifyIconData& data)
{
    // A tip of exactly kTipField characters already fails, so the longest accepted is one less.
    // The request is still recorded.
    if (data.tip.size() >= shell::kTipField)
        ADD_FAILURE() << "tip of " << data.tip.size() << " characters overruns the tip field";
    requests_.push_back({message, data.id, data.flags, data.callbackMessage, data.icon.cacheKey(), data.tip});
    windows_.push_back(data.window);

    const auto name = std::make_pair(data.window, data.id);
    switch (message) {
    case shell::NIM_ADD:
        // A repeated add leaves the first entry, and its callback message, in place.
        shown_.try_emplace(name, Shown{data.window, data.callbackMessage});
        break;
    case shell::NIM_MODIFY:
        break;
    case shell::NIM_DELETE:
        shown_.erase(name);
        break;
    default:
        ADD_FAILURE() << "unknown request " << message;
    }
}

void RecordingShell::clear()
{
    // The shown icons stay, so mouse() still works after the log is emptied.
    requests_.clear();
    windows_.clear();
}

void RecordingShell::mouse(std::intptr_t code)
{
    ASSERT_EQ(shown_.size(), 1u) << "a mouse action needs exactly one shown icon";
    const auto& [name, shown] = *shown_.begin();
    ASSERT_TRUE(shown.window) << "the icon's window is gone";
    shown.window->post(shown.callbackMessage, static_cast<std::uintptr_t>(name.second), code);
}

void RecordingShell::popupMenu(QMenu& menu, QPoint at)
{
    popups_.push_back({&menu, at, menu.defaultAction()});
    if (!whileOpen_.empty()) {
        auto action = std::move(whileOpen_.front());
        // Removed before it runs, so an action that opens another menu gets the next one in the
        // queue.
        whileOpen_.pop_front();
        action(menu);
    }
}

void RecordingShell::setTrayHostPresent(bool present)
{
    if (present == present_)
        return;
    // Set before the callback, which therefore sees the new state.
    present_ = present;
    if (OnTrayHostChange)
        vcl::guarded([&] { OnTrayHostChange(present); });
}
