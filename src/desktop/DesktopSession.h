// The player on today's desktop: one running player per session bus, files handed over from later
// starts, remote controls through MPRIS, and drops of files on the main window.
#pragma once

#include "desktop/FileList.h"
#include "desktop/PlayerRemote.h"

#include <QDBusConnection>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TForm1;

namespace desktop {

class InstanceChannel;
class MprisObject;
class PlaylistIntake;

// Ends a start that has found another player running: it hands over instead.
class AnotherPlayerRuns : public std::exception {
public:
    const char* what() const noexcept override { return "Another player runs on this desktop."; }
};

class DesktopSession {
public:
    using Connect = std::function<QDBusConnection()>;

    // Claims the player's name on the session bus that `connect` reaches, if it reaches one. Owning the
    // name is the lock: two players on one desktop would race on the remembered playlist when they
    // quit. Connecting takes a few round trips to the bus, so the claim runs on a thread of its own
    // while the program lays out its window; the first question about it waits for the answer.
    // Without a session bus the player runs on its own, quietly.
    explicit DesktopSession(Connect connect);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Another player owns the name: this start hands over and ends.
    bool anotherPlayerRuns();
    // Throws AnotherPlayerRuns when another player owns the name.
    void requireOnlyPlayer();
    // Hands this start's files to the running player, or asks it to show itself when the start named
    // nothing. False, with a line on standard error, when it does not answer.
    bool handOver(const FileList& opened);

    // Serves the main window from now on: the names this start was given (relative ones from
    // `workingFolder`) and those of later starts are taken into the playlist and the first song plays,
    // remote controls steer it, drops are taken; all of them through one intake, in the order they came.
    void attach(TForm1& form, std::vector<std::string> names = {}, std::string workingFolder = {});

private:
    enum class Role { Alone, First, Second };
    // Runs on the claiming thread; touches only the bus and the objects it exports.
    Role claim(const Connect& connect);
    Role role();

    PlayerRemote remote_;
    std::unique_ptr<MprisObject> mpris_;
    std::unique_ptr<InstanceChannel> channel_;
    QDBusConnection bus_{QString()};
    std::future<Role> claiming_;
    std::optional<Role> role_;
};

}  // namespace desktop
