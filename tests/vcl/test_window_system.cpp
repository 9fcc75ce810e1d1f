// Which window system the player asks Qt for: X11 through Xwayland on GNOME's Wayland session, Qt's own choice
// everywhere else and whenever the user has made one.
#include "platform/vcl/WindowSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Feeds made-up environments to preferredPlatform() and compares the platform name it returns.
// Each case starts from a GNOME Wayland session and changes the few variables it is about, except
// the empty one. "xcb" means X11 is asked for, and an empty string leaves the choice to Qt. The
// process's own environment is not touched.
TEST(WindowSystem, GnomesWaylandSessionGoesThroughXwayland)
{
    using Environment = std::map<std::string, std::string>;
    const Environment gnomeWayland{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"},
                                   {"XDG_CURRENT_DESKTOP", "GNOME"}, {"DISPLAY", ":0"}};
    const auto with = [&](Environment changes) {
        // Works on a copy, so no case affects another.
        Environment environment = gnomeWayland;
        for (const auto& [name, value] : changes) {
            // A marker for removing the variable, since setting it to an empty string would not be
            // the same as leaving it out.
            if (value == "<unset>")
                environment.erase(name);
            else
                environment[name] = value;
        }
        return environment;
    };
    // The desktop name counts as a whole entry of a colon-separated list: "ubuntu:GNOME" gives
    // "xcb", while "GNOME-Flashback" does not. Any QT_QPA_PLATFORM value tried here, even "xcb",
    // gives the empty answer.
    const struct {
        const char* name;
        Environment environment;
        const char* platform;
    } cases[] = {
        {"GNOME on Wayland", gnomeWayland, "xcb"},
        {"a desktop that names GNOME second", with({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}), "xcb"},
        {"GNOME named by the session only", with({{"XDG_CURRENT_DESKTOP", "<unset>"}, {"XDG_SESSION_DESKTOP", "gnome"}}),
         "xcb"},
        {"a session type without a display name", with({{"WAYLAND_DISPLAY", "<unset>"}}), "xcb"},
        {"the user's own choice", with({{"QT_QPA_PLATFORM", "wayland"}}), ""},
        {"the user's choice of X11 is Qt's to follow", with({{"QT_QPA_PLATFORM", "xcb"}}), ""},
        {"no Xwayland", with({{"DISPLAY", "<unset>"}}), ""},
        {"GNOME on X11", with({{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "<unset>"}}), ""},
        {"KDE Plasma on Wayland, which draws title bars", with({{"XDG_CURRENT_DESKTOP", "KDE"}}), ""},
        {"sway", with({{"XDG_CURRENT_DESKTOP", "sway"}}), ""},
        {"a desktop whose name only holds the word", with({{"XDG_CURRENT_DESKTOP", "GNOME-Flashback"}}), ""},
        {"an empty environment", {}, ""},
    };
    for (const auto& c : cases) {
        const std::string platform = vcl::preferredPlatform([&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            // Answers as getenv does, with null for a variable that is not set. The returned
            // pointer stays valid because the case's map outlives the call.
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(platform, c.platform) << c.name;
    }
}

}  // namespace
