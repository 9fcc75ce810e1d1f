// GStreamer's start: its own registry and the user's settings, no environment of ours, nothing kept of
// ours. A process starts GStreamer once, so each case runs in a fresh child process.
#include "media/MediaFixtures.h"
#include "platform/media/GstMediaDevice.h"

#include <QTemporaryDir>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using media::GstMediaDevice;
using mediatest::fixture;
using mediatest::kFakeOutput;

namespace {

bool knows(const char* factory)
{
    GstElementFactory* found = gst_element_factory_find(factory);
    if (found == nullptr)
        return false;
    gst_object_unref(found);
    return true;
}

std::vector<std::string> environment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

// Every file and link below `folder`, by its path inside it.
std::set<std::string> contents(const fs::path& folder)
{
    std::set<std::string> found;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        found.insert(fs::relative(it->path(), folder).string());
    return found;
}

// In the child: the environment is untouched and GStreamer knows every installed element.
TEST(GStreamerStart, TouchesNoEnvironmentAndKeepsNothingOfOurs)
{
    if (!isolated::inChild()) {
        QTemporaryDir cache;
        const std::string output = mediatest::expectPassInChild({{"XDG_CACHE_HOME", cache.path().toStdString()}});
        // GStreamer's own registry is kept where GStreamer keeps it, and nothing of ours.
        const fs::path root = cache.path().toStdString();
        EXPECT_FALSE(fs::exists(root / "vivarido"));
        ASSERT_TRUE(fs::is_directory(root / "gstreamer-1.0"));
        const auto registry = contents(root / "gstreamer-1.0");
        EXPECT_TRUE(registry.size() == 1 && registry.begin()->starts_with("registry.")) << output;
        return;
    }
    char** const environBefore = environ;
    const std::vector<std::string> before = environment();
    GstMediaDevice device{{kFakeOutput}};
    device.openFile(fixture("tone.mp3"));
    EXPECT_EQ(environ, environBefore) << "the environment was set";
    EXPECT_EQ(environment(), before);

    for (const char* known : {"playbin", "mpg123audiodec", "wavparse", "flacdec", "vorbisdec", "opusdec",
                              "lamemp3enc", "oggmux"})
        EXPECT_TRUE(knows(known)) << known;
}

// The user's own settings: a registry of his choice is the one used, and his rank for a decoder stands
// (here the dedicated MP3 decoder ranked out: another decoder plays the MP3).
TEST(GStreamerStart, TheUsersSettingsStand)
{
    if (!isolated::inChild()) {
        QTemporaryDir dir;
        const std::string registry = dir.path().toStdString() + "/mine.bin";
        mediatest::expectPassInChild(
            {{"GST_REGISTRY_1_0", registry}, {"GST_PLUGIN_FEATURE_RANK", "mpg123audiodec:NONE"}});
        EXPECT_TRUE(fs::is_regular_file(registry));
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    device.openFile(fixture("tone.mp3"));
    GstPluginFeature* mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
    if (mpg123 == nullptr)
        GTEST_SKIP() << "the dedicated MP3 decoder is not installed";
    EXPECT_EQ(gst_plugin_feature_get_rank(mpg123), GST_RANK_NONE);
    gst_object_unref(mpg123);
    EXPECT_GE(device.lengthMs(), 1990);
}

// What older versions left in the user's cache is left alone: a link in it leading to the user's music
// is not followed, and nothing there or behind it is removed or added.
TEST(GStreamerStart, WhatOlderVersionsLeftIsLeftAlone)
{
    if (!isolated::inChild()) {
        QTemporaryDir home;
        const fs::path root = home.path().toStdString();
        fs::create_directories(root / "Music");
        std::ofstream(root / "Music" / "song.flac") << "the user's song";
        const fs::path old = root / "cache" / "vivarido" / "gstreamer-1.0" / "x86_64" / "lean";
        fs::create_directories(old);
        fs::create_directory_symlink(root / "Music", old / "plugins");
        std::ofstream(old / "registry.bin") << "an old registry";
        const auto music = contents(root / "Music");
        const auto cache = contents(root / "cache" / "vivarido");

        mediatest::expectPassInChild({{"XDG_CACHE_HOME", (root / "cache").string()}});
        EXPECT_EQ(contents(root / "Music"), music);
        EXPECT_EQ(contents(root / "cache" / "vivarido"), cache);
        EXPECT_TRUE(fs::is_symlink(old / "plugins"));
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    for (const char* file : {"tone.mp3", "tone.wav", "tune.mid"}) {
        device.openFile(fixture(file));
        EXPECT_GE(device.lengthMs(), 1900) << file;
    }
}

}  // namespace
