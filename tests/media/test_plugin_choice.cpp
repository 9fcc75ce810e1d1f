// GStreamer starts with the plug-ins that play the player's own media and lets the others in when a medium
// needs them: the folder of links it reads them from, and what a process knows before and after.
// A process starts GStreamer once, so the cases with GStreamer each run in a fresh child process.
#include "media/MediaFixtures.h"
#include "platform/media/GstMediaDevice.h"
#include "platform/media/GstPluginChoice.h"

#include <QTemporaryDir>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;
using media::GstMediaDevice;
using mediatest::fixture;
using mediatest::kFakeOutput;

namespace {

// ---------------------------------------------------------------------------------------------
// The folder of links.

class PluginLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        fs::create_directories(pluginDir_);
        for (const char* name : {"libgstone.so", "libgsttwo.so", "libgstthree.so"})
            std::ofstream(pluginDir_ / name) << "a plug-in";
    }

    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename());
        return names;
    }

    fs::path linkTarget(const std::string& name) const { return fs::read_symlink(folder_ / name); }

    QTemporaryDir temp_;
    const fs::path pluginDir_ = fs::path(temp_.path().toStdString()) / "system";
    const fs::path folder_ = fs::path(temp_.path().toStdString()) / "cache" / "plugins";
};

TEST_F(PluginLinks, LinksEachChosenPluginThatIsInstalledAndNoOther)
{
    ASSERT_TRUE(media::linkPlugins(folder_, pluginDir_, {"one", "three", "missing"}));
    EXPECT_EQ(entries(), (std::set<std::string>{"libgstone.so", "libgstthree.so"}));
    EXPECT_EQ(linkTarget("libgstone.so"), pluginDir_ / "libgstone.so");
    EXPECT_EQ(linkTarget("libgstthree.so"), pluginDir_ / "libgstthree.so");
    // Again with the folder as it is now: nothing changes.
    ASSERT_TRUE(media::linkPlugins(folder_, pluginDir_, {"one", "three", "missing"}));
    EXPECT_EQ(entries(), (std::set<std::string>{"libgstone.so", "libgstthree.so"}));
}

TEST_F(PluginLinks, PutsRightWhatAnEarlierChoiceOrSomeoneElseLeft)
{
    fs::create_directories(folder_);
    fs::create_symlink("/nowhere/libgstone.so", folder_ / "libgstone.so");       // a plug-in moved
    fs::create_symlink(pluginDir_ / "libgsttwo.so", folder_ / "libgsttwo.so");  // no longer chosen
    std::ofstream(folder_ / "libgstforeign.so") << "not ours";
    fs::create_directories(folder_ / "more" / "plugins");  // GStreamer would search it
    fs::create_directory_symlink(pluginDir_, folder_ / ".hidden-folder");
    // What a player linking at this very moment has made: left for it to rename.
    fs::create_symlink(pluginDir_ / "libgstthree.so", folder_ / ".libgstthree.so.12345");

    ASSERT_TRUE(media::linkPlugins(folder_, pluginDir_, {"one", "three"}));
    EXPECT_EQ(entries(), (std::set<std::string>{"libgstone.so", "libgstthree.so", ".libgstthree.so.12345"}));
    EXPECT_EQ(linkTarget("libgstone.so"), pluginDir_ / "libgstone.so");
}

TEST_F(PluginLinks, AFolderThatCannotBeMadeIsReported)
{
    fs::create_directories(folder_.parent_path());
    std::ofstream(folder_) << "a file where the folder should be";
    EXPECT_FALSE(media::linkPlugins(folder_, pluginDir_, {"one"}));

    fs::remove(folder_);
    fs::create_directories(folder_ / "libgstone.so");  // a folder that cannot be replaced by a link
    std::ofstream(folder_ / "libgstone.so" / "inside") << "x";
    EXPECT_FALSE(media::linkPlugins(folder_, pluginDir_, {"one"}));
}

// ---------------------------------------------------------------------------------------------
// What GStreamer knows, in a process of its own.

bool knowsPlugin(const char* name)
{
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), name);
    if (plugin == nullptr)
        return false;
    gst_object_unref(plugin);
    return true;
}

bool libavInstalled()
{
    return fs::exists(fs::path(VIVARIDO_TEST_GST_PLUGIN_DIR) / "libgstlibav.so");
}

// In a child; a failed assertion there fails the child.
void openAndCheckLength(GstMediaDevice& device, const std::string& file)
{
    device.openFile(fixture(file));
    EXPECT_GE(device.lengthMs(), 1900) << file;
    EXPECT_LE(device.lengthMs(), 2200) << file;
}

TEST(LeanPlugins, AreAllThatIsKnownUntilAMediumNeedsAnother)
{
    if (!libavInstalled())
        GTEST_SKIP() << "libav's plug-in is not installed: WMA cannot be played here";
    if (!isolated::inChild()) {
        QTemporaryDir cache;
        const auto child = mediatest::rerunInChild({{"XDG_CACHE_HOME", cache.path().toStdString()}});
        EXPECT_TRUE(child.passed) << child.output;
        // The choice is kept in the user's cache for the next start.
        EXPECT_FALSE(fs::is_empty(cache.path().toStdString() + "/vivarido/gstreamer-1.0"));
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    for (const char* file : {"tone.mp3", "tone.wav", "tune.mid"})
        openAndCheckLength(device, file);
    EXPECT_TRUE(knowsPlugin("mpg123"));
    EXPECT_FALSE(knowsPlugin("libav"));
    EXPECT_FALSE(media::allPluginsKnown());
    // Nothing started from the player inherits the choice.
    EXPECT_EQ(std::getenv("GST_REGISTRY_1_0"), nullptr);
    EXPECT_EQ(std::getenv("GST_PLUGIN_SYSTEM_PATH_1_0"), nullptr);

    openAndCheckLength(device, "tone.wma");
    EXPECT_TRUE(knowsPlugin("libav"));
    EXPECT_TRUE(media::allPluginsKnown());
    // The dedicated MP3 decoder still comes before libav's, which came in with the rest.
    GstPluginFeature* mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
    GstPluginFeature* libavMp3 = gst_registry_lookup_feature(gst_registry_get(), "avdec_mp3");
    ASSERT_NE(mpg123, nullptr);
    if (libavMp3 != nullptr) {
        EXPECT_GT(gst_plugin_feature_get_rank(mpg123), gst_plugin_feature_get_rank(libavMp3));
        gst_object_unref(libavMp3);
    }
    gst_object_unref(mpg123);
    openAndCheckLength(device, "tone.mp3");
    EXPECT_FALSE(media::letAllPluginsIn());
}

// Media the lean plug-ins cannot play, met first in a process: each opens as it would with all plug-ins.
class MediumNeedingMore : public ::testing::TestWithParam<const char*> {};

TEST_P(MediumNeedingMore, OpensAfterLettingInWhatItNeeds)
{
    if (!libavInstalled())
        GTEST_SKIP() << "libav's plug-in is not installed";
    if (!isolated::inChild()) {
        const auto child = mediatest::rerunInChild();
        EXPECT_TRUE(child.passed) << child.output;
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    openAndCheckLength(device, GetParam());
    EXPECT_TRUE(media::allPluginsKnown());
}

INSTANTIATE_TEST_SUITE_P(Media, MediumNeedingMore,
                         ::testing::Values("wma-unnamed",  // WMA known by its content alone: no WMA decoder
                                           "adpcm.wav",    // a WAVE coding they lack
                                           "clip.avi"),    // a container they lack
                         [](const auto& testInfo) {
                             std::string name = testInfo.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A run whose first medium is a WMA file starts with WMA's decoders, from a choice kept apart.
TEST(LeanPlugins, ARunStartingWithWmaStartsWithItsDecoders)
{
    if (!libavInstalled())
        GTEST_SKIP() << "libav's plug-in is not installed";
    if (!isolated::inChild()) {
        QTemporaryDir cache;
        const auto child = mediatest::rerunInChild({{"XDG_CACHE_HOME", cache.path().toStdString()}});
        EXPECT_TRUE(child.passed) << child.output;
        std::set<std::string> choices;
        for (const auto& machine : fs::directory_iterator(cache.path().toStdString() + "/vivarido/gstreamer-1.0"))
            for (const auto& choice : fs::directory_iterator(machine))
                choices.insert(choice.path().filename());
        EXPECT_EQ(choices, std::set<std::string>{"lean-wma"});
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    openAndCheckLength(device, "tone.wma");
    EXPECT_TRUE(knowsPlugin("libav"));
    EXPECT_FALSE(knowsPlugin("avi"));
    EXPECT_FALSE(media::allPluginsKnown());
    openAndCheckLength(device, "tone.mp3");
}

// An element of the player's own pipeline that the lean plug-ins lack is found among all of them.
TEST(LeanPlugins, ASoundOutputFromAnotherPluginIsFoundAmongAll)
{
    if (!fs::exists(fs::path(VIVARIDO_TEST_GST_PLUGIN_DIR) / "libgstdebugutilsbad.so"))
        GTEST_SKIP() << "no sound output outside the lean plug-ins is installed";
    if (!isolated::inChild()) {
        const auto child = mediatest::rerunInChild();
        EXPECT_TRUE(child.passed) << child.output;
        return;
    }
    GstMediaDevice device{{"fakeaudiosink sync=true"}};
    openAndCheckLength(device, "tone.wav");
    EXPECT_TRUE(media::allPluginsKnown());
}

// A file that is no medium at all fails as it always did, and the device plays on afterwards.
TEST(LeanPlugins, AMediumNothingCanPlayFailsAsBefore)
{
    if (!isolated::inChild()) {
        const auto child = mediatest::rerunInChild();
        EXPECT_TRUE(child.passed) << child.output;
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    EXPECT_THROW(device.openFile(fixture("text.mp3")), media::MediaDeviceError);
    EXPECT_FALSE(device.isOpen());
    openAndCheckLength(device, "tone.mp3");
}

struct WholeChoiceCase {
    const char* name;
    const char* variable;  // set in the child; "@" stands for a fresh temporary folder
    const char* value;
};

void PrintTo(const WholeChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class WholeChoice : public ::testing::TestWithParam<WholeChoiceCase> {};

// GStreamer is left to itself when the user has chosen its plug-ins or registry, or when the cache cannot
// hold the choice: it then knows every installed plug-in from the start, and plays.
TEST_P(WholeChoice, GStreamerKnowsEveryPluginFromTheStart)
{
    if (!libavInstalled())
        GTEST_SKIP() << "libav's plug-in is not installed: nothing tells the two choices apart";
    if (!isolated::inChild()) {
        QTemporaryDir temp;
        std::string value = GetParam().value;
        if (const auto at = value.find('@'); at != std::string::npos)
            value.replace(at, 1, temp.path().toStdString());
        // A cache home that is a file cannot hold folders.
        std::ofstream(temp.path().toStdString() + "/file") << "x";
        const auto child = mediatest::rerunInChild({{GetParam().variable, value}});
        EXPECT_TRUE(child.passed) << child.output;
        return;
    }
    GstMediaDevice device{{kFakeOutput}};
    openAndCheckLength(device, "tone.mp3");
    EXPECT_TRUE(knowsPlugin("libav"));
    EXPECT_TRUE(media::allPluginsKnown());
}

INSTANTIATE_TEST_SUITE_P(
    Media, WholeChoice,
    ::testing::Values(WholeChoiceCase{"UsersRegistry", "GST_REGISTRY_1_0", "@/registry.bin"},
                      WholeChoiceCase{"UsersOlderRegistryName", "GST_REGISTRY", "@/registry.bin"},
                      WholeChoiceCase{"UsersPluginFolders", "GST_PLUGIN_SYSTEM_PATH", VIVARIDO_TEST_GST_PLUGIN_DIR},
                      WholeChoiceCase{"CacheThatIsAFile", "XDG_CACHE_HOME", "@/file"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
