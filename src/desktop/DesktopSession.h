// The player on today's desktop: one running player per session bus, files handed over from later
// starts, remote controls through MPRIS, and drops of files on the main window.
#pragma once

#include "desktop/FileList.h"
#include "desktop/PlayerRemote.h"

#include <QDBusConnection>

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

    // Another player owns the name: this start hands over and ends, before it makes a window. Waits for the
    // claim.
    bool anotherPlayerRuns();
    // Hands this start's files to the running player, or asks it to show itself when the start named
    // nothing. False, with a line on standard error, when it does not answer.
    bool handOver(const FileList& opened);

    // Serves the main window from now on: the files from outside (those this start was given, which the
    // intake may hold already, later starts', remote controls' and drops) join its playlist through the
    // intake, in the order they came; remote controls steer it.
    void attach(TForm1& form, PlaylistIntake& intake);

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
