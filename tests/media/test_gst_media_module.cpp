// The media device as the program gets it: from the module, found beside the program or where it is
// installed, and a readable error when the module is missing or is not ours.
#include "media/MediaFixtures.h"
#include "support/Wait.h"
#include "platform/media/GstMediaModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The module is loaded by its full path here, so the search for it takes no part. The device is
// driven once from opening to closing, and then the same module is asked for a second device.
TEST(GstMediaModule, TheBuiltModuleMakesADeviceThatPlays)
{
    // With sync=true the fakesink keeps to the pipeline's clock instead of swallowing the data at
    // once, so the position advances as in real playing without any sound hardware.
    auto device = media::loadGstMediaDevice(VIVARIDO_GST_MODULE, {"fakesink sync=true", "/dev/cdrom", nullptr});
    ASSERT_TRUE(device);
    device->openFile(mediatest::MediaFixtures::get().path("tone.wav"));
    EXPECT_EQ(device->lengthMs(), 2000);
    device->play();
    EXPECT_EQ(device->mode(), media::Mode::Playing);
    // The mode is Playing as soon as play() returns, but the position moves only once data has
    // reached the sink, so it is polled instead of read once.
    EXPECT_TRUE(testsupport::waitFor([&] { return device->positionMs() > 0; })) << "the position stays at 0";
    device->close();
    EXPECT_FALSE(device->isOpen());
    // Loaded once, it serves again.
    EXPECT_TRUE(media::loadGstMediaDevice(VIVARIDO_GST_MODULE, {}));
}

TEST(GstMediaModule, AMissingOrForeignModuleIsAReadableMediaError)
{
    // The first path does not exist. The second names a real library that the system can load, so
    // it reaches the later check that what was loaded is the player's own module.
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"/nonexistent/vivarido-gstreamer.so", "Media files cannot be played: the media module could not be loaded"},
        {"libm.so.6", "Media files cannot be played: libm.so.6 is not the player's media module."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            media::loadGstMediaDevice(c.path, {});
            ADD_FAILURE() << "loaded";
        } catch (const media::MediaDeviceError& error) {
            // rfind with position 0 can match only at the very start, so this compares a prefix.
            // Whatever follows it, such as the reason for a failed load, is left open.
            EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
        }
    }
}

TEST(GstMediaModule, TheModuleIsFoundBesideTheProgramOrInTheInstalledLibraryFolder)
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    // The paths are compared as strings further down, so gstModulePath has to spell the installed
    // place exactly as it is put together here.
    const QString installed = bin + QStringLiteral("/" VIVARIDO_MODULE_DIR_FROM_BIN);
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(installed));
    const std::string program = (bin + QStringLiteral("/vivarido")).toStdString();
    const std::string beside = (bin + QStringLiteral("/vivarido-gstreamer.so")).toStdString();
    const std::string inLibrary = (installed + QStringLiteral("/vivarido-gstreamer.so")).toStdString();
    // An empty file is enough, because gstModulePath only chooses a path and loads nothing. The
    // file closes when the lambda returns.
    const auto place = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::WriteOnly);
    };

    // The three checks build on each other: no file, then the installed one alone, then both.
    // Files are only added, so the order cannot be changed.
    EXPECT_EQ(media::gstModulePath(program), beside) << "neither there: the error names the place beside it";
    ASSERT_TRUE(place(inLibrary));
    EXPECT_EQ(media::gstModulePath(program), inLibrary);
    ASSERT_TRUE(place(beside));
    EXPECT_EQ(media::gstModulePath(program), beside) << "a build's own module comes first";
}

// However often a module that cannot be loaded is tried, the file, the places looked in and the reason are
// told once; every try fails with the same short error.
TEST(GstMediaModule, TheLoaderTellsOnceWhereItLookedAndWhyTheModuleFailed)
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const std::string folder = bin.toStdString() + "/";
    // The message is expected to name the library folder directly below the root, not by a detour
    // through bin.
    const std::string library = root.path().toStdString() + "/lib/vivarido/";
    const struct {
        const char* name;
        bool placeBroken;  // an empty file stands beside the program
        // The reasons are the dynamic loader's own words, compared letter by letter, so this test
        // depends on the C library's wording.
        std::string reason;
    } cases[] = {
        {"missing", false, "(" + folder + "vivarido-gstreamer.so: cannot open shared object file: No such file or directory)"},
        {"broken", true, "(" + folder + "vivarido-gstreamer.so: file too short)"},
    };
    // "missing" has to run before "broken": the empty file made for the second case stays in the
    // folder until the test ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.placeBroken) {
            QFile file(bin + QStringLiteral("/vivarido-gstreamer.so"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        std::vector<std::string> told;
        // Each case gets a new loader and an empty list, so the single report is counted per
        // loader. The program path need not exist; its folder is where the search begins.
        media::GstModuleLoader load(folder + "vivarido", {}, [&](const std::string& line) { told.push_back(line); });
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                load();
                ADD_FAILURE() << "loaded";
            } catch (const media::MediaDeviceError& error) {
                EXPECT_STREQ(error.what(), "Media files cannot be played: the media module could not be loaded.");
            }
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front(), "vivarido: Media files cannot be played: the media module could not be loaded " + c.reason
                                    + ". The player looks for vivarido-gstreamer.so beside itself, in " + folder
                                    + ", and then in " + library + ".");
    }
}

}  // namespace
