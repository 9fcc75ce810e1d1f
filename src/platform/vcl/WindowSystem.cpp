/*
 * Chooses the Qt platform from environment variables read through the given function. A non-empty
 * QT_QPA_PLATFORM ends the choice at once; otherwise "xcb" needs a Wayland session, GNOME as the
 * desktop and a DISPLAY together. An empty variable counts as unset.
 */
#include "platform/vcl/WindowSystem.h"

#include <QByteArray>
#include <QList>

namespace vcl {
namespace {

bool isSet(const char* value)
{
    return value && *value;
}

// XDG_CURRENT_DESKTOP is a list separated by colons ("ubuntu:GNOME"); XDG_SESSION_DESKTOP a single name.
bool names(const char* desktops, const QByteArray& desktop)
{
    if (!isSet(desktops))
        return false;
    // The name looked for must be in lower case, since the list's names are lowered before
    // comparing.
    for (const QByteArray& name : QByteArray(desktops).split(':'))
        if (name.trimmed().toLower() == desktop)
            return true;
    return false;
}

}  // namespace

std::string preferredPlatform(const EnvironmentReader& environment)
{
    if (isSet(environment("QT_QPA_PLATFORM")))
        return {};
    const char* sessionType = environment("XDG_SESSION_TYPE");
    const bool wayland = isSet(environment("WAYLAND_DISPLAY")) ||
                         (isSet(sessionType) && QByteArray(sessionType) == "wayland");
    const bool gnome = names(environment("XDG_CURRENT_DESKTOP"), "gnome") ||
                       names(environment("XDG_SESSION_DESKTOP"), "gnome");
    if (wayland && gnome && isSet(environment("DISPLAY")))
        return "xcb";
    return {};
}

}  // namespace vcl
