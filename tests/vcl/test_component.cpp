// The component base: ownership and the loading of a stored layout.
#include "platform/vcl/Component.h"
#include "platform/vcl/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Collects what happens to components in one shared log, which the tests compare with the expected
// order of loading and destruction. Probes write to it from Loaded and from their destructor. A
// vcl::LayoutReading takes probes through add, which puts them in the loading state, and tells
// them in finish; one that goes out of scope without finish ends that state but tells nobody.
std::vector<std::string> events;

class Probe : public vcl::TComponent {
public:
    Probe(QObject* owner, std::string name, bool failOnLoad = false)
        : TComponent(owner), name_(std::move(name)), failOnLoad_(failOnLoad)
    {
    }
    ~Probe() override { events.push_back("destroyed " + name_); }

protected:
    void Loaded() override
    {
        // The expected logs hold no such suffix, so a component's loading state must have ended
        // before its Loaded is called.
        events.push_back("loaded " + name_ + (Loading() ? " (still loading)" : ""));
        // Thrown after logging, so a failing probe still leaves its entry.
        if (failOnLoad_)
            throw vcl::Exception("cannot load " + name_);
    }

private:
    std::string name_;
    bool failOnLoad_;
};

class ComponentTest : public ::testing::Test {
protected:
    // Owners that die at the end of a test still log their components' destruction, which must not
    // leak into the next test.
    void SetUp() override { events.clear(); }
};

TEST_F(ComponentTest, LoadingLastsUntilTheLayoutIsReadThenEachIsLoadedInOrder)
{
    QObject owner;
    auto* a = new Probe(&owner, "a");
    auto* b = new Probe(&owner, "b");
    EXPECT_FALSE(a->Loading());
    {
        vcl::LayoutReading reading;
        reading.add(a);
        reading.add(b);
        EXPECT_TRUE(a->Loading());
        EXPECT_TRUE(b->Loading());
        EXPECT_TRUE(events.empty());
        reading.finish();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"loaded a", "loaded b"}));
    EXPECT_FALSE(a->Loading());
    EXPECT_FALSE(b->Loading());
}

TEST_F(ComponentTest, AnErrorWhileLoadingLeavesTheRestUnloadedAndNotLoading)
{
    QObject owner;
    auto* a = new Probe(&owner, "a", true);
    auto* b = new Probe(&owner, "b");
    vcl::LayoutReading reading;
    reading.add(a);
    reading.add(b);

    // The error from a ends the round, so b gets no Loaded call, yet its loading state is cleared
    // while the reading still exists.
    EXPECT_THROW(reading.finish(), vcl::Exception);
    EXPECT_EQ(events, std::vector<std::string>{"loaded a"});
    EXPECT_FALSE(b->Loading());
}

TEST_F(ComponentTest, AnAbandonedReadingToldNobodyAndSurvivesAReleasedComponent)
{
    auto owner = std::make_unique<QObject>();
    auto* a = new Probe(owner.get(), "a");
    auto* b = new Probe(owner.get(), "b");
    {
        vcl::LayoutReading reading;
        reading.add(a);
        reading.add(b);
        // The reading still lists a at this point, so its end must pass over a and reset b alone.
        // Deleting a also removes it from the owner's children, which prevents a second delete.
        delete a;
    }
    EXPECT_FALSE(b->Loading());
    EXPECT_EQ(events, std::vector<std::string>{"destroyed a"});
}

TEST_F(ComponentTest, TheOwnerReleasesItsComponents)
{
    auto owner = std::make_unique<QObject>();
    auto* a = new Probe(owner.get(), "a");
    EXPECT_EQ(a->Owner(), owner.get());
    // A QObject deletes its children, so a dangles from here on and only the log may be checked.
    owner.reset();
    EXPECT_EQ(events, std::vector<std::string>{"destroyed a"});
}

}  // namespace
