// The player on today's desktop: one running player per session bus, files handed over from later
// starts, remote controls through MPRIS, and drops of files on the main window.
#pragma once

#include "desktop/FileList.h"
#include "desktop/PlayerRemote.h"

#include <QDBusConnection>

#include <memory>
#include <string>
#include <vector>

class TForm1;

namespace desktop {

class InstanceChannel;
class MprisObject;

class DesktopSession {
public:
    // Claims the player's name on the session bus, if there is one. Owning the name is the lock: two
    // players on one desktop would race on the remembered playlist when they quit. Without a session
    // bus the player runs on its own, quietly.
    explicit DesktopSession(QDBusConnection bus);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Another player owns the name: this start hands over and ends.
    bool anotherPlayerRuns() const { return role_ == Role::Second; }
    // Hands this start's files to the running player, or asks it to show itself when the start named
    // nothing. False, with a line on standard error, when it does not answer.
    bool handOver(const FileList& opened);

    // Serves the main window from now on: the files of this start and of later starts are appended and
    // the first plays, remote controls steer it, drops are taken.
    void attach(TForm1& form, std::vector<std::string> files);

private:
    enum class Role { Alone, First, Second };

    QDBusConnection bus_;
    Role role_ = Role::Alone;
    PlayerRemote remote_;
    std::unique_ptr<MprisObject> mpris_;
    std::unique_ptr<InstanceChannel> channel_;
};

}  // namespace desktop
