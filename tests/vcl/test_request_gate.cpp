// Requests from other programs let in at a bounded pace, on a clock the test moves.
#include "platform/vcl/RequestGate.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RequestGateTest : public ::testing::Test {
protected:
    // A request that came now, carried out later if let in; whether it was let in.
    bool request(const std::string& name)
    {
        if (!gate.admits())
            return false;
        gate.later([this, name] { ran.push_back(name); });
        return true;
    }
    // n requests at an even pace over the given milliseconds: how many were let in. Those let in are carried
    // out before the next comes, unless they come faster than they are carried out.
    int requests(int n, qint64 overMs, bool carriedOut = true)
    {
        int admitted = 0;
        for (int i = 0; i < n; ++i) {
            admitted += request("r") ? 1 : 0;
            if (carriedOut)
                runWaiting();
            now += overMs / n;
        }
        return admitted;
    }
    static void runWaiting() { QCoreApplication::processEvents(); }

    qint64 now = 0;
    vcl::RequestGate gate{[this] { return now; }};
    std::vector<std::string> ran;
};

TEST_F(RequestGateTest, RequestsRunLaterInTheirOrderAndAFewWaitAtMost)
{
    EXPECT_TRUE(request("a"));
    EXPECT_TRUE(request("b"));
    EXPECT_TRUE(ran.empty()) << "a request runs from the event loop, after its caller has had its answer";
    runWaiting();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gate.waiting(), 0);

    ran.clear();
    for (const char* name : {"c", "d", "e", "f"})
        EXPECT_TRUE(request(name)) << name;
    EXPECT_EQ(gate.waiting(), 4);
    EXPECT_FALSE(request("g")) << "a fifth while four wait";
    runWaiting();
    EXPECT_EQ(ran, (std::vector<std::string>{"c", "d", "e", "f"}));
}

// Once a request has found every place taken, none is let in, even with nothing waiting, while ten or more come
// in a second; once they have calmed down, they are let in again.
TEST_F(RequestGateTest, AFloodIsRefusedUntilItHasCalmedDown)
{
    EXPECT_EQ(requests(1000, 10000, false), 4) << "a hundred a second for ten seconds, faster than carried out";
    runWaiting();
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(requests(20, 2000), 0) << "ten a second";
    // Eight a second: refused while the last second still holds ten, then let in.
    const int admitted = requests(16, 2000);
    EXPECT_GE(admitted, 8);
    EXPECT_LT(admitted, 16);
    now += 1000;
    EXPECT_TRUE(request("after a quiet second"));
}

// A request carried out may keep the event loop busy for a while (NEXT opening a song on a loaded machine), and
// the flood's requests that come meanwhile are heard only afterwards, all at once: that busy time is no quiet
// time, and the flood stays refused.
TEST_F(RequestGateTest, TheTimeSpentCarryingOutRequestsIsNoQuietTime)
{
    int carriedOut = 0;
    // A thousand requests a second for five seconds, heard as the event loop comes round; each one carried out
    // takes 400 ms.
    for (qint64 heard = 0; heard < 5000;) {
        for (; heard <= now; ++heard)
            if (gate.admits())
                gate.later([&] {
                    now += 400;
                    ++carriedOut;
                });
        runWaiting();
        now += 1;
    }
    EXPECT_EQ(carriedOut, 5) << "the first, carried out alone, and the four that waited when the flood was heard";
    now += 1000;
    EXPECT_TRUE(request("after a quiet second"));
}

TEST_F(RequestGateTest, RequestsStillWaitingWhenTheGateGoesNeverRun)
{
    bool ran = false;
    {
        vcl::RequestGate passing;
        ASSERT_TRUE(passing.admits());
        passing.later([&] { ran = true; });
    }
    runWaiting();
    EXPECT_FALSE(ran);
}

}  // namespace
