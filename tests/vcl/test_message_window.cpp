// Hidden message windows: posted and sent messages, the default answer, errors in the procedure.
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageWindow.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks how a MessageWindow hands messages to the procedure it was built with. Each test wraps
// the fixture's procedure() in a lambda; it records every message and then answers, throws or
// falls back to the default answer. Sent messages are checked straight after the call, posted ones
// only after processEvents() has run the event loop.
constexpr unsigned kHandled = 0x600;

struct Received {
    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Received&) const = default;
};

class MessageWindowTest : public ::testing::Test {
protected:
    std::intptr_t procedure(const vcl::Message& message)
    {
        // Recorded before the throw below, so a message that fails still counts as received.
        received.push_back({message.msg, message.wParam, message.lParam});
        if (message.msg == 0x601)
            throw vcl::Exception("bad message");
        return message.msg == kHandled ? 7 : vcl::MessageWindow::defaultAnswer(message);
    }

    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "Vivarido"};
    std::vector<Received> received;
};

TEST_F(MessageWindowTest, SentMessagesAreAnsweredAtOnceAndUnhandledOnesGetTheDefaultAnswer)
{
    vcl::MessageWindow window([this](const vcl::Message& m) { return procedure(m); });
    EXPECT_EQ(window.send(kHandled, 1, 0x201), 7);
    // 0x10 is not kHandled, so the procedure passes it to defaultAnswer(), which gives 0 here.
    EXPECT_EQ(window.send(0x10, 0, 0), 0);
    EXPECT_EQ(received, (std::vector<Received>{{kHandled, 1, 0x201}, {0x10, 0, 0}}));
}

TEST_F(MessageWindowTest, PostedMessagesArriveFromTheLoopInOrder)
{
    vcl::MessageWindow window([this](const vcl::Message& m) { return procedure(m); });
    window.post(kHandled, 5, 0x203);
    window.post(0x3D1, 9, 42);
    // Posting only queues: nothing may reach the procedure until the event loop runs.
    EXPECT_TRUE(received.empty());

    QCoreApplication::processEvents();

    EXPECT_EQ(received, (std::vector<Received>{{kHandled, 5, 0x203}, {0x3D1, 9, 42}}));
}

TEST_F(MessageWindowTest, AnErrorInAPostedMessageReachesTheDefaultReportAndLaterMessagesStillArrive)
{
    vcl::MessageWindow window([this](const vcl::Message& m) { return procedure(m); });
    window.post(0x601, 0, 0);
    window.post(kHandled, 0, 0);

    QCoreApplication::processEvents();

    // The exception says "bad message"; the report adds the full stop.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"bad message."});
    // Both messages arrived: the one that threw did not stop the one queued behind it.
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(MessageWindowTest, MessagesPostedToAReleasedWindowAreDropped)
{
    auto window = std::make_unique<vcl::MessageWindow>([this](const vcl::Message& m) { return procedure(m); });
    window->post(kHandled, 0, 0);
    // Destroyed while its message is still queued, so the loop below must not call the procedure.
    window.reset();

    QCoreApplication::processEvents();

    EXPECT_TRUE(received.empty());
}

}  // namespace
