// Which window system the program's windows go to, where the player knows better than Qt's own choice.
#pragma once

#include <functional>
#include <string>

namespace vcl {

// Reads one environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char*)>;

// The Qt platform to ask for, or empty to leave the choice to Qt (and to the user's QT_QPA_PLATFORM).
//
// GNOME draws no title bars for Wayland windows and places a Wayland dialog as a window of its own: on Qt's
// Wayland platform the main window gets Qt's own narrow title bar, which cuts the caption off, and the
// questions come up away from it. Through Xwayland, which every GNOME session has, the desktop draws the title
// bars and keeps each box over the window it belongs to, as on X11. So on GNOME's Wayland session with an X
// display at hand, "xcb"; everywhere else Qt's choice stands.
std::string preferredPlatform(const EnvironmentReader& environment);

}  // namespace vcl
