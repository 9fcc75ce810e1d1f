// The media device made at its first use: what may be asked before it exists, and what makes it.
#include "fakes/ScriptedMediaDevice.h"
#include "platform/media/DeferredMediaDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks that a deferred device builds its real device at the first call that needs one, and only
// once. Counted supplies the factory and records what it did; each test drives the wrapper through
// the MediaDevice calls, then reads the count, the log or the last scripted device to see what got
// through. The factory writes into Counted through a captured pointer, so a Counted must stay in
// place and outlive the device it gives out.
struct Counted {
    int made = 0;
    bool fail = false;
    std::shared_ptr<const std::vector<std::string>> log;
    // Not owned: null until a make succeeds, and valid only while the deferred device keeps the
    // scripted one alive.
    ScriptedMediaDevice* last = nullptr;

    media::DeferredMediaDevice device()
    {
        return media::DeferredMediaDevice([this]() -> std::unique_ptr<media::MediaDevice> {
            // Counted before the possible throw, so a failed attempt counts too.
            ++made;
            if (fail)
                throw media::MediaDeviceError("the media part is missing");
            auto scripted = std::make_unique<ScriptedMediaDevice>();
            scripted->addFile("song.mp3", 3000);
            log = scripted->sharedLog();
            last = scripted.get();
            return scripted;
        });
    }
};

TEST(DeferredMediaDevice, AsksThatNeedNoDeviceAreAnsweredWithoutMakingOne)
{
    Counted counted;
    auto device = counted.device();
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.mode(), media::Mode::NotReady);
    EXPECT_TRUE(device.tags().title.empty());
    device.close();
    device.setDisplayWindow([] { return std::uintptr_t{42}; });
    EXPECT_EQ(counted.made, 0);
}

// The window is asked for only by a medium with pictures, which the device made later opens.
TEST(DeferredMediaDevice, TheDisplayWindowIsHandedToTheDeviceWhenItIsMadeAndAfter)
{
    Counted counted;
    auto device = counted.device();
    device.setDisplayWindow([] { return std::uintptr_t{42}; });
    device.openFile("song.mp3");
    ASSERT_EQ(counted.made, 1);
    ASSERT_TRUE(counted.last->displayWindow());
    EXPECT_EQ(counted.last->displayWindow()(), 42u);

    // The device exists by now, so the new window has to reach it directly, without a second make.
    device.setDisplayWindow([] { return std::uintptr_t{7}; });
    ASSERT_TRUE(counted.last->displayWindow());
    EXPECT_EQ(counted.last->displayWindow()(), 7u);
    EXPECT_EQ(counted.made, 1);
}

TEST(DeferredMediaDevice, EveryOtherCallMakesTheDeviceOnceAndIsPassedOn)
{
    const std::vector<std::pair<const char*, std::function<void(media::MediaDevice&)>>> firstCalls = {
        {"openFile", [](media::MediaDevice& d) { d.openFile("song.mp3"); }},
        {"openCD", [](media::MediaDevice& d) { EXPECT_THROW(d.openCD(), media::MediaDeviceError); }},
        {"lengthMs", [](media::MediaDevice& d) { d.lengthMs(); }},
        {"canEject", [](media::MediaDevice& d) { EXPECT_FALSE(d.canEject()); }},
    };
    for (const auto& [name, call] : firstCalls) {
        SCOPED_TRACE(name);
        // Fresh for each row, so the count starts at 0 and shows that this call alone made the
        // device.
        Counted counted;
        auto device = counted.device();
        call(device);
        EXPECT_EQ(counted.made, 1);

        device.openFile("song.mp3");
        device.play();
        EXPECT_TRUE(device.isOpen());
        EXPECT_EQ(device.mode(), media::Mode::Playing);
        EXPECT_EQ(device.lengthMs(), 3000);
        device.close();
        EXPECT_FALSE(device.isOpen());
        EXPECT_EQ(counted.made, 1) << "made once only";
        ASSERT_TRUE(counted.log);
        EXPECT_FALSE(counted.log->empty());
    }
}

TEST(DeferredMediaDevice, AFailureToMakeTheDeviceFailsTheCallAndTheNextCallTriesAgain)
{
    Counted counted;
    counted.fail = true;
    auto device = counted.device();
    try {
        device.openFile("song.mp3");
        ADD_FAILURE() << "opened without a device";
    } catch (const media::MediaDeviceError& error) {
        EXPECT_STREQ(error.what(), "the media part is missing");
    }
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.mode(), media::Mode::NotReady);

    counted.fail = false;
    device.openFile("song.mp3");
    EXPECT_TRUE(device.isOpen());
    // One failed attempt plus one successful retry; the isOpen and mode calls between them added
    // none.
    EXPECT_EQ(counted.made, 2);
}

}  // namespace
